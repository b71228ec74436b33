#include "AnalysisCache/ContentHash.h"

#include <cstring>

namespace AnalysisCache {

namespace {

constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t k2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t k3 = 0x165667B19E3779F9ull;

std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// A full avalanche of 64 bits.
std::uint64_t mix(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

// Little-endian on every host, so digests agree across platforms.
std::uint64_t word(const unsigned char* p)
{
    std::uint64_t w = 0;
    for (int i = 7; i >= 0; --i)
        w = (w << 8) | p[i];
    return w; // compilers make this one load on little-endian hosts
}

} // namespace

// Four lanes of 64 bits take one word each per step (a multiply and a
// rotation, independent of each other, so they run side by side); the
// lanes are then folded and fully mixed. The length enters first and last.
Digest hashBytes(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::uint64_t lane[4] = {k1 ^ n, k2 + n, k3 ^ (n << 1), k1 + k2};
    std::size_t at = 0;
    const auto take = [&lane](int i, std::uint64_t w) { lane[i] = rotl((lane[i] ^ w) * k1, 29) * k2; };
    for (; at + 32 <= n; at += 32) {
        take(0, word(p + at));
        take(1, word(p + at + 8));
        take(2, word(p + at + 16));
        take(3, word(p + at + 24));
    }
    unsigned char tail[32] = {};
    std::memcpy(tail, p + at, n - at);
    tail[31] ^= static_cast<unsigned char>(0x80 | (n - at)); // tells a short tail from zero bytes
    for (int i = 0; i < 4; ++i)
        take(i, word(tail + 8 * i));
    Digest d;
    d.high = mix(lane[0] ^ rotl(lane[1], 17) ^ mix(lane[2] + k3) ^ n);
    d.low = mix(lane[3] + rotl(lane[2], 41) + mix(lane[1] ^ k1) + mix(lane[0] + n));
    return d;
}

std::string hexText(const Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[15 - i] = digits[(digest.high >> (4 * i)) & 0xF];
        text[31 - i] = digits[(digest.low >> (4 * i)) & 0xF];
    }
    return text;
}

KeyHasher& KeyHasher::add(std::string_view field)
{
    add(static_cast<std::uint64_t>(field.size()));
    fields.append(field.data(), field.size());
    return *this;
}

KeyHasher& KeyHasher::add(std::uint64_t number)
{
    for (int i = 0; i < 8; ++i)
        fields.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    return *this;
}

KeyHasher& KeyHasher::add(const Digest& digest)
{
    return add(digest.high).add(digest.low);
}

} // namespace AnalysisCache
