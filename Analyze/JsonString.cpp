/*
 * Appends a byte string to the caller's buffer as a quoted JSON string. Well-formed UTF-8 passes
 * through unchanged, while control characters and stray bytes become escapes.
 */
#include "Analyze/JsonString.h"

#include "Analyze/Utf8.h"

namespace Analyze {

namespace {

const char hexDigits[] = "0123456789abcdef";

// "\u" and four hexadecimal digits: `high` the first two, `byte` the last two.
void appendEscape(std::string& out, unsigned char high, unsigned char byte)
{
    const char escape[] = {'\\', 'u', hexDigits[high >> 4], hexDigits[high & 0xF],
                           hexDigits[byte >> 4], hexDigits[byte & 0xF]};
    out.append(escape, sizeof escape);
}

} // namespace

void appendJsonString(std::string& out, std::string_view bytes)
{
    out += '"';
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8SequenceLength(bytes, i);
            if (n == 0) {
                appendEscape(out, 0xDC, c);
                ++i;
            } else {
                out.append(bytes.data() + i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F)
                appendEscape(out, 0x00, c);
            else
                out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

} // namespace Analyze
