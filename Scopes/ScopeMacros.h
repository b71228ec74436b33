#pragma once
// ScopeMacros: what a scope walker that follows namespace macros asks about
// a word that starts a declaration ("LIB_BEGIN"): the scopes its expansion
// opens and closes, in order. The walker knows no macro table itself; the
// caller that has one (the tree's namespace macros) answers through this.
// Names given must stay valid for the call; the walker copies them.

#include "Scopes/ScopeKind.h"

#include <string_view>
#include <vector>

namespace Scopes {

struct MacroScopeStep {
    bool opens = true;                  // else it closes the innermost scope
    ScopeKind kind = ScopeKind::Namespace; // of a scope opened
    std::string_view name;              // "a::b" for a namespace, empty when unnamed
};

class ScopeMacros {
public:
    virtual ~ScopeMacros() = default;
    // Appends the steps of macro `word` to `steps`; false when `word` is no
    // macro that opens or closes scopes.
    virtual bool stepsOf(std::string_view word, std::vector<MacroScopeStep>& steps) const = 0;
};

} // namespace Scopes
