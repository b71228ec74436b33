#pragma once
// ScopeKind: the kinds of brace-delimited scope that the scope walker tells
// apart. Only named namespaces and named classes add to a qualified name;
// inline and anonymous namespaces and extern "C" blocks add nothing, and
// code (function bodies, initializers, enum bodies) holds no definitions.

#include <cstdint>

namespace Scopes {

enum class ScopeKind : std::uint8_t {
    Namespace,
    InlineNamespace,
    AnonymousNamespace,
    ExternBlock, // extern "C" { }
    Class,       // class, struct or union body (name empty when unnamed)
    Code,        // function body, initializer braces, enum body, stray braces
};

// What a code scope is the body of: braces after a declaration with a
// parameter list (a function), an enum's braces, or any other (initializer
// braces, blocks and braces nested in code, a lambda's body).
enum class CodeKind : std::uint8_t { FunctionBody, EnumBody, Braces };

// Whether a scope of this kind with this name appears in qualified names.
inline bool addsToQualifiedName(ScopeKind kind, bool named)
{
    return named && (kind == ScopeKind::Namespace || kind == ScopeKind::Class);
}

} // namespace Scopes
