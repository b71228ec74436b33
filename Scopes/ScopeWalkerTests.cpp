#include "Scopes/ScopeWalker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Scopes;

const char* kindWord(ScopeKind kind)
{
    switch (kind) {
    case ScopeKind::Namespace: return "namespace";
    case ScopeKind::InlineNamespace: return "inline";
    case ScopeKind::AnonymousNamespace: return "anonymous";
    case ScopeKind::ExternBlock: return "extern";
    case ScopeKind::Class: return "class";
    case ScopeKind::Code: return "code";
    }
    return "?";
}

// Writes what the walker tells, one event per word: "open namespace a",
// "def ns::A@2", "decl S@1", "close", "word M", "if", "else", "endif".
class Recorder : public ScopeListener {
public:
    std::string log;

    void definition(const ScopeWalker& w, TypeKind, std::string_view written, std::uint32_t line) override
    {
        add("def " + w.qualify(written) + "@" + std::to_string(line) + (w.headHasArguments() ? "<>" : ""));
    }
    void declaration(const ScopeWalker& w, TypeKind, std::string_view written, std::uint32_t line) override
    {
        add("decl " + w.qualify(written) + "@" + std::to_string(line));
    }
    void scopeOpened(const ScopeWalker&, ScopeKind kind, std::string_view name) override
    {
        add(std::string("open ") + kindWord(kind) + (name.empty() ? "" : " ") + std::string(name));
    }
    void scopeClosed(const ScopeWalker&) override { add("close"); }
    void macroWord(const ScopeWalker&, std::string_view word, bool afterInline) override
    {
        add((afterInline ? "inline word " : "word ") + std::string(word));
    }
    void conditional(const ScopeWalker&, Tokenizer::DirectiveKind kind, bool) override
    {
        add(kind == Tokenizer::DirectiveKind::If ? "if" : kind == Tokenizer::DirectiveKind::Endif ? "endif" : "else");
    }

private:
    void add(const std::string& event)
    {
        if (!log.empty())
            log += ", ";
        log += event;
    }
};

std::string walk(std::string_view source)
{
    Recorder recorder;
    ScopeWalker(source, recorder).run();
    return recorder.log;
}

struct Row {
    const char* source;
    const char* events;
};

TEST(ScopeWalker, TellsScopesAndTheDefinitionsInThem)
{
    const Row rows[] = {
        {"namespace a { namespace b::c { struct S {}; } }",
         "open namespace a, open namespace b::c, def a::b::c::S@1, open class S, close, close, close"},
        {"namespace { inline namespace v1 { class K; } }",
         "open anonymous, open inline v1, decl K@1, close, close"},
        {"extern \"C\" { typedef int T; }\nextern \"C\" struct P { };",
         "open extern, def T@1, close, def P@2, open class P, close"},
        // Code braces hold no definitions and are not told.
        {"void f() { struct Local {}; { } }\nstruct After {};", "def After@2, open class After, close"},
        // An out-of-line nested class is qualified by what is written.
        {"namespace n { struct O::I {}; }", "open namespace n, def n::O::I@1, open class O::I, close, close"},
        {"template <> struct hash<int> final : B<int> {};", "def hash@1<>, open class hash, close"},
        {"class [[nodiscard]] alignas(8) A : public B, virtual C {};", "def A@1, open class A, close"},
        {"struct X { friend class Y; using U = int; enum E { e }; };",
         "def X@1, open class X, def X::U@1, def X::E@1, close"},
        {"LIB_BEGIN\ninline LIB_V\nstruct S {};", "word LIB_BEGIN, inline word LIB_V, def S@3, open class S, close"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(walk(row.source), row.events);
    }
}

// Each branch starts from the scopes at the #if; after the #endif the walk
// goes on from the first branch, so braces opened differently stay balanced.
TEST(ScopeWalker, BranchesOpeningBracesDifferentlyStayBalanced)
{
    const Row rows[] = {
        {"#ifdef X\nnamespace a {\n#else\nnamespace b {\n#endif\nstruct S {};\n}\nstruct T {};",
         "if, open namespace a, else, open namespace b, endif, def a::S@6, open class S, close, close, def T@8, "
         "open class T, close"},
        {"}}} struct S {};", "def S@1, open class S, close"},
        {"namespace a { struct S {", "open namespace a, def a::S@1, open class S"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(walk(row.source), row.events);
    }
}

} // namespace
