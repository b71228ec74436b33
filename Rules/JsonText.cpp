/*
 * Appends JSON strings and lists to a buffer that the caller owns, so successive calls build up
 * one text. Each byte of a string goes one of three ways: printable ASCII is copied, a whole
 * well-formed UTF-8 sequence is copied in one step, and what is left is escaped byte by byte. The
 * string list hands its items to the string writer; the number list needs no escaping.
 */
#include "Rules/JsonText.h"

namespace Rules {

namespace {

const char hexDigits[] = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t sequenceLength(std::string_view s, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    std::size_t length;
    // Only the second byte's range depends on the lead byte: the raised lower bounds after E0 and
    // F0 shut out overlong forms, the lowered upper bounds after ED and F4 shut out surrogates and
    // values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The size test must come first: it keeps a sequence cut off by the end of the text from being
    // read past that end.
    if (i + length > s.size() || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return length;
}

} // namespace

void appendJsonString(std::string& out, std::string_view bytes)
{
    out += '"';
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t n = sequenceLength(bytes, i)) {
                out.append(bytes.data() + i, n);
                i += n;
                continue;
            }
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const unsigned char high = c >= 0x80 ? 0xDC : 0x00;
            const char escape[] = {'\\', 'u', hexDigits[high >> 4], hexDigits[high & 0xF], hexDigits[c >> 4],
                                   hexDigits[c & 0xF]};
            // The array has no terminating zero, so its length of six is passed along.
            out.append(escape, sizeof escape);
        }
        }
        ++i;
    }
    out += '"';
}

void appendJsonStrings(std::string& out, const std::vector<std::string>& items)
{
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ", ";
        appendJsonString(out, items[i]);
    }
    out += ']';
}

void appendJsonNumbers(std::string& out, const std::vector<std::uint32_t>& items)
{
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + std::to_string(items[i]);
    out += ']';
}

} // namespace Rules
