#include "Dependencies/MacroUses.h"

#include <algorithm>
#include <unordered_set>

namespace Dependencies {

namespace {

// Nested macros count this deep (a macro writing a macro writing a type).
constexpr int maxNesting = 4;

// "ns::T" as its parts; a leading "::" sets `global`.
void split(std::string_view chain, std::vector<std::string_view>& parts, bool& global)
{
    parts.clear();
    global = chain.substr(0, 2) == "::";
    if (global)
        chain.remove_prefix(2);
    for (std::size_t end; (end = chain.find("::")) != std::string_view::npos; chain.remove_prefix(end + 2))
        parts.push_back(chain.substr(0, end));
    parts.push_back(chain);
}

} // namespace

MacroUses::MacroUses(const FileDefines& defines, const TypeIndex& index, const IncludeGraph& graph)
{
    std::unordered_set<std::string_view> names;
    for (const auto& [path, macros] : defines)
        for (const auto& macro : macros)
            names.insert(macro.name);

    // Each definition with the type names and macro names it writes.
    struct Candidate {
        const std::string* name;
        std::size_t file;
        bool functionLike;
        std::vector<Use> uses;
        bool typed = false; // writes a type name itself
    };
    std::vector<Candidate> candidates;
    std::vector<std::string_view> parts;
    for (const auto& [path, macros] : defines) {
        const auto file = graph.find(path);
        if (!file)
            continue;
        for (const auto& macro : macros) {
            Candidate candidate{&macro.name, *file, macro.functionLike, {}, false};
            std::string_view words = macro.words;
            while (!words.empty()) {
                const std::size_t blank = std::min(words.find(' '), words.size());
                bool global = false;
                split(words.substr(0, blank), parts, global);
                words.remove_prefix(std::min(blank + 1, words.size()));
                const bool typed = std::any_of(parts.begin(), parts.end(),
                                               [&](std::string_view part) { return index.isTypeName(part); });
                const bool single = parts.size() == 1 && !global;
                if (typed || (single && names.count(parts.front()) != 0)) {
                    candidate.typed = candidate.typed || typed;
                    candidate.uses.push_back({{parts.begin(), parts.end()}, global});
                }
            }
            candidates.push_back(std::move(candidate)); // also an alternative that writes no type
        }
    }

    // A macro counts when it writes a type name, or a macro that counts.
    std::unordered_set<std::string_view> useful;
    for (const auto& candidate : candidates)
        if (candidate.typed)
            useful.insert(*candidate.name);
    for (int round = 1; round < maxNesting; ++round) {
        bool grew = false;
        for (const auto& candidate : candidates)
            if (useful.count(*candidate.name) == 0)
                for (const auto& use : candidate.uses)
                    if (use.parts.size() == 1 && !use.global && useful.count(use.parts.front()) != 0) {
                        useful.insert(*candidate.name);
                        grew = true;
                        break;
                    }
        if (!grew)
            break;
    }

    for (auto& candidate : candidates) {
        if (useful.count(*candidate.name) == 0)
            continue;
        Definition definition;
        definition.file = candidate.file;
        definition.functionLike = candidate.functionLike;
        for (auto& use : candidate.uses) {
            const bool macro = use.parts.size() == 1 && !use.global && useful.count(use.parts.front()) != 0;
            const bool typed = std::any_of(use.parts.begin(), use.parts.end(),
                                           [&](const std::string& part) { return index.isTypeName(part); });
            if (macro || typed)
                definition.uses.push_back(std::move(use));
        }
        byName[*candidate.name].push_back(std::move(definition));
    }
    for (const auto& [name, definitions] : byName)
        byView.emplace(name, &definitions);
}

const std::vector<MacroUses::Definition>* MacroUses::find(std::string_view name) const
{
    const auto it = byView.find(name);
    return it == byView.end() ? nullptr : it->second;
}

} // namespace Dependencies
