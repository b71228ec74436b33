#pragma once
// namesScopeOrDefinition: whether one of `names` is a part of the written
// name of a definition or of a scope that a file's analysis recorded
// ("A::B" has the parts A and B). It tells a file whose class names are
// macros that its own unit leaves undefined (defined only in branches the
// unit decided dead), which the file's includer presumably defines. Pure
// function; `names` is expected to be short.

#include "TypeExtraction/FileTypes.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace TypeExtraction {

bool namesScopeOrDefinition(const FileTypes& types, const std::vector<std::string>& names);

// The names of the macros among `macros` that open or close a scope.
void addScopeMacroNames(const std::vector<MacroDefinition>& macros, std::unordered_set<std::string>& names);

// Whether a word the file leaves at declaration level unexpanded (a macro
// its own unit does not define: every defined one is expanded) is one of
// `scopeMacros`, the tree's macros that open or close namespaces: the file
// relies on what its includer defines for its scopes.
bool leavesScopeMacroUndefined(const FileTypes& types, const std::unordered_set<std::string>& scopeMacros);

} // namespace TypeExtraction
