#include "Dependencies/TypeIndex.h"

#include <algorithm>

namespace Dependencies {

TypeIndex::TypeIndex(const std::vector<TypeTable::TypeEntry>& table, const IncludeGraph& graph)
    : TypeIndex(table, {}, graph)
{
}

TypeIndex::TypeIndex(const std::vector<TypeTable::TypeEntry>& definitions,
                     const std::vector<TypeTable::TypeEntry>& declarations, const IncludeGraph& graph)
{
    paths.reserve(graph.size());
    for (std::size_t file = 0; file < graph.size(); ++file)
        paths.push_back(graph.path(file));
    // Keyed by views into the entries, which outlive the construction.
    std::unordered_map<std::string_view, std::size_t> extraFiles;
    std::unordered_map<std::string_view, std::size_t> ids;
    ids.reserve(definitions.size() + declarations.size());
    std::vector<std::vector<std::size_t>> files;
    std::vector<std::vector<std::size_t>> specialisers; // files of a specialisation, by id
    std::vector<std::vector<std::size_t>> primaries;    // files of any other definition, by id
    std::vector<std::vector<std::size_t>> declarers;    // files that only declare it, by id
    std::vector<std::vector<std::string>> refersTo;     // by id
    const auto take = [&](const TypeTable::TypeEntry& entry) {
        std::size_t file;
        if (const auto known = graph.find(entry.file)) {
            file = *known;
        } else {
            const auto added = extraFiles.emplace(entry.file, paths.size());
            if (added.second)
                paths.push_back(entry.file);
            file = added.first->second;
        }
        const auto id = ids.emplace(std::string_view(entry.definition.qualified), qualified.size());
        if (id.second) {
            qualified.push_back(entry.definition.qualified);
            files.emplace_back();
            specialisers.emplace_back();
            primaries.emplace_back();
            declarers.emplace_back();
            refersTo.emplace_back();
        }
        for (const std::string& target : entry.definition.refersTo) {
            auto& targets = refersTo[id.first->second];
            if (std::find(targets.begin(), targets.end(), target) == targets.end())
                targets.push_back(target);
        }
        if (entry.definition.declaration) {
            declarers[id.first->second].push_back(file);
            return;
        }
        files[id.first->second].push_back(file);
        (entry.definition.specialisation ? specialisers : primaries)[id.first->second].push_back(file);
    };
    for (const auto& entry : definitions)
        take(entry);
    for (const auto& entry : declarations)
        take(entry);
    // The views are taken once `qualified` no longer grows.
    for (std::size_t id = 0; id < qualified.size(); ++id) {
        auto& definers = files[id];
        std::sort(definers.begin(), definers.end());
        definers.erase(std::unique(definers.begin(), definers.end()), definers.end());
        std::vector<bool> specialisationOnly;
        if (!specialisers[id].empty()) {
            auto& others = primaries[id];
            std::sort(others.begin(), others.end());
            for (std::size_t definer : definers)
                specialisationOnly.push_back(!std::binary_search(others.begin(), others.end(), definer));
        }
        auto& declaring = declarers[id];
        std::sort(declaring.begin(), declaring.end());
        declaring.erase(std::unique(declaring.begin(), declaring.end()), declaring.end());
        const std::string_view name = qualified[id];
        byQualified.emplace(name, Definition{id, std::move(definers), std::move(specialisationOnly),
                                             std::move(declaring), std::move(refersTo[id])});
        const auto separator = name.rfind("::");
        shortNames.insert(separator == std::string_view::npos ? name : name.substr(separator + 2));
        for (std::size_t begin = 0, end; (end = name.find("::", begin)) != std::string_view::npos; begin = end + 2)
            qualifiers.insert(name.substr(begin, end - begin));
    }
    fillNameBits();
}

void TypeIndex::fillNameBits()
{
    // About sixteen bits per name: one in sixteen other words passes.
    std::size_t bits = 64;
    while (bits < 16 * shortNames.size())
        bits *= 2;
    nameBits.assign(bits / 64, 0);
    nameBitMask = bits - 1;
    for (const std::string_view name : shortNames) {
        const std::size_t hash = std::hash<std::string_view>{}(name) & nameBitMask;
        nameBits[hash >> 6] |= std::uint64_t(1) << (hash & 63);
    }
}

const TypeIndex::Definition* TypeIndex::find(std::string_view name) const
{
    const auto it = byQualified.find(name);
    return it == byQualified.end() ? nullptr : &it->second;
}

} // namespace Dependencies
