#pragma once
// FileTypes: what the analysis of one file's text yields for the merge.
//
// The definitions' qualified names are final only once the namespace macros
// of the whole tree are known; the merge (TypeTable) resolves them. The
// include directives are kept for the dependency pass.

#include "TypeExtraction/TypeDefinition.h"

#include <string>
#include <vector>

namespace TypeExtraction {

struct IncludeDirective {
    std::string name;    // as spelled between the quotes or angle brackets
    bool angled = false; // <...> rather than "..."
};

struct FileTypes {
    std::vector<TypeDefinition> definitions;
    std::vector<IncludeDirective> includes;
    // Whatever else the merge needs to resolve macro-opened namespaces
    // (macro definitions seen in this file, macro uses at scope level, ...)
    // is added here by the extraction.
};

} // namespace TypeExtraction
