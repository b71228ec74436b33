/*
 * Relies on the lexer's Spliced flag: only a flagged token is copied into scratch, byte by byte,
 * without its LF or CRLF splices.
 */
#include "Tokenizer/Spelling.h"

namespace Tokenizer {

std::string_view spelling(std::string_view source, const Token& token, std::string& scratch)
{
    const std::string_view text = token.text(source);
    if (!(token.flags & Spliced))
        return text;
    scratch.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash with no newline after it, as in an escape, is kept.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
            continue;
        }
        scratch += text[i];
    }
    return scratch;
}

} // namespace Tokenizer
