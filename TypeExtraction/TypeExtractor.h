#pragma once
// extractTypes: the type definitions, include directives and namespace-macro
// facts of one C++ source text. Pure function of the text: no files, no
// threads, safe to call from many threads at once. Never throws on bad input
// and never reads outside `source`.

#include "TypeExtraction/FileTypes.h"

#include <string_view>

namespace TypeExtraction {

FileTypes extractTypes(std::string_view source);

} // namespace TypeExtraction
