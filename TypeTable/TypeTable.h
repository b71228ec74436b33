#pragma once
// TypeTable: the one type table of a tree, merged from the per-file results.
//
// add() takes each file's FileTypes as they arrive (one thread, the merge
// stage); finish() resolves what needs the whole tree (namespaces opened by
// macros defined in other files) and returns every definition sorted by
// qualified name, then file, then line.

#include "TypeExtraction/FileTypes.h"

#include <string>
#include <vector>

namespace TypeTable {

struct TypeEntry {
    TypeExtraction::TypeDefinition definition;
    std::string file; // the file's full path as the finder gave it
};

class TypeTable {
public:
    void add(const std::string& file, TypeExtraction::FileTypes types);
    // Call once, after the last add().
    std::vector<TypeEntry> finish();

    // Each file's include directives, in the order of add().
    const std::vector<std::pair<std::string, std::vector<TypeExtraction::IncludeDirective>>>& includes() const;
};

} // namespace TypeTable
