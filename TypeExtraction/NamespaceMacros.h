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

#include "TypeExtraction/Scope.h"
#include "Tokenizer/Directive.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace TypeExtraction {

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

class NamespaceMacros {
public:
    void add(const MacroDefinition& definition);
    void resolve();

    // The Open and Close steps a macro stands for; nullptr when it opens and
    // closes nothing.
    const std::vector<MacroStep>* find(std::string_view name) const;
    bool empty() const { return resolved.empty(); }
    // Every resolved macro that opens or closes something.
    const std::unordered_map<std::string, std::vector<MacroStep>>& all() const { return resolved; }

private:
    void expand(const std::string& name, int depth, std::vector<MacroStep>& out) const;
    std::vector<MacroStep> settle(const std::string& name, int depth) const;

    std::unordered_map<std::string, std::vector<std::vector<MacroStep>>> definitions;
    std::unordered_map<std::string, std::vector<MacroStep>> resolved;
    std::unordered_map<std::string_view, const std::vector<MacroStep>*> byView;
};

} // namespace TypeExtraction
