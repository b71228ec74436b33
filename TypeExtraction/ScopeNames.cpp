/*
 * Answers two yes-or-no questions about a file's recorded scope events, stopping at the first
 * match, and gathers into the caller's set the macro names that the second question takes.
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
        // Each pass tests the part before the next "::" and drops both: "A::B::C" tests A, then B,
        // and leaves C for the check after the loop.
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

void addScopeMacroNames(const std::vector<MacroDefinition>& macros, std::unordered_set<std::string>& names)
{
    // Only a macro's own steps count: one with nothing but Use steps is not added, even if the
    // macros it uses open scopes.
    for (const MacroDefinition& m : macros)
        if (std::any_of(m.steps.begin(), m.steps.end(),
                        [](const MacroStep& step) { return step.kind != MacroStep::Kind::Use; }))
            names.insert(m.name);
}

bool leavesScopeMacroUndefined(const FileTypes& types, const std::unordered_set<std::string>& scopeMacros)
{
    if (scopeMacros.empty())
        return false;
    // Here the recorded word is looked up whole, not split at "::".
    for (const ScopeEvent& e : types.events)
        if (e.kind == ScopeEvent::Kind::MacroWord &&
            scopeMacros.count(types.eventText.substr(e.textBegin, e.textLength)) != 0)
            return true;
    return false;
}

} // namespace TypeExtraction
