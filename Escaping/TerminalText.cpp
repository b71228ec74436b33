#include "Escaping/TerminalText.h"

#include "Escaping/Utf8.h"

namespace Escaping {

namespace {

void appendByteEscape(std::string& out, unsigned char byte)
{
    static const char hexDigits[] = "0123456789abcdef";
    const char escape[] = {'\\', 'x', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
    out.append(escape, sizeof escape);
}

} // namespace

namespace {

// How many bytes from `i` on are written as escapes: 0 for a byte that
// passes, 1 for a control or a byte that is not UTF-8, 2 for a C1 control.
std::size_t escapedLength(std::string_view name, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F)
        return 1;
    if (c < 0x80)
        return 0;
    const std::size_t n = utf8SequenceLength(name, i);
    if (n == 0)
        return 1;
    // U+0080..U+009F are encoded C2 80..C2 9F.
    return n == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0 ? 2 : 0;
}

} // namespace

void appendTerminalSafe(std::string& out, std::string_view name)
{
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '\\') {
            // Doubled only where it could be read as part of an escape, so
            // that Windows paths stay as they are.
            const bool beforeEscape = i + 1 < name.size() &&
                                      (name[i + 1] == '\\' || name[i + 1] == 'x' || escapedLength(name, i + 1) != 0);
            out += beforeEscape ? "\\\\" : "\\";
            ++i;
            continue;
        }
        const std::size_t escaped = escapedLength(name, i);
        if (escaped != 0) {
            for (std::size_t k = 0; k < escaped; ++k)
                appendByteEscape(out, static_cast<unsigned char>(name[i + k]));
            i += escaped;
        } else {
            const std::size_t n = c < 0x80 ? 1 : utf8SequenceLength(name, i);
            out.append(name, i, n);
            i += n;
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

} // namespace Escaping
