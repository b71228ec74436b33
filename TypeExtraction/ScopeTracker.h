#pragma once
// ScopeTracker: walks the tokens of one C++ text and keeps the stack of
// scopes they are in (namespaces, classes, extern blocks, code), telling a
// ScopeListener what it meets: type definitions, scopes opened and closed,
// words at declaration level that may be namespace macros defined elsewhere,
// conditional directives and every other directive.
//
// It is a small state machine over that stack: each declaration at namespace
// or class level is followed far enough to see whether it defines a type;
// code is only brace-counted. Conditional branches are all walked, but each
// #else/#elif starts again from the scopes as they were at the #if, and after
// the #endif the walk goes on from where the first walked branch left them, so
// branches that open braces differently keep the stack balanced (and braces
// opened under "#ifdef X" meet those closed under a later "#ifdef X"). Given
// NamespaceMacros, a word that is one of them opens and closes scopes as its
// replacement would. Never throws on bad input; unbalanced braces are ignored.
// Not thread-safe itself; separate trackers may run at once.
//
// Usage:
//     struct Printer : TypeExtraction::ScopeListener {
//         void definition(const TypeExtraction::ScopeTracker& t, TypeKind kind,
//                         std::string_view written, std::uint32_t line) override
//         { std::cout << t.qualify(written) << '\n'; }
//     } printer;
//     TypeExtraction::ScopeTracker(text, printer).run();

#include "Tokenizer/Directive.h"
#include "Tokenizer/Lexer.h"
#include "Tokenizer/Token.h"
#include "TypeExtraction/NamespaceMacros.h"
#include "TypeExtraction/Scope.h"
#include "TypeExtraction/TypeDefinition.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace TypeExtraction {

class ScopeTracker;

class ScopeListener {
public:
    virtual ~ScopeListener() = default;
    // A type definition; `written` is the name as written after the class key
    // or in the declarator ("Inner", or "Outer::Inner" for a nested class
    // defined outside its class); `line` is that of the name's last part.
    virtual void definition(const ScopeTracker&, TypeKind, std::string_view /*written*/, std::uint32_t /*line*/) {}
    // A class, struct or union declared without a body ("class S;",
    // "template <class T> struct X;"), friends and elaborated types aside.
    virtual void declaration(const ScopeTracker&, TypeKind, std::string_view /*written*/, std::uint32_t /*line*/) {}
    // A namespace, extern block or class body opened; code braces are not told.
    virtual void scopeOpened(const ScopeTracker&, ScopeKind, std::string_view /*name*/) {}
    virtual void scopeClosed(const ScopeTracker&) {}
    // A word that starts a declaration at namespace or class level, or
    // follows only such words ("LIB_BEGIN", "inline LIB_BEGIN"): a use of a
    // macro that might open or close namespaces. Not told for words that the
    // tracker's own NamespaceMacros resolve; those open and close scopes.
    virtual void macroWord(const ScopeTracker&, std::string_view /*word*/, bool /*afterInline*/) {}
    // #if/#ifdef/#ifndef, #elif, #else and #endif; `skipsBranch` when the
    // lexer skips the branch that this directive begins.
    virtual void conditional(const ScopeTracker&, Tokenizer::DirectiveKind, bool /*skipsBranch*/) {}
    // Every other directive (#define, #include, ...).
    virtual void directive(const ScopeTracker&, const Tokenizer::Token&, const Tokenizer::Directive&) {}
    // Every token that is not a directive, after the tracker has taken it.
    virtual void token(const ScopeTracker&, const Tokenizer::Token&) {}
};

class ScopeTracker {
public:
    ScopeTracker(std::string_view source, ScopeListener& listener, const NamespaceMacros* macros = nullptr);
    void run();

    std::string_view source() const { return text; }
    // `written` qualified by the named namespaces and classes around the
    // current point: "ns::Outer::" + written.
    std::string qualify(std::string_view written) const;
    // Whether the current point is inside code (function body, initializer,
    // enum body), where nothing is defined.
    bool inCode() const { return !frames.empty() && frames.back().kind == ScopeKind::Code; }
    std::size_t depth() const { return frames.size(); }
    // While a class head's definition is reported: whether template
    // arguments follow its name ("template <> struct hash<int> {").
    bool headHasArguments() const { return state.head.templateArguments; }

private:
    enum class Phase : std::uint8_t {
        Start, Decl, TemplateKeyword, ClassHead, BaseClause, EnumHead, EnumBase, Typedef,
        Using, UsingName, NamespaceHead, ExternKeyword, ExternString,
    };
    enum class SkipKind : std::uint8_t { None, AwaitParen, Parens, Brackets, Angles };

