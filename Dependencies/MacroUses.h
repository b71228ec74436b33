#pragma once
// MacroUses: the type names that the tree's macros write into the code where
// they are used ("#define DECLARE_BASE(x) typedef ns::Base<x> Base;").
//
// A compiler sees the uses in a macro's replacement where the macro is used,
// and resolves them there. Built once from the names that every file's
// #defines write (TypeExtraction::readMacroWords), this keeps the macros that
// write a type name of the table, or another such macro, with those names.
// Immutable once built, so any number of threads may read it at once.

#include "Dependencies/IncludeGraph.h"
#include "Dependencies/ParallelFor.h"
#include "Dependencies/TypeIndex.h"
#include "TypeExtraction/FileTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Dependencies {

class MacroUses {
public:
    using FileDefines = std::vector<std::pair<std::string, std::vector<TypeExtraction::MacroText>>>;

    // `parallel` reads the files' #defines in parts, at once; the result is
    // the same however it runs them.
    MacroUses(const FileDefines& defines, const TypeIndex& index, const IncludeGraph& graph,
              const ParallelFor& parallel = sequentially);

    // The macros' names numbered, which needs neither the index nor the
    // graph, so that it can be made while they are: views into `defines`.
    using Names = std::unordered_map<std::string_view, std::uint32_t>;
    static Names numberNames(const FileDefines& defines);
    // The same as above from the names that numberNames(defines) gave.
    MacroUses(const FileDefines& defines, const Names& names, const TypeIndex& index, const IncludeGraph& graph,
              const ParallelFor& parallel = sequentially);

    struct Use {
        std::vector<std::string> parts; // "ns", "T"; a single part may name another macro
        bool global = false;            // written with a leading "::"
    };
    struct Definition {
        std::size_t file = 0; // as numbered in the IncludeGraph
        bool functionLike = false;
        std::vector<Use> uses;
    };

    // The definitions of macro `name` that write type names, or null.
    const std::vector<Definition>* find(std::string_view name) const;
    bool empty() const { return byView.empty(); }

private:
    std::unordered_map<std::string, std::vector<Definition>> byName;
    std::unordered_map<std::string_view, const std::vector<Definition>*> byView;
};

} // namespace Dependencies
