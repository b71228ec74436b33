/*
 * Copies names into output with control characters and malformed UTF-8 turned into visible
 * escapes, leaving other text as it is. appendTerminalSafe() does the work; the other two
 * functions wrap it, one choosing by style whether to escape.
 */
#include "Analyze/TerminalText.h"

#include "Analyze/Utf8.h"

namespace Analyze {

namespace {

// Byte 0x1B splits into 1 and 11 and is written as \x1b.
void appendByteEscape(std::string& out, unsigned char byte)
{
    static const char hexDigits[] = "0123456789abcdef";
    const char escape[] = {'\\', 'x', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
    out.append(escape, sizeof escape);
}

} // namespace

void appendTerminalSafe(std::string& out, std::string_view name)
{
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Doubled so that a name containing the characters \x1b differs from an escaped byte.
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            appendByteEscape(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            const std::size_t n = utf8SequenceLength(name, i);
            // U+0080..U+009F are encoded C2 80..C2 9F.
            const bool c1Control = n == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
            // A length of 0 marks a malformed sequence: one byte is escaped and decoding resumes
            // at the next. C2 9B is escaped whole, as \xc2\x9b.
            if (n == 0 || c1Control) {
                const std::size_t bytes = n == 0 ? 1 : n;
                for (std::size_t k = 0; k < bytes; ++k)
                    appendByteEscape(out, static_cast<unsigned char>(name[i + k]));
                i += bytes;
            } else {
                out.append(name, i, n);
                i += n;
            }
        }
    }
}

void appendName(std::string& out, std::string_view name, NameStyle style)
{
    if (style == NameStyle::TerminalSafe)
        appendTerminalSafe(out, name);
    else
        out.append(name);
}

std::string terminalSafe(std::string_view name)
{
    std::string out;
    appendTerminalSafe(out, name);
    return out;
}

} // namespace Analyze
