#pragma once
// Namespace macros: object-like macros whose replacement opens or closes
// namespaces ("namespace lib { inline namespace v9 {", "}}", "extern "C++" {"),
// possibly through other macros ("#define BEGIN_BOTH BEGIN_A BEGIN_B").
//
// readNamespaceMacro() reads one #define. NamespaceMacros gathers the
// definitions of a whole tree, then resolve() expands macros used inside
// replacements and settles names defined more than once: when one of the
// definitions is empty (the usual #if/#else pair of a configuration option)
// the macro counts as empty, since the namespace variant is typically the
// non-default one; among several non-empty ones the first added wins. After
// resolve(), find() is safe to call from many threads at once.
//
// Expansion follows the preprocessor's rule that a macro is not expanded
// again inside its own expansion, and is bounded so that hostile macros stay
// cheap: one macro's expansion produces at most maxExpansionTokens tokens
// (each namespace opened or closed and each macro name met counts one) and
// nests macros at most maxNesting deep. Each macro is expanded once; a
// macro whose expansion reaches a limit is cut there and reported in cuts().
//
// addAll() and resolve() may split their work into tasks (by macro name,
// and by names to expand); the result is the same for any number of tasks.

#include "Scopes/ScopeKind.h"
#include "Tokenizer/Directive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace TypeExtraction {

using Scopes::ScopeKind;

struct MacroStep {
    enum class Kind : std::uint8_t { Open, Close, Use };
    Kind kind = Kind::Open;
    ScopeKind scope = ScopeKind::Namespace; // for Open
    std::string name;                      // namespace name ("a::b") for Open, macro name for Use
    bool operator==(const MacroStep& o) const { return kind == o.kind && scope == o.scope && name == o.name; }
};

struct MacroDefinition {
    std::string name;
    std::vector<MacroStep> steps; // empty: the macro expands to nothing that matters to scopes
};

// The macro a #define directive defines, when it is object-like and its
// replacement is empty, or only opens and closes namespaces (attributes and
// other macro names allowed). Anything else gives nullopt.
std::optional<MacroDefinition> readNamespaceMacro(std::string_view source, const Tokenizer::Directive& directive);

// A macro whose expansion was cut at a limit, and the file of its definition.
struct ExpansionCut {
    enum class Limit : std::uint8_t { Tokens, Nesting };
    std::string file;
    std::string macro;
    Limit limit = Limit::Tokens;
    std::size_t bound = 0; // the limit's value: tokens, or levels of nesting
    bool operator==(const ExpansionCut& o) const
    {
        return file == o.file && macro == o.macro && limit == o.limit && bound == o.bound;
    }
    bool operator<(const ExpansionCut& o) const
    {
        return std::tie(file, macro, limit, bound) < std::tie(o.file, o.macro, o.limit, o.bound);
    }
};

// The warning for a cut, as the program writes it on standard error.
std::string describeCut(const ExpansionCut& cut);

class NamespaceMacros {
public:
    static constexpr std::size_t maxExpansionTokens = 4096;
    static constexpr int maxNesting = 16;

    // Runs task(0) .. task(count - 1), in any order and on any threads, and
    // returns when all have ended.
    using RunTasks = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;
    static void runHere(std::size_t count, const std::function<void(std::size_t)>& task);

    // `file`: where the definition is, named when its expansion is cut.
    void add(const MacroDefinition& definition, const std::string& file = {});
    // What add() of each definition in turn gives, on a table that holds
    // none yet, in up to `parts` tasks (split by name) given to `run`.
    struct Added {
        const MacroDefinition* definition;
        const std::string* file;
    };
    void addAll(const std::vector<Added>& inOrder, std::size_t parts = 1, const RunTasks& run = runHere);
    // Expands the names in up to `parts` tasks given to `run`.
    void resolve(std::size_t parts = 1, const RunTasks& run = runHere);
    // The macros cut by the last resolve(), sorted by file, then name.
    const std::vector<ExpansionCut>& cuts() const { return cutList; }

    // The Open and Close steps a macro stands for; nullptr when it opens and
    // closes nothing.
    const std::vector<MacroStep>* find(std::string_view name) const;
    bool empty() const { return resolved.empty(); }
    // Every resolved macro that opens or closes something.
    const std::unordered_map<std::string, std::vector<MacroStep>>& all() const { return resolved; }

private:
    struct Expansion;
    struct Settled;
    using SettledMap = std::unordered_map<std::string_view, Settled>;
    std::vector<MacroStep> settle(const std::string& name, int depth, Expansion& expansion, SettledMap& settled) const;

    std::unordered_map<std::string, std::vector<std::vector<MacroStep>>> definitions;
    std::unordered_map<std::string, std::string> fileOf;
    std::vector<ExpansionCut> cutList;
    std::unordered_map<std::string, std::vector<MacroStep>> resolved;
    std::unordered_map<std::string_view, const std::vector<MacroStep>*> byView;
};

} // namespace TypeExtraction
