#pragma once
// ScopeListener: what the scope walker (Scopes/ScopeWalker.h) tells as it
// walks one text. Every callback has an empty default, so a listener takes
// only what it collects; the walker knows nothing of what that is. Callbacks
// come in text order, on the walker's thread, while the walker is mid-step:
// a listener may query the walker it is given but must not run it.

#include "Scopes/ScopeKind.h"
#include "Scopes/TypeKind.h"
#include "Tokenizer/Directive.h"
#include "Tokenizer/Token.h"

#include <cstdint>
#include <string_view>

namespace Scopes {

class ScopeWalker;

class ScopeListener {
public:
    virtual ~ScopeListener() = default;
    // A type definition; `written` is the name as written after the class key
    // or in the declarator ("Inner", or "Outer::Inner" for a nested class
    // defined outside its class); `line` is that of the name's last part.
    virtual void definition(const ScopeWalker&, TypeKind, std::string_view /*written*/, std::uint32_t /*line*/) {}
    // A class, struct or union declared without a body ("class S;",
    // "template <class T> struct X;"), friends and elaborated types aside.
    virtual void declaration(const ScopeWalker&, TypeKind, std::string_view /*written*/, std::uint32_t /*line*/) {}
    // A namespace, extern block or class body opened, at its '{' (the token
    // is told after this), or by a namespace macro the walker follows
    // (ScopeWalker::fromMacro()); code braces are told apart, below.
    virtual void scopeOpened(const ScopeWalker&, ScopeKind, std::string_view /*name*/) {}
    virtual void scopeClosed(const ScopeWalker&) {}
    // Code braces: a function or enum body, initializer braces, and every
    // pair of braces nested in code, down to a fixed depth (deeper ones are
    // only counted).
    virtual void codeOpened(const ScopeWalker&, CodeKind) {}
    virtual void codeClosed(const ScopeWalker&) {}
    // A word that starts a declaration at namespace or class level, or
    // follows only such words ("LIB_BEGIN", "inline LIB_BEGIN"): a use of a
    // macro that might open or close namespaces. Told before the walker
    // follows the word through its ScopeMacros, if it was given any.
    virtual void macroWord(const ScopeWalker&, std::string_view /*word*/, bool /*afterInline*/) {}
    // #if/#ifdef/#ifndef, #elif, #else and #endif; `skipsBranch` when the
    // lexer skips the branch that this directive begins.
    virtual void conditional(const ScopeWalker&, Tokenizer::DirectiveKind, bool /*skipsBranch*/) {}
    // Every other directive (#define, #include, ...).
    virtual void directive(const ScopeWalker&, const Tokenizer::Token&, const Tokenizer::Directive&) {}
    // Every token that is not a directive, after the walker has taken it.
    virtual void token(const ScopeWalker&, const Tokenizer::Token&) {}
};

} // namespace Scopes