    // The declaration being read at the current namespace or class level.
    struct Statement {
        Phase phase = Phase::Start;
        Phase resume = Phase::Decl; // where a class or enum head goes back to
        bool sawParens = false;
        bool sawAssign = false;
        bool onlyWords = true;
        bool isFriend = false;
        bool macroCall = false; // the declaration so far is "MACRO(...)"
        std::uint8_t leadingWords = 0;
        // Typedef declarators.
        bool typeDone = false;
        bool colonColon = false;
        bool declaratorDone = false; // its parameters seen: later words are attributes
        std::uint8_t groupDepth = 0;
        Tokenizer::Token name; // kind End when none yet
    };
    // A class, enum or namespace head being read (never saved in a frame).
    struct Head {
        TypeKind kind = TypeKind::Class;
        bool haveName = false;
        bool colonColon = false;
        bool afterArguments = false;
        bool templateArguments = false; // "<...>" after the name, not only "final"
        bool sawFinal = false;
        bool trailingMacro = false; // a macro word after the name
        Tokenizer::Token trailing;  // that word
        bool inlineNamespace = false;
        bool inlineComponent = false;
        int candidates = 0;
        std::uint32_t nameLine = 0;
        std::string written;
        std::string firstWritten; // the first word, once a second one came
        std::uint32_t firstLine = 0;
    };
    struct Skip {
        SkipKind kind = SkipKind::None;
        int depth = 0;
        int parens = 0;
        int braces = 0;
        bool afterAssign = false; // in a default argument of the outermost list
    };
    struct State {
        Statement statement;
        Head head;
        Skip skip;
        Tokenizer::Token previous;
    };
    struct Frame {
        ScopeKind kind;
        std::string_view name;
        Statement saved; // the enclosing declaration, resumed after the closing brace
        std::uint32_t codeDepth = 0;
    };
    struct Conditional {
        std::vector<Frame> framesAtIf;
        State stateAtIf;
        std::vector<Frame> framesAfterFirst; // at the end of the first branch walked
        State stateAfterFirst;
        bool haveFirst = false;
        bool branchSkipped = false;
    };

    void take(const Tokenizer::Token& t);
    void onDirective(const Tokenizer::Token& t);
    bool takeSkipped(const Tokenizer::Token& t);
    bool startSkipIfAttribute(const Tokenizer::Token& t);
    void startSkip(SkipKind kind, int depth);
    bool spacedOperator(const Tokenizer::Token& t) const;
    void start(const Tokenizer::Token& t);
    void declaration(const Tokenizer::Token& t);
    bool statementKeyword(const Tokenizer::Token& t);
    bool headToken(const Tokenizer::Token& t);
    void classHead(const Tokenizer::Token& t);
    void enumHead(const Tokenizer::Token& t);
    void typedefDeclarator(const Tokenizer::Token& t);
    void namespaceHead(const Tokenizer::Token& t);
    void beginHead(Phase phase, TypeKind kind, Phase resume);
    bool headWord(const Tokenizer::Token& t);
    void abortHead(const Tokenizer::Token& t);
    Statement defineHead();
    void openClass();
    void openEnum();
    void emitTypedefName();
    void word(const Tokenizer::Token& t);
    void push(ScopeKind kind, std::string_view name, const Statement& resumeWith);
    void openCode(const Statement& resumeWith);
    void close();
    void resetStatement() { state.statement = Statement{}; }
    std::string_view nameOf(const Tokenizer::Token& t);
    std::string_view keep(std::string_view text);

    std::string_view text;
    ScopeListener& listener;
    const NamespaceMacros* macros;
    std::vector<Frame> frames;
    State state;
    std::vector<Conditional> conditionals;
    std::deque<std::string> kept; // names that had to be copied (spliced or built)
    std::string scratch;
};

} // namespace TypeExtraction
