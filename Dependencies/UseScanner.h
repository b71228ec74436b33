#pragma once
// UseScanner: finds, in the tokens of one file, the uses of names that the
// type table holds, and resolves each to the files whose definition a
// compiler would pick, as far as names and files allow.
//
// What counts as a use: a name or qualified name (T, ns::T, ::ns::T,
// Outer::Inner; each qualifier that names a type is a use of its own) in
// code. Not: directives (the lexer hands them over whole), member names after
// "." and "->", destructor names, the name a declaration introduces (the
// defined class, the alias of a using or a typedef, a variable or function
// that declarator rules recognise), template parameters and names that a
// declaration in an enclosing scope hides.
//
// How a use is resolved: the name as written (a leading qualifier that
// looks like a macro and that the table does not know is dropped) is looked
// up by NameLookup (Dependencies/NameLookup.h) in the scopes it is written
// in, innermost first: the enclosing classes and namespaces, the
// base classes named in a class head, the class of an out-of-line member
// function (before the scope it is written in), the namespaces of
// using-directives; namespace aliases and using-declarations stand for what
// they name. The first scope where this file or a file it includes
// (directly or transitively) defines the qualified name decides: this
// file's own definition gives no dependency (unless it is a specialisation
// of the template used); a file that holds only specialisations of the name
// is never taken (the use names the template); several included ones each
// give one. Only when no scope decides so, and the file does not declare
// the name itself, the rest of the translation units it is included in
// (IncludeGraph::context) is tried the same way, the first file read
// winning. A definition the file cannot see either way gives nothing.
//
// A use of a macro that writes type names (MacroUses) is also a use of those
// names, resolved where the macro is used, as the compiler reads the
// expansion; the definitions taken are those in this file or the files it
// includes, else those in the rest of its units.
//
// The scopes come from the one scope walker (Scopes/ScopeWalker.h), of which
// the scanner is a listener: the walker decides which braces open which
// namespaces, classes, enum and function bodies and blocks, follows the
// tree's namespace macros and keeps the scopes of conditional branches
// balanced; the scanner keeps, per scope, what it needs to resolve names
// (the qualified scope, bases and using-directives searched, hidden names,
// aliases) and reads each declaration's words for what they use.
//
// One scanner per file and thread; scan() once. The index, the include
// sight and the macros must outlive the scanner.

#include "Dependencies/MacroUses.h"
#include "Dependencies/NameLookup.h"
#include "Dependencies/TypeIndex.h"
#include "Scopes/ScopeListener.h"
#include "Scopes/ScopeMacros.h"
#include "Tokenizer/Token.h"
#include "TypeExtraction/NamespaceMacros.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Dependencies {

class UseScanner : private Scopes::ScopeListener {
public:
    // `visible.sees(f)`: whether `file` includes f, directly or transitively;
    // `makeContext().of(f)`: 0, or f's place in the rest of the units that
    // include `file` (IncludeGraph::context); called at most once, when a
    // use is first looked for there. `macros`: the tree's
    // namespace macros (may be null), which the walker follows where a
    // declaration starts;
    // `macroUses`: the tree's macros that write type names (may be null).
    // `enclosing`: the scope the file's text lies in where its includers
    // include it ("lib::detail"; TypeTable::enclosingScopes), "" for none.
    UseScanner(const TypeIndex& index, std::size_t file, const IncludeSight& visible,
               std::function<UnitOrder()> makeContext,
               const TypeExtraction::NamespaceMacros* macros, const MacroUses* macroUses = nullptr,
               const std::string& enclosing = std::string());
    UseScanner(const UseScanner&) = delete; // the lookup refers to the scanner's own members
    UseScanner& operator=(const UseScanner&) = delete;

    // Walks `source` (the file's live text) and collects its uses.
    void scan(std::string_view source);

    // One use of a type of another file: the file, the qualified name's id
    // and the 1-based line of the name (of the macro invocation for a name
    // that a macro writes).
    struct Use {
        std::size_t file;
        std::size_t type;
        std::uint32_t line;
        bool operator<(const Use& other) const
        {
            return file != other.file ? file < other.file : type != other.type ? type < other.type : line < other.line;
        }
        bool operator==(const Use& other) const
        {
            return file == other.file && type == other.type && line == other.line;
        }
    };
    // Sorted by file, type, line, unique; never this file.
    std::vector<Use> uses();
    // The macros whose expansion was cut at a limit, sorted, without repeats.
    std::vector<TypeExtraction::ExpansionCut> cuts() const;

private:
    // The tree's namespace macros as the walker asks for them.
    struct TreeMacros : Scopes::ScopeMacros {
        const TypeExtraction::NamespaceMacros* macros = nullptr;
        bool stepsOf(std::string_view word, std::vector<Scopes::MacroScopeStep>& steps) const override;
    };
    // A scope the walker opened or closed at a brace, taken when the scanner
    // reaches that brace (the names before it are read first).
    struct Pending {
        bool opens = true;
        Scopes::ScopeKind kind = Scopes::ScopeKind::Code;
        Scopes::CodeKind code = Scopes::CodeKind::Braces;
        std::string_view name;
        std::uint32_t serial = 0;
    };

    void scopeOpened(const Scopes::ScopeWalker& walker, Scopes::ScopeKind kind, std::string_view name) override;
    void scopeClosed(const Scopes::ScopeWalker& walker) override;
    void codeOpened(const Scopes::ScopeWalker& walker, Scopes::CodeKind kind) override;
    void codeClosed(const Scopes::ScopeWalker& walker) override;
    void conditional(const Scopes::ScopeWalker& walker, Tokenizer::DirectiveKind kind, bool skipsBranch) override;
    void token(const Scopes::ScopeWalker& walker, const Tokenizer::Token& token) override;

