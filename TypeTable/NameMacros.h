#pragma once
// NameMacros: object-like macros in capitals whose replacement is a single
// identifier ("#define TREE_NAME rb_tree_map"), used as class and namespace
// names. apply() replaces each such part of a qualified name the way the
// compiler would. A macro that is also defined otherwise somewhere (empty,
// or as a namespace macro) is left alone; among several identifiers the
// first added wins, so add in a fixed order. addAll() gives what add() of
// each in turn gives, its work split by name into tasks.

#include "TypeExtraction/NamespaceMacros.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace TypeTable {

class NameMacros {
public:
    void add(const TypeExtraction::MacroDefinition& definition);
    // On a table that holds none yet; up to `parts` tasks given to `run`.
    void addAll(const std::vector<const TypeExtraction::MacroDefinition*>& inOrder, std::size_t parts,
                const TypeExtraction::NamespaceMacros::RunTasks& run);
    // "ns::TREE_NAME::type" -> "ns::rb_tree_map::type"
    std::string apply(std::string_view qualified) const;
    bool empty() const { return names.empty(); }

private:
    std::string_view replace(std::string_view part) const;

    std::unordered_map<std::string, std::string> names;
    std::unordered_map<std::string, bool> unusable;
};

} // namespace TypeTable
