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
    return w;
}

} // namespace

Digest hashBytes(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::uint64_t a = k1 ^ n;
    std::uint64_t b = k2 + n;
    std::size_t at = 0;
    const auto step = [&](std::uint64_t w0, std::uint64_t w1) {
        a = rotl(a ^ mix(w0 * k3 + 1), 27) * k1 + b;
        b = rotl(b ^ mix(w1 * k1 + 3), 31) * k2 + a;
    };
    for (; at + 16 <= n; at += 16)
        step(word(p + at), word(p + at + 8));
    unsigned char tail[16] = {};
    std::memcpy(tail, p + at, n - at);
    tail[15] ^= static_cast<unsigned char>(n - at); // tells a short tail from zero bytes
    step(word(tail), word(tail + 8));
    Digest d;
    d.high = mix(a ^ rotl(b, 17));
    d.low = mix(b + mix(a ^ k3));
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
