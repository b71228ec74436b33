#pragma once
// FileTypes: what the analysis of one file's text yields for the merge.
//
// The definitions' qualified names are final only once the namespace macros
// of the whole tree are known; the merge (TypeTable) resolves them by
// replaying `events` (the file's scope changes, words that may be namespace
// macros, conditional directives and definitions, in text order) with the
// tree's `macros`. The include directives, and the names that #defines
// write, are kept for the dependency pass.

#include "TypeExtraction/NamespaceMacros.h"
#include "Scopes/ScopeKind.h"
#include "TypeExtraction/TypeDefinition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TypeExtraction {

struct IncludeDirective {
    std::string name;    // as spelled between the quotes or angle brackets
    bool angled = false; // <...> rather than "..."
    std::uint32_t line = 0; // 1-based line of the directive's '#'
};

// A #define whose replacement writes names (MacroWords): the dependency pass
// takes those that name types as uses where the macro is used. A definition
// that writes none is kept when the file also defines the name otherwise
// (the alternatives of a conditional).
struct MacroText {
    std::string name;
    bool functionLike = false;
    std::string words; // the names written, separated by blanks: "ns::T U ::V"
};

struct ScopeEvent {
    // Include: an #include directive; the included text lies in the scope
    // open there.
    enum class Kind : std::uint8_t { Open, Close, MacroWord, Definition, If, Else, Endif, Include };
    Kind kind = Kind::Open;
    ScopeKind scope = ScopeKind::Namespace; // Open: the kind of scope
    bool flag = false;                      // MacroWord: after "inline"; If/Else: the branch is skipped
    std::uint32_t textBegin = 0;            // Open: the scope's name; MacroWord: the word;
    std::uint32_t textLength = 0;           // Definition: the name as written ("Outer::Inner")
    std::uint32_t definition = 0;           // Definition: index into FileTypes::definitions;
                                            // Include: index into FileTypes::includes
};

struct FileTypes {
    std::vector<TypeDefinition> definitions;
    std::vector<IncludeDirective> includes;
    std::vector<ScopeEvent> events;
    std::string eventText; // the names and words that events refer to
    std::vector<MacroDefinition> macros; // #defines that are empty or open/close namespaces
    std::vector<MacroText> defines;       // #defines whose replacement writes names
    // A declaration at namespace or class level starts "WORD(" where WORD
    // is no constructor: a function-like macro that the file's own unit
    // does not define (its live text has every defined one expanded), which
    // the file presumably takes from the file that includes it.
    bool callsUndefinedMacro = false;
    // The file's own unit reaches an #error (one outside every conditional
    // its unit leaves undecided): the compiler rejects the file read alone,
    // so it is meant to be read where another file includes it.
    bool reachesError = false;
    // Set by the caller from the file's unit (Preprocessor::UnitResult): an
    // #if decided false on the value of a macro nothing defined there.
    bool testsUndefinedMacro = false;
};

} // namespace TypeExtraction
