#pragma once
// replayScopes: the qualified names of one file's definitions, recomputed
// from its scope events with the tree's namespace macros and the names of
// the namespaces declared inline anywhere in the tree. Conditional events
// move the scopes exactly as the scope walker did while it read the file.

#include "TypeExtraction/FileTypes.h"
#include "TypeExtraction/NamespaceMacros.h"

#include <cstdint>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

namespace TypeTable {

// One qualified name per definition index. With `includeScopes`, also the
// scope of each Include event ("ns::Outer", by include index).
std::vector<std::string> replayScopes(const std::vector<TypeExtraction::ScopeEvent>& events,
                                      const std::string& eventText, std::size_t definitionCount,
                                      const TypeExtraction::NamespaceMacros& macros,
                                      const std::unordered_set<std::string>& inlineNamespaces,
                                      std::vector<std::pair<std::uint32_t, std::string>>* includeScopes = nullptr);

} // namespace TypeTable
