#pragma once
// ContentHash: a 128-bit digest of bytes, for the cache's keys, the contents
// of the files a unit read, and each entry's checksum. Not cryptographic: it
// tells apart texts that differ by accident (an edit, a truncated or damaged
// entry), not texts forged to collide. The same bytes give the same digest
// on every platform and in every run (stored digests stay comparable).
//
// KeyHasher builds one digest from several fields, each length-prefixed, so
// that ("ab", "c") and ("a", "bc") differ.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace AnalysisCache {

struct Digest {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const Digest& o) const { return high == o.high && low == o.low; }
    bool operator!=(const Digest& o) const { return !(*this == o); }
};

// For maps keyed by digests (its bits are already mixed).
struct DigestHash {
    std::size_t operator()(const Digest& d) const { return static_cast<std::size_t>(d.low); }
};

Digest hashBytes(std::string_view bytes);

// 32 lowercase hexadecimal digits.
std::string hexText(const Digest& digest);

class KeyHasher {
public:
    KeyHasher& add(std::string_view field);
    KeyHasher& add(std::uint64_t number);
    KeyHasher& add(const Digest& digest);
    Digest digest() const { return hashBytes(fields); }

private:
    std::string fields;
};

} // namespace AnalysisCache
