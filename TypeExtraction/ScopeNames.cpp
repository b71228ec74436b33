/*
 * Scans the recorded events and stops at the first opened scope or definition with a matching name
 * part; other events, such as mere uses, do not count.
 */
#include "TypeExtraction/ScopeNames.h"

#include <algorithm>
#include <string_view>

namespace TypeExtraction {

bool namesScopeOrDefinition(const FileTypes& types, const std::vector<std::string>& names)
{
    if (names.empty())
        return false;
    const auto named = [&](std::string_view part) {
        return std::find(names.begin(), names.end(), part) != names.end();
    };
    for (const ScopeEvent& e : types.events) {
        if (e.kind != ScopeEvent::Kind::Open && e.kind != ScopeEvent::Kind::Definition)
            continue;
        std::string_view written = std::string_view(types.eventText).substr(e.textBegin, e.textLength);
        // "outer::INNER" is tested as "outer" here, then as "INNER" after the loop. Whole parts
        // are compared, so "TREE_NAMES" does not match "TREE_NAME".
        for (std::size_t colons; (colons = written.find("::")) != std::string_view::npos;) {
            if (named(written.substr(0, colons)))
                return true;
            written.remove_prefix(colons + 2);
        }
        if (named(written))
            return true;
    }
    return false;
}

} // namespace TypeExtraction
