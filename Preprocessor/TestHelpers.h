#pragma once
// Helpers of the preprocessor's tests: a table from #define lines, and
// expansion of a text against it, written back as text.

#include "Preprocessor/MacroExpander.h"
#include "Preprocessor/MacroTable.h"
#include "Preprocessor/PPToken.h"

#include <string>
#include <vector>

namespace Preprocessor::Testing {

// Each entry is the body of a #define: "F(x) x + 1".
inline MacroTable tableOf(const std::vector<std::string>& defines)
{
    MacroTable table;
    for (const std::string& d : defines)
        table.define(parseDefine(lexTokens(d)));
    return table;
}

inline std::string expandText(const MacroTable& table, const std::string& text, ExpansionLimits limits = {})
{
    MacroExpander expander(table, limits);
    return spellTokens(expander.expand(lexTokens(text)));
}

} // namespace Preprocessor::Testing

namespace Preprocessor::Testing {

// `text` without the whitespace outside string and character literals, so
// that texts compare by their tokens' spellings.
inline std::string squeezed(const std::string& text)
{
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
            out += c;
        } else if (c != ' ' && c != '\t' && c != '\n') {
            out += c;
        }
    }
    return out;
}

} // namespace Preprocessor::Testing