    void feed(const Tokenizer::Token& token, std::string_view text);
    void finish();
    void takePending();
    void resync(const Scopes::ScopeWalker& walker);

    enum class FrameKind { Namespace, Class, Enum, Function, Linkage, Block };
    enum class Head {
        None, Namespace, NamespaceAlias, Using, UsingNamespace, ClassKey, ClassBases, EnumKey, TemplateParams
    };
    struct Chain {
        std::vector<std::string_view> parts;
        std::vector<std::uint32_t> lines; // of each part
        bool global = false;
    };
    // The declaration being read in one frame: reset at each ';' of that frame.
    struct Statement {
        Head head = Head::None;
        int angles = 0;
        int parens = 0;
        bool typedefSeen = false;
        bool friendSeen = false;
        bool templatePending = false;
        bool parameterName = false; // after typename/class in a template parameter list
        bool inlineNamespace = false;
        bool specialisation = false;
        bool sawParameters = false;
        std::string namespaceName;
        std::string_view aliasName;
        std::vector<Chain> classNames; // names after class/struct/union/enum
        std::vector<std::string> bases;
        std::vector<std::string_view> parameters;
        std::string memberScope; // "C" of "R C::f(...)"
    };
    struct Frame {
        FrameKind kind;
        std::string scope; // the namespace or class this frame is in
        std::vector<std::string> lookIn; // further scopes searched here: bases, using-directives, ...
        std::vector<std::string_view> hidden; // type names that declarations here hide
        std::vector<std::pair<std::string_view, std::string>> aliases; // alias -> qualified
        Statement statement;
        std::uint32_t serial = 0; // the walker's frame (0: the file's global scope)
    };
    struct TemplateShadow {
        std::size_t depth;
        std::vector<std::string_view> names;
    };

    void endChain(const Tokenizer::Token* next, std::string_view nextText);
    void onChain(const Tokenizer::Token* next);
    void onToken(const Tokenizer::Token& token);
    void plainUse(const Chain& chain, const Tokenizer::Token* next);
    bool isDeclarator(const Tokenizer::Token* next) const;
    void declare(std::string_view name);
    bool isHidden(std::string_view name) const;
    void elaboratedUse();
    bool isNamespaceMacro(std::string_view name) const;
    // The uses that macro `name` writes; `next` is the token after it (null
    // inside another macro); `budget` bounds the names taken from one
    // expansion, and is below 0 when it cut the expansion short. Returns the
    // file of the definition taken (this file when none is).
    std::size_t expandUses(std::string_view name, const Tokenizer::Token* next, int depth, int& budget);
    void openFrame(const Pending& opened);
    void closeFrame();
    void endStatement();

    // Resolves parts[0, count) and records its dependencies; returns the
    // qualified name found (empty when none).
    std::string resolve(const Chain& given, std::size_t count, bool excludeOwn = false);
    // The same without the rule for a leading macro qualifier.
    std::string resolveWritten(const Chain& use, std::size_t count, bool excludeOwn);
    void scopesOf(std::vector<std::string>& scopes) const;
    const UnitOrder& context();
    void record(std::size_t definer, std::size_t type);
    Statement& statement() { return frames.back().statement; }

    const TypeIndex& index;
    const std::size_t file;
    const IncludeSight& visible;
    std::function<UnitOrder()> makeContext;
    UnitOrder contextOrder; // made by context() on first use
    bool contextMade = false;
    const TypeExtraction::NamespaceMacros* macros;
    const MacroUses* macroUses;

    TreeMacros treeMacros;
    std::string_view text; // the file being scanned
    std::vector<Frame> frames; // the global scope, then one per frame of the walker
    std::vector<Pending> pending;
    // Scopes closed that a conditional's #else or #endif may put back: those
    // open when the conditional's latest #if, #elif or #else was read.
    std::unordered_map<std::uint32_t, Frame> parked;
    std::vector<std::uint32_t> snapshots; // per open conditional: the highest serial then
    std::uint32_t lastSerial = 0; // the highest serial opened so far
    std::vector<TemplateShadow> shadows;
    Chain chain;
    bool inChain = false;
    bool expectPart = false;
    // The significant token before the current one, or before the current
    // chain (a whole chain counts as one identifier).
    Tokenizer::Token previous;
    std::string_view previousText;
    int skipParens = 0;     // inside __attribute__((...)) and the like
    bool skipNextParens = false;
    int skipBrackets = 0;   // inside [[...]]
    std::vector<Use> found;
    std::uint32_t useLine = 0;   // the line of the name being resolved
    std::uint32_t macroLine = 0; // while a macro's uses are taken: the invocation's line
    std::vector<TypeExtraction::ExpansionCut> cutMacros;
    std::unordered_set<std::string> declared; // qualified names this file declares without defining
    // Uses that this file's own definition explains unless that definition
    // is a specialisation (known only by the end): the template's files.
    struct TemplateUses {
        std::vector<std::size_t> files;
        std::vector<std::uint32_t> lines;
    };
    std::unordered_map<std::size_t, TemplateUses> ownOrTemplate; // by qualified-name id
    std::unordered_set<std::size_t> specialised; // ids of the templates this file specialises
    Sight sight; // what this file sees, for the lookup
    NameLookup lookup;
    // What the lookup said about each name since the context last changed
    // (the frames, their aliases and using-directives, the names declared).
    std::uint64_t contextVersion = 0;
    std::uint64_t memoVersion = 0;
    std::unordered_map<std::string, LookupChoice> memo;
};

} // namespace Dependencies
