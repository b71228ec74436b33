/*
 * Runs the walker over short C++ snippets and compares what it tells its listener with what is
 * expected. walk() passes a Recorder to the walker; each callback appends one event to a log, and
 * the whole log is compared, so the order, the qualified names, the line numbers and the absence
 * of extra events are all checked. A Macros object is passed in where namespace macros are to be
 * followed; without it their words are only recorded. The serial test uses its own listener
 * instead, because serials do not show in the log.
 */
#include "Scopes/ScopeWalker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Scopes;

// The words returned here are part of the expected strings in the rows below, so changing one
// means changing the rows too. The switch has no default, which lets a compiler warn when an
// enumerator has no case.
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
        // qualify() depends on the scopes open at this moment, so it has to be called inside the
        // callback. For S in "namespace a { namespace b::c {" it gives "a::b::c::S". The "<>"
        // marks a class head with template arguments, as in "struct hash<int>".
        add("def " + w.qualify(written) + "@" + std::to_string(line) + (w.headHasArguments() ? "<>" : ""));
    }
    void declaration(const ScopeWalker& w, TypeKind, std::string_view written, std::uint32_t line) override
    {
        add("decl " + w.qualify(written) + "@" + std::to_string(line));
    }
    void scopeOpened(const ScopeWalker&, ScopeKind kind, std::string_view name) override
    {
        // An anonymous namespace has an empty name; the space is then left out, so the event reads
        // "open anonymous" with nothing after it.
        add(std::string("open ") + kindWord(kind) + (name.empty() ? "" : " ") + std::string(name));
    }
    // Code scopes log "end" instead of "close", so a row shows which kind of brace was matched.
    void scopeClosed(const ScopeWalker& w) override { add(w.fromMacro() ? "close by macro" : "close"); }
    void codeOpened(const ScopeWalker&, CodeKind kind) override
    {
        add(kind == CodeKind::FunctionBody ? "body" : kind == CodeKind::EnumBody ? "enum body" : "braces");
    }
    void codeClosed(const ScopeWalker&) override { add("end"); }
    void macroWord(const ScopeWalker&, std::string_view word, bool afterInline) override
    {
        add((afterInline ? "inline word " : "word ") + std::string(word));
    }
    void conditional(const ScopeWalker&, Tokenizer::DirectiveKind kind, bool) override
    {
        // Any kind other than If and Endif is written as "else"; the bool argument is not
        // recorded.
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

// Namespace macros of a tree: LIB_BEGIN opens lib and the inline v1, LIB_END
// closes both.
class Macros : public ScopeMacros {
public:
    bool stepsOf(std::string_view word, std::vector<MacroScopeStep>& steps) const override
    {
        // Steps are appended in the order they are to be carried out, the outer namespace first.
        // Returning true says the word is a namespace macro; for an unknown word the vector is
        // left untouched.
        if (word == "LIB_BEGIN") {
            steps.push_back({true, ScopeKind::Namespace, "lib"});
            steps.push_back({true, ScopeKind::InlineNamespace, "v1"});
            return true;
        }
        if (word == "LIB_END") {
            // One closing step for each namespace LIB_BEGIN opened. The first of them closes the
            // inline v1 although its kind says Namespace.
            steps.push_back({false, ScopeKind::Namespace, {}});
            steps.push_back({false, ScopeKind::Namespace, {}});
            return true;
        }
        return false;
    }
};

std::string walk(std::string_view source, const ScopeMacros* macros = nullptr)
{
    // The walker holds a reference to the recorder, so the recorder is declared first and outlives
    // the temporary walker. The log is read only after run() has returned.
    Recorder recorder;
    ScopeWalker(source, recorder, macros).run();
    return recorder.log;
}

struct Row {
    const char* source;
    const char* events;
};

TEST(ScopeWalker, TellsScopesAndTheDefinitionsInThem)
{
    // A definition is told before its own scope opens, so "def" comes ahead of "open class".
    // "namespace b::c" is one scope with one "close": the first row has three closes, for S, b::c
    // and a. In the second row extern "C" without braces opens nothing around P. A declaration
    // without a body, such as "class K;", gives "decl" and no scope, while "friend class Y;" gives
    // no event at all.
    const Row rows[] = {
        {"namespace a { namespace b::c { struct S {}; } }",
         "open namespace a, open namespace b::c, def a::b::c::S@1, open class S, close, close, close"},
        {"namespace { inline namespace v1 { class K; } }",
         "open anonymous, open inline v1, decl K@1, close, close"},
        {"extern \"C\" { typedef int T; }\nextern \"C\" struct P { };",
         "open extern, def T@1, close, def P@2, open class P, close"},
        // Code braces hold no definitions; they are told as code.
        {"void f() { struct Local {}; { } }\nstruct After {};",
         "body, braces, end, braces, end, end, def After@2, open class After, close"},
        {"int a[] = {1, {2}};\nauto g = [](int x) { return x; };\nvoid h(int y = {}) {}",
         "braces, braces, end, end, braces, end, body, end"},
        // An out-of-line nested class is qualified by what is written.
        {"namespace n { struct O::I {}; }", "open namespace n, def n::O::I@1, open class O::I, close, close"},
        {"template <> struct hash<int> final : B<int> {};", "def hash@1<>, open class hash, close"},
        {"class [[nodiscard]] alignas(8) A : public B, virtual C {};", "def A@1, open class A, close"},
        {"struct X { friend class Y; using U = int; enum E { e }; };",
         "def X@1, open class X, def X::U@1, def X::E@1, enum body, end, close"},
        {"LIB_BEGIN\ninline LIB_V\nstruct S {};", "word LIB_BEGIN, inline word LIB_V, def S@3, open class S, close"},
    };
    for (const Row& row : rows) {
        // Names the failing snippet; the loop would otherwise report the same source line for
        // every row.
        SCOPED_TRACE(row.source);
        EXPECT_EQ(walk(row.source), row.events);
    }
}

TEST(ScopeWalker, FollowsTheNamespaceMacrosItIsGiven)
{
    const Macros macros;
    // LIB_BEGIN opens two scopes, but S is told as lib::S because an inline namespace adds nothing
    // to a qualified name. After LIB_END both are closed, so T stands alone, and OTHER, unknown to
    // the macros, is only told as a word. In the second walk lib is inline as well, so S has no
    // prefix left.
    EXPECT_EQ(walk("LIB_BEGIN\nstruct S {};\nLIB_END\nstruct T {};\nOTHER\n", &macros),
              "word LIB_BEGIN, open namespace lib, open inline v1, def lib::S@2, open class S, close, word LIB_END, "
              "close by macro, close by macro, def T@4, open class T, close, word OTHER");
    // "inline" before the macro makes its first namespace inline.
    EXPECT_EQ(walk("inline LIB_BEGIN struct S {};", &macros),
              "inline word LIB_BEGIN, open inline lib, open inline v1, def S@1, open class S, close");
    // With no macros given the word is still told but opens nothing, so S is unqualified.
    EXPECT_EQ(walk("LIB_BEGIN struct S {};"), "word LIB_BEGIN, def S@1, open class S, close");
}

// A listener tells the frames apart by their serials, also after a branch
// put back the frames as they were.
TEST(ScopeWalker, FramesKeepTheirSerialsAcrossBranches)
{
    struct Serials : ScopeListener {
        std::vector<std::uint32_t> opened;
        std::vector<std::uint32_t> atDefinitions;
        void scopeOpened(const ScopeWalker& w, ScopeKind, std::string_view) override
        {
            // The new frame is already on the stack when its opening is told, so the top level is
            // the scope just opened.
            opened.push_back(w.serialAt(w.depth() - 1));
        }
        void definition(const ScopeWalker& w, TypeKind, std::string_view, std::uint32_t) override
        {
            // The frame of the class is not pushed yet here, so the top one is the namespace
            // around it. The snippet must keep S inside a namespace: at depth 0 the subtraction
            // would wrap around.
            atDefinitions.push_back(w.serialAt(w.depth() - 1));
            EXPECT_EQ(w.kindAt(w.depth() - 1), ScopeKind::Namespace);
        }
    } serials;
    ScopeWalker("#ifdef X\nnamespace a {\n#else\nnamespace b {\n#endif\nstruct S {};\n}", serials).run();
    // Fatal on failure, because the checks after it index into the vector.
    ASSERT_EQ(serials.opened.size(), 3u); // a, b, S
    EXPECT_NE(serials.opened[0], serials.opened[1]);
    // Namespace b was opened last, yet S must see the serial of a: the #endif puts back the frames
    // left by the first branch, with their old serials.
    EXPECT_EQ(serials.atDefinitions, std::vector<std::uint32_t>{serials.opened[0]});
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
