#pragma once
// TypeIndex: the merged type table arranged for the lookups of the
// dependency pass: is a short name a type name at all, and which files
// define a given qualified name.
//
// Files are numbered as in the IncludeGraph; files of the table that the
// graph does not know get numbers after the graph's. Immutable once built,
// so any number of threads may read it at once.

#include "Dependencies/IncludeGraph.h"
#include "Dependencies/ParallelFor.h"
#include "TypeTable/TypeTable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Dependencies {

class TypeIndex {
public:
    // `table` may hold declarations (TypeDefinition::declaration) beside the
    // definitions.
    TypeIndex(const std::vector<TypeTable::TypeEntry>& table, const IncludeGraph& graph);
    // The same from the definitions and, after them, the declarations, as
    // if given as one table (so that the table need not be copied);
    // `parallel` runs the steps that split into parts, with the same result
    // however it runs them.
    TypeIndex(const std::vector<TypeTable::TypeEntry>& definitions,
              const std::vector<TypeTable::TypeEntry>& declarations, const IncludeGraph& graph,
              const ParallelFor& parallel = sequentially);

    struct Definition {
        std::size_t id;                 // the qualified name's number
        std::vector<std::size_t> files; // sorted, unique
        // specialisationOnly[i] when files[i] defines only specialisations of
        // the name; empty when no file does.
        std::vector<bool> specialisationOnly;
        // The files that only declare the name ("class S;"), sorted, unique.
        std::vector<std::size_t> declarers;
        // What a typedef or alias names, or a class's bases, as written
        // (looked up around the name's own scope); from every file, unique.
        std::vector<std::string> refersTo;
        // The files whose using-declarations at namespace scope declare the
        // name ("using other::S;"), sorted, unique, and what they name, as
        // written (looked up around the name's own scope; a leading "::"
        // from the global one), sorted, unique.
        std::vector<std::size_t> usingFiles;
        std::vector<std::string> usingTargets;
    };

    // Whether some type of the table has this unqualified name.
    bool isTypeName(std::string_view name) const { return mayBeTypeName(name) && shortNames.count(name) != 0; }
    // Whether some qualified name of the table holds this name as a qualifier.
    bool isQualifier(std::string_view name) const { return qualifiers.count(name) != 0; }
    // The definitions of `qualified`, or null.
    const Definition* find(std::string_view qualified) const;
    const std::string& qualifiedName(std::size_t id) const { return qualified[id]; }
    const std::string& path(std::size_t file) const { return paths[file]; }
    std::size_t fileCount() const { return paths.size(); }

private:
    void fillNameBits();
    // One bit per hash of the short names: most words of a text are no type
    // name, and this tells most of them so at the cost of one cache line.
    bool mayBeTypeName(std::string_view name) const
    {
        const std::size_t hash = std::hash<std::string_view>{}(name) & nameBitMask;
        return (nameBits[hash >> 6] >> (hash & 63) & 1) != 0;
    }

    std::vector<std::uint64_t> nameBits;
    std::size_t nameBitMask = 0;
    std::vector<std::string> qualified; // by id; the views below point into it
    std::vector<std::string> paths;
    std::unordered_map<std::string_view, Definition> byQualified;
    std::unordered_set<std::string_view> shortNames;
    std::unordered_set<std::string_view> qualifiers;
};

} // namespace Dependencies
