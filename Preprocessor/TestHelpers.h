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
