/*
 * Converts between byte strings and 16-bit units by way of single code points. One direction
 * decodes a sequence with decodeAt and writes it with appendUnits; the other joins surrogate pairs
 * and writes bytes with appendCodePoint. Surrogates without a partner pass through both ways as
 * ordinary code points, which is what makes odd Windows names survive the round trip. The
 * functions share no state beyond constants.
 */
#include "Platform/Wtf8.h"

namespace {

constexpr char32_t replacement = 0xFFFD;

bool isLeadSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isTrailSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Expects c to be at most U+10FFFF and does not refuse surrogates. U+03A9 becomes C0 | 0E and 80 |
// 29, that is CE A9.
void appendCodePoint(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// U+1F600 less 0x10000 is F600, whose upper ten bits give D83D and lower ten DE00. A surrogate
// code point is below 0x10000 and goes out as one unit.
void appendUnits(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// The code point of the sequence at `text[i]` and its length in bytes, or
// U+FFFD and 1 when the bytes there are no shortest-form sequence.
// Surrogate code points (ED A0..BF xx) are accepted: they are WTF-8.
char32_t decodeAt(const std::string& text, std::size_t i, std::size_t& length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    // Set before any check, so each failing return advances the caller by one byte and decoding
    // resumes at the next one.
    length = 1;
    if (first < 0x80)
        return first;
    std::size_t extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    // C0 and C1 could begin only overlong forms, so the range starts at C2.
    if (first >= 0xC2 && first <= 0xDF) {
        extra = 1, c = first & 0x1F, least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        extra = 2, c = first & 0x0F, least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        extra = 3, c = first & 0x07, least = 0x10000;
    } else {
        return replacement;
    }
    // i + extra is the index of the last byte needed.
    if (i + extra >= text.size())
        return replacement;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return replacement;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 AF yields 2F, below the least 800, and F4 90
    // 80 80 yields 110000.
    if (c < least || c > 0x10FFFF)
        return replacement;
    length = extra + 1;
    return c;
}

} // namespace

std::u16string wtf8ToUtf16(const std::string& text)
{
    std::u16string units;
    // No sequence yields more units than it has bytes, so this is enough without growing.
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        appendUnits(units, decodeAt(text, i, length));
        i += length;
    }
    return units;
}

std::string utf16ToWtf8(const char16_t* units, std::size_t count)
{
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t unit = units[i];
        // Two surrogates that came from separate three-byte forms are joined here as well, so such
        // bytes return as one four-byte sequence.
        if (isLeadSurrogate(unit) && i + 1 < count && isTrailSurrogate(units[i + 1])) {
            appendCodePoint(text, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            appendCodePoint(text, unit); // a lone surrogate keeps its own three bytes
        }
    }
    return text;
}
