#pragma once
// MacroExpander: macro expansion of a token list, as the standard describes
// it.
//
// Object-like macros, and function-like ones when '(' follows their name
// (newlines and whitespace between them do not matter). Arguments are
// collected with nested parentheses and fully expanded before they are
// substituted, except where they are operands of '#' or '##'. '#' makes a
// string literal ('"' and '\' escaped inside string and character literals,
// whitespace folded to one space); '##' pastes two tokens and re-lexes the
// text as one token (an invalid paste gives the two tokens). __VA_ARGS__,
// __VA_OPT__(...) and the comma elision of ", ## __VA_ARGS__" when the
// variable arguments are empty. The result is rescanned with the rest of the
// input, so a function-like name at the end of an expansion takes its
// arguments from what follows, possibly from the TokenSource. A name is never
// expanded inside its own expansion (hide sets); a name met so stays
// unexpanded for good. __LINE__, __FILE__, __COUNTER__, __DATE__ and __TIME__
// give the current line, the file name as a string, a counter that grows per
// use, a fixed date and time. A macro in the Unknown state is not expanded:
// its name stays as a word. The operand of "defined" (with or without
// parentheses) is never expanded, so that conditions can be expanded here
// first.
//
// Limits: one call of expand() produces at most `maxTokens` tokens by
// substitution, nests at most `maxDepth` expansions (hide sets that large,
// or arguments within arguments that deep), and reads again at most
// 4 x `maxTokens` tokens after invocations that could not be expanded (an
// unterminated argument list, read to the end). When a limit is hit, expansion
// stops: the tokens produced so far are given back followed by the rest of
// the input left unexpanded (and never expanded later), and a warning names
// the macro being expanded and the line. Cost is therefore bounded by the
// limits times the longest replacement list, whatever the macros.
//
// Not thread-safe: one expander per thread; the MacroTable must outlive it
// and not change during a call.

#include "Preprocessor/MacroTable.h"
#include "Preprocessor/PPToken.h"
#include "Preprocessor/Warning.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Preprocessor {

struct ExpansionLimits {
    std::size_t maxTokens = 65536;
    std::size_t maxDepth = 200;
};

// More input after the token list given to expand(): asked only while
// arguments are collected or to see whether '(' follows a function-like name
// at the end of the list. peek() returns the next token without taking it, or
// null at the end of what may be read (the end of the text, a directive).
class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual const PPToken* peek() = 0;
    virtual void take() = 0;
};

class MacroExpander {
public:
    explicit MacroExpander(const MacroTable& macros, ExpansionLimits limits = {});

    // Where the expanded tokens are: the values of __FILE__ and __LINE__
    // (__LINE__ takes the line of the token it replaces when that is not 0).
    void setLocation(std::string file, std::uint32_t line);

    // `tokens` with every macro invocation in them expanded.
    std::vector<PPToken> expand(std::vector<PPToken> tokens, TokenSource* more = nullptr);

    // Whether the last expand() call hit a limit.
    bool limitHit() const { return hitLimit; }
    // The macro invocations replaced so far, over all expand() calls: a
    // measure of the work expansion has cost.
    std::uint64_t substitutions() const { return substituted; }
    const std::vector<PreprocessorWarning>& warnings() const { return warningList; }
    std::vector<PreprocessorWarning> takeWarnings();

private:
    struct Budget;
    struct Argument;
    std::vector<PPToken> expandList(std::vector<PPToken> tokens, TokenSource* more, Budget& budget, std::size_t depth);
    bool collectArguments(std::vector<PPToken>& pending, TokenSource* more, const MacroDefinition& macro,
                          std::vector<Argument>& arguments, PPToken& closing, std::vector<PPToken>& consumed);
    std::vector<PPToken> spareList(std::size_t capacity);
    void keepList(std::vector<PPToken>&& list);
    bool argumentsPending(std::vector<PPToken>& pending, const MacroDefinition& macro,
                          std::vector<Argument>& arguments, PPToken& closing);
    std::vector<PPToken> substitute(const MacroDefinition& macro, std::vector<Argument>& arguments,
                                    const HideSetRef& hideSet, Budget& budget, std::size_t depth);
    HideSetRef hideSetWith(const HideSetRef& set, const MacroDefinition& macro);
    bool builtin(PPToken& token);
    void warn(const std::string& macro, std::uint32_t line, const std::string& message);

    const MacroTable& table;
    ExpansionLimits limits;
    std::string file;
    std::uint32_t line = 0;
    unsigned counter = 0;
    bool hitLimit = false;
    std::uint64_t substituted = 0;
    std::vector<PreprocessorWarning> warningList;
    // Each macro's hide set of its name alone, by its definition.
    std::unordered_map<const MacroDefinition*, HideSetRef> nameAlone;
    // Where argumentsPending() found the arguments' ends.
    std::vector<std::size_t> boundsScratch;
    // Emptied token lists whose storage is reused (spareList, keepList).
    std::vector<std::vector<PPToken>> spareLists;
    // The hide sets substitute() has united, with the sets they came from.
    std::vector<std::pair<HideSetRef, HideSetRef>> unitedScratch;
};

} // namespace Preprocessor
