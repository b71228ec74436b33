#pragma once
// namesScopeOrDefinition: whether one of `names` is a part of the written
// name of a definition or of a scope that a file's analysis recorded
// ("A::B" has the parts A and B). It tells a file whose class names are
// macros that its own unit leaves undefined (defined only in branches the
// unit decided dead), which the file's includer presumably defines. Pure
// function; `names` is expected to be short.

#include "TypeExtraction/FileTypes.h"

#include <string>
#include <vector>

namespace TypeExtraction {

bool namesScopeOrDefinition(const FileTypes& types, const std::vector<std::string>& names);

} // namespace TypeExtraction
