/*
 * Turns the merged table of type entries into lookups by qualified name, by unqualified name and
 * by qualifier. Construction numbers the files, then the names, groups the entries by name, merges
 * each group into one Definition and fills the name tables last. Numbering runs on the calling
 * thread in entry order, and the steps handed to `parallel` write just the slots of their own
 * part, so the result does not depend on how they are spread. The tables hold views into
 * `qualified`, which must therefore be complete before they are filled.
 */
#include "Dependencies/TypeIndex.h"

#include <algorithm>

namespace Dependencies {

// An entry that only declares is told by its own flag, not by the list it came in, so a mixed
// table can go in as the definitions.
TypeIndex::TypeIndex(const std::vector<TypeTable::TypeEntry>& table, const IncludeGraph& graph)
    : TypeIndex(table, {}, graph)
{
}

namespace {

// Independent steps over many entries are cut into this many parts (fixed,
// so that nothing depends on the threads).
constexpr std::size_t indexParts = 16;

// Part p takes the range from count * p / parts up to count * (p + 1) / parts, so neighbours meet
// without gap or overlap: with 40 entries in 16 parts, part 3 gets 7 up to but not including 10.
template <typename Task>
void inParts(const ParallelFor& parallel, std::size_t count, const Task& task)
{
    // At least one part, so that an empty table runs one empty range and nothing divides by zero.
    const std::size_t parts = std::max<std::size_t>(1, std::min(indexParts, count));
    parallel(parts, [&](std::size_t part) { task(count * part / parts, count * (part + 1) / parts); });
}

} // namespace

TypeIndex::TypeIndex(const std::vector<TypeTable::TypeEntry>& definitions,
                     const std::vector<TypeTable::TypeEntry>& declarations, const IncludeGraph& graph,
                     const ParallelFor& parallel)
{
    paths.reserve(graph.size());
    for (std::size_t file = 0; file < graph.size(); ++file)
        paths.push_back(graph.path(file));
    const std::size_t entryCount = definitions.size() + declarations.size();
    // One position runs through both lists: with 3 definitions, position 4 is declarations[1].
    const auto entryAt = [&](std::size_t position) -> const TypeTable::TypeEntry& {
        return position < definitions.size() ? definitions[position] : declarations[position - definitions.size()];
    };
    // Each entry's file as the graph numbers it (`unknown` when it does not).
    constexpr std::size_t unknown = std::size_t(-1);
    // Sized before the parts start, so that each can write its own elements without the vector
    // moving.
    std::vector<std::size_t> fileOf(entryCount);
    inParts(parallel, entryCount, [&](std::size_t begin, std::size_t end) {
        for (std::size_t position = begin; position < end; ++position) {
            const auto known = graph.find(entryAt(position).file);
            fileOf[position] = known ? *known : unknown;
        }
    });

    // Each entry's name numbered (keyed by views into the entries, which
    // outlive the construction), and the files the graph does not know
    // numbered after its own, both in entry order.
    std::unordered_map<std::string_view, std::size_t> extraFiles;
    std::unordered_map<std::string_view, std::size_t> ids;
    ids.reserve(entryCount);
    std::vector<std::size_t> idOf(entryCount);
    std::size_t id = 0;
    for (std::size_t position = 0; position < entryCount; ++position) {
        const TypeTable::TypeEntry& entry = entryAt(position);
        // paths.size() is the number the path gets if it is new; for a path met before, emplace
        // keeps the first number and nothing is appended.
        if (fileOf[position] == unknown) {
            const auto added = extraFiles.emplace(entry.file, paths.size());
            if (added.second)
                paths.push_back(entry.file);
            fileOf[position] = added.first->second;
        }
        // The table comes sorted by name: a name like the entry's before has its id.
        const std::string_view name = entry.definition.qualified;
        // The comparison with the entry before just saves a hash lookup. A name that comes back
        // later, as when the declarations follow the definitions, finds its id in the map: A, A,
        // B, A gives 0, 0, 1, 0.
        if (position == 0 || name != entryAt(position - 1).definition.qualified) {
            const auto added = ids.emplace(name, qualified.size());
            id = added.first->second;
            if (added.second)
                qualified.push_back(entry.definition.qualified);
        }
        idOf[position] = id;
    }
    // The entries grouped by name, each group in entry order.
    std::vector<std::size_t> groupStart(qualified.size() + 1, 0);
    // A counting sort. Each count goes one slot to the right, so that the running sum leaves in
    // slot i where group i starts and in the last slot the entry count: ids 0, 0, 1, 0 give {0, 3,
    // 1}, then {0, 3, 4}.
    for (std::size_t position = 0; position < entryCount; ++position)
        ++groupStart[idOf[position] + 1];
    for (std::size_t i = 1; i < groupStart.size(); ++i)
        groupStart[i] += groupStart[i - 1];
    std::vector<std::size_t> grouped(entryCount);
    {
        // The write positions are a copy, because groupStart is still needed to read the groups
        // below. The ids 0, 0, 1, 0 place the entries as 0, 1, 3, 2.
        std::vector<std::size_t> next(groupStart.begin(), groupStart.end() - 1);
        for (std::size_t position = 0; position < entryCount; ++position)
            grouped[next[idOf[position]]++] = position;
    }
    // The swap with a temporary gives the memory back now; clear() would keep the capacity.
    std::vector<std::size_t>().swap(idOf);

    // Each name's definition, by id, from its group.
    std::vector<Definition> byId(qualified.size());
    inParts(parallel, qualified.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t id = begin; id < end; ++id) {
            std::vector<std::size_t> definers;
            std::vector<std::size_t> specialisers; // files of a specialisation
            std::vector<std::size_t> others;       // files of any other definition
            std::vector<std::size_t> declaring;    // files that only declare it
            std::vector<std::string> refersTo;
            std::vector<std::size_t> usings;       // files of a using-declaration of it
            std::vector<std::string> usingTargets; // what those name
            for (std::size_t g = groupStart[id]; g < groupStart[id + 1]; ++g) {
                const std::size_t position = grouped[g];
                const TypeExtraction::TypeDefinition& definition = entryAt(position).definition;
                const std::size_t file = fileOf[position];
                // A using-declaration neither defines nor declares the type here, so its file and
                // targets stay out of the other lists.
                if (definition.usingDeclaration) {
                    usings.push_back(file);
                    for (const std::string& target : definition.refersTo)
                        if (std::find(usingTargets.begin(), usingTargets.end(), target) == usingTargets.end())
                            usingTargets.push_back(target);
                    continue;
                }
                // Gathered before the declarations branch off, so what a declaring entry refers to
                // is kept as well.
                for (const std::string& target : definition.refersTo)
                    if (std::find(refersTo.begin(), refersTo.end(), target) == refersTo.end())
                        refersTo.push_back(target);
                if (definition.declaration) {
                    declaring.push_back(file);
                    continue;
                }
                definers.push_back(file);
                (definition.specialisation ? specialisers : others).push_back(file);
            }
            std::sort(definers.begin(), definers.end());
            definers.erase(std::unique(definers.begin(), definers.end()), definers.end());
            std::vector<bool> specialisationOnly;
            // Runs parallel to `definers`: definers {1, 2} with others {1} give {false, true}. A
            // file with both a specialisation and another definition counts as false. `others` may
            // hold duplicates, which the binary search does not mind.
            if (!specialisers.empty()) {
                std::sort(others.begin(), others.end());
                for (std::size_t definer : definers)
                    specialisationOnly.push_back(!std::binary_search(others.begin(), others.end(), definer));
            }
            std::sort(declaring.begin(), declaring.end());
            declaring.erase(std::unique(declaring.begin(), declaring.end()), declaring.end());
            std::sort(usings.begin(), usings.end());
            usings.erase(std::unique(usings.begin(), usings.end()), usings.end());
            // Already free of duplicates from the loop above; refersTo, in contrast, keeps the
            // order in which its names were first met.
            std::sort(usingTargets.begin(), usingTargets.end());
            byId[id] = Definition{id,
                                  std::move(definers),
                                  std::move(specialisationOnly),
                                  std::move(declaring),
                                  std::move(refersTo),
                                  std::move(usings),
                                  std::move(usingTargets)};
        }
    });
    std::vector<std::size_t>().swap(fileOf);

    // The three tables of names at once; their views point into
    // `qualified`, which no longer grows.
    parallel(3, [&](std::size_t table) {
        // Each branch fills members that the other two leave alone, and this one empties byId,
        // which nothing reads afterwards.
        if (table == 0) {
            byQualified.reserve(qualified.size());
            for (std::size_t id = 0; id < qualified.size(); ++id)
                byQualified.emplace(std::string_view(qualified[id]), std::move(byId[id]));
        } else if (table == 1) {
            for (const std::string& name : qualified) {
                const auto separator = name.rfind("::");
                shortNames.insert(separator == std::string::npos ? std::string_view(name)
                                                                 : std::string_view(name).substr(separator + 2));
            }
            // Must follow the loop: the bits are sized and set from the finished set of short
            // names.
            fillNameBits();
        } else {
            for (const std::string& name : qualified) {
                const std::string_view view = name;
                // Collects the parts before the last: "a::b::T" adds "a" and "b", and a name
                // without "::" adds nothing.
                for (std::size_t begin = 0, end; (end = view.find("::", begin)) != std::string_view::npos;
                     begin = end + 2)
                    qualifiers.insert(view.substr(begin, end - begin));
            }
        }
    });
}

// The number of bits is a power of two so that a mask can replace a division: 100 names ask for
// 1600 bits and get 2048. The minimum of 64 leaves one word even for an empty table, so
// mayBeTypeName can always read one.
void TypeIndex::fillNameBits()
{
    // About sixteen bits per name: one in sixteen other words passes.
    std::size_t bits = 64;
    while (bits < 16 * shortNames.size())
        bits *= 2;
    nameBits.assign(bits / 64, 0);
    nameBitMask = bits - 1;
    for (const std::string_view name : shortNames) {
        // The low six bits choose the bit and the rest the word, just as mayBeTypeName reads them:
        // a masked hash of 130 is bit 2 of word 2.
        const std::size_t hash = std::hash<std::string_view>{}(name) & nameBitMask;
        nameBits[hash >> 6] |= std::uint64_t(1) << (hash & 63);
    }
}

// A name that is only declared, or only named by a using-declaration, is found too, with `files`
// empty.
const TypeIndex::Definition* TypeIndex::find(std::string_view name) const
{
    const auto it = byQualified.find(name);
    return it == byQualified.end() ? nullptr : &it->second;
}

} // namespace Dependencies
