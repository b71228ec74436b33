#pragma once
// ScopeWalker: walks the tokens of one C++ text and keeps the stack of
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
// opened under "#ifdef X" meet those closed under a later "#ifdef X").
// Macros are followed only through the ScopeMacros given (the tree's
// namespace macros, known in the dependency pass); without them a word that
// may open or close namespaces is only told to the listener, and the merge
// replays the scopes once the macros of every file are known. Code braces
// are scopes too (told as codeOpened/codeClosed); a code brace is pushed as a
// frame only while the stack is below maxCodeDepth, deeper ones are only
// counted. Never throws on bad input; unbalanced braces are ignored.
// Not thread-safe itself; separate walkers may run at once.
//
// Usage:
//     struct Printer : Scopes::ScopeListener {
//         void definition(const Scopes::ScopeWalker& t, TypeKind kind,
//                         std::string_view written, std::uint32_t line) override
//         { std::cout << t.qualify(written) << '\n'; }
//     } printer;
//     Scopes::ScopeWalker(text, printer).run();

#include "Tokenizer/Directive.h"
#include "Tokenizer/Lexer.h"
#include "Tokenizer/Token.h"
#include "Scopes/ScopeKind.h"
#include "Scopes/ScopeListener.h"
#include "Scopes/ScopeMacros.h"
#include "Scopes/TypeKind.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Scopes {

class ScopeWalker {
public:
    // `macros` (may be null) must outlive the walker.
    ScopeWalker(std::string_view source, ScopeListener& listener, const ScopeMacros* macros = nullptr);
    void run();

    // Frames deeper than this are not pushed: their braces are only counted.
    static constexpr std::size_t maxCodeDepth = 1024;

    std::string_view source() const { return text; }
    // `written` qualified by the named namespaces and classes around the
    // current point: "ns::Outer::" + written.
    std::string qualify(std::string_view written) const;
    // Whether the current point is inside code (function body, initializer,
    // enum body), where nothing is defined.
    bool inCode() const { return !frames.empty() && frames.back().kind == ScopeKind::Code; }
    std::size_t depth() const { return frames.size(); }
    // The kind of the frame at `level` (0 the outermost, below depth()), and
    // a number that tells that frame from every other frame of the walk (a
    // listener keeps what it holds per scope by it: a conditional's #else
    // and #endif put back frames as they were, without telling).
    ScopeKind kindAt(std::size_t level) const { return frames[level].kind; }
    std::uint32_t serialAt(std::size_t level) const { return frames[level].serial; }
    // While a scope or code scope is told opened or closed: whether a
    // followed macro, not a brace, opened or closed it.
    bool fromMacro() const { return followingMacro; }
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
        bool macroArguments = false; // a '(' after a word of the head, skipped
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
        std::uint32_t codeDepth = 0; // braces counted in a code frame, its own included
        std::uint32_t serial = 0;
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
    void openCode(const Statement& resumeWith, CodeKind kind);
    void followMacro(std::string_view word, bool afterInline);
    void close();
    void resetStatement() { state.statement = Statement{}; }
    std::string_view nameOf(const Tokenizer::Token& t);
    std::string_view keep(std::string_view text);

    std::string_view text;
    ScopeListener& listener;
    const ScopeMacros* macros;
    std::vector<MacroScopeStep> steps; // of the macro being followed
    bool followingMacro = false;
    std::uint32_t serials = 0;
    std::vector<Frame> frames;
    State state;
    std::vector<Conditional> conditionals;
    std::deque<std::string> kept; // names that had to be copied (spliced or built)
    std::string scratch;
};

} // namespace Scopes
