#include "Dependencies/MacroUses.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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

namespace {

// The files' #defines are read in this many parts (a fixed number, so that
// the parts, hence the result, do not depend on the threads).
constexpr std::size_t readingParts = 32;

} // namespace

MacroUses::Names MacroUses::numberNames(const FileDefines& defines)
{
    std::size_t macroCount = 0;
    for (const auto& file : defines)
        macroCount += file.second.size();
    Names ids;
    ids.reserve(macroCount);
    for (const auto& [path, macros] : defines)
        for (const auto& macro : macros)
            ids.emplace(macro.name, std::uint32_t(ids.size()));
    return ids;
}

MacroUses::MacroUses(const FileDefines& defines, const TypeIndex& index, const IncludeGraph& graph,
                     const ParallelFor& parallel)
    : MacroUses(defines, numberNames(defines), index, graph, parallel)
{
}

MacroUses::MacroUses(const FileDefines& defines, const Names& ids, const TypeIndex& index,
                     const IncludeGraph& graph, const ParallelFor& parallel)
{
    // Macro names by number, so that what counts is a flag per number.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

    // Each definition with the type names and macro names it writes.
    struct Candidate {
        const std::string* name;
        std::uint32_t id;
        std::size_t file;
        bool functionLike;
        std::vector<Use> uses;
        std::vector<std::uint32_t> macros; // per use: the macro it names, or none
        bool typed = false;                // writes a type name itself
    };
    // In path order: of several definitions of a name, the first one's
    // names are the ones written, whatever order the files arrived in.
    std::vector<const FileDefines::value_type*> inPathOrder;
    inPathOrder.reserve(defines.size());
    for (const auto& file : defines)
        inPathOrder.push_back(&file);
    std::sort(inPathOrder.begin(), inPathOrder.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    // Each part reads a run of files in that order; `ids`, the index and the
    // graph are only read.
    const std::size_t parts = std::min(readingParts, std::max<std::size_t>(1, inPathOrder.size()));
    std::vector<std::vector<Candidate>> partCandidates(parts);
    parallel(parts, [&](std::size_t part) {
        const std::size_t begin = inPathOrder.size() * part / parts;
        const std::size_t end = inPathOrder.size() * (part + 1) / parts;
        std::vector<Candidate>& candidates = partCandidates[part];
        std::vector<std::string_view> words;
        for (std::size_t position = begin; position < end; ++position) {
            const auto& [path, macros] = *inPathOrder[position];
            const auto file = graph.find(path);
            if (!file)
                continue;
            for (const auto& macro : macros) {
                Candidate candidate{&macro.name, ids.find(macro.name)->second, *file, macro.functionLike, {}, {},
                                    false};
                std::string_view text = macro.words;
                while (!text.empty()) {
                    const std::size_t blank = std::min(text.find(' '), text.size());
                    bool global = false;
                    split(text.substr(0, blank), words, global);
                    text.remove_prefix(std::min(blank + 1, text.size()));
                    const bool typed = std::any_of(words.begin(), words.end(),
                                                   [&](std::string_view word) { return index.isTypeName(word); });
                    std::uint32_t nested = none;
                    if (!typed && words.size() == 1 && !global) {
                        const auto it = ids.find(words.front());
                        if (it == ids.end())
                            continue;
                        nested = it->second;
                    } else if (!typed) {
                        continue;
                    }
                    candidate.typed = candidate.typed || typed;
                    candidate.uses.push_back({{words.begin(), words.end()}, global});
                    candidate.macros.push_back(nested);
                }
                candidates.push_back(std::move(candidate)); // also an alternative that writes no type
            }
        }
    });
    // A macro counts when it writes a type name, or a macro that counts.
    std::vector<bool> useful(ids.size(), false);
    std::vector<const Candidate*> writingMacros; // those that write only macro names
    for (const auto& candidates : partCandidates)
        for (const auto& candidate : candidates) {
            if (candidate.typed)
                useful[candidate.id] = true;
            else if (!candidate.uses.empty())
                writingMacros.push_back(&candidate);
        }
    for (int round = 1; round < maxNesting; ++round) {
        bool grew = false;
        for (const Candidate* candidate : writingMacros)
            if (!useful[candidate->id] &&
                std::any_of(candidate->macros.begin(), candidate->macros.end(),
                            [&](std::uint32_t nested) { return nested != none && useful[nested]; })) {
                useful[candidate->id] = true;
                grew = true;
            }
        if (!grew)
            break;
    }

    for (auto& candidates : partCandidates)
        for (auto& candidate : candidates) {
            if (!useful[candidate.id])
                continue;
            Definition definition;
            definition.file = candidate.file;
            definition.functionLike = candidate.functionLike;
            for (std::size_t use = 0; use < candidate.uses.size(); ++use)
                if (candidate.macros[use] == none || useful[candidate.macros[use]])
                    definition.uses.push_back(std::move(candidate.uses[use]));
            byName[*candidate.name].push_back(std::move(definition));
        }
    // The candidates are many; each part gives its own back.
    writingMacros.clear();
    parallel(parts, [&](std::size_t part) { std::vector<Candidate>().swap(partCandidates[part]); });
    for (const auto& [name, definitions] : byName)
        byView.emplace(name, &definitions);
}

const std::vector<MacroUses::Definition>* MacroUses::find(std::string_view name) const
{
    const auto it = byView.find(name);
    return it == byView.end() ? nullptr : it->second;
}

} // namespace Dependencies
