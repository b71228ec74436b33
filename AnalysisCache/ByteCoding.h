#pragma once
// ByteWriter and ByteReader: the cache's entries as bytes. Numbers are
// little-endian, fixed width; strings are a 32-bit length and their bytes.
//
// ByteReader never reads past its input: a read that would fails, sets
// failed(), and every later read fails too, giving zeros and empty strings.
// A decoder checks failed() once at the end (and whatever bounds its own
// values must keep) instead of after every read.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace AnalysisCache {

class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v) { fixed(v, 4); }
    void u64(std::uint64_t v) { fixed(v, 8); }
    void text(std::string_view s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes.append(s.data(), s.size());
    }
    void raw(std::string_view s) { bytes.append(s.data(), s.size()); }
    std::string& data() { return bytes; }

private:
    void fixed(std::uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    std::string bytes;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view input) : input(input) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(fixed(1)); }
    // A byte that holds 0 or 1; any other value fails the reader.
    bool flag()
    {
        const std::uint8_t v = u8();
        if (v > 1)
            fail();
        return v == 1;
    }
    std::uint32_t u32() { return static_cast<std::uint32_t>(fixed(4)); }
    std::uint64_t u64() { return fixed(8); }
    std::string text() { return std::string(view(u32())); }
    // The next `n` bytes, viewed in the input.
    std::string_view view(std::uint64_t n)
    {
        if (bad || n > input.size() - at) {
            bad = true;
            return {};
        }
        const std::string_view v = input.substr(at, static_cast<std::size_t>(n));
        at += static_cast<std::size_t>(n);
        return v;
    }
    // A count of items that each take at least `minBytes`: one that the rest
    // of the input cannot hold fails, so no decoder reserves for a forged count.
    std::uint32_t count(std::size_t minBytes)
    {
        const std::uint32_t n = u32();
        if (!bad && minBytes > 0 && n > (input.size() - at) / minBytes)
            bad = true;
        return bad ? 0 : n;
    }
    bool failed() const { return bad; }
    void fail() { bad = true; }
    bool atEnd() const { return at == input.size(); }

private:
    std::uint64_t fixed(int width)
    {
        const std::string_view v = view(static_cast<std::uint64_t>(width));
        std::uint64_t x = 0;
        for (int i = width - 1; i >= 0 && !v.empty(); --i)
            x = (x << 8) | static_cast<unsigned char>(v[static_cast<std::size_t>(i)]);
        return x;
    }
    std::string_view input;
    std::size_t at = 0;
    bool bad = false;
};

} // namespace AnalysisCache
