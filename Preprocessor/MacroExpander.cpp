#include "Preprocessor/MacroExpander.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

namespace Preprocessor {

using Tokenizer::TokenKind;

// Lives for one expand() call and is passed by reference through the nested scans. Once `stopped`
// is set nothing clears it, and the remaining tokens are only copied out.
struct MacroExpander::Budget {
    std::size_t produced = 0;
    std::size_t rescanned = 0; // tokens read again after invocations that could not be expanded
    bool stopped = false;
    std::string top; // the outermost macro being expanded, for warnings
};

// `raw` is the argument as written, for operands of "#" and "##". `expanded` is filled on first
// use, and `ready` tells an argument that expanded to nothing from one not expanded yet.
struct MacroExpander::Argument {
    std::vector<PPToken> raw;
    std::vector<PPToken> expanded;
    bool ready = false;
};

namespace {

// The index of the ")" that closes the "(" at body[open], before `end`; 0
// when none does.
std::size_t matchingParen(const std::vector<PPToken>& body, std::size_t open, std::size_t end)
{
    int nesting = 0;
    for (std::size_t k = open; k < end; ++k) {
        if (body[k].spelled("("))
            ++nesting;
        else if (body[k].spelled(")") && --nesting == 0)
            return k;
    }
    return 0;
}

// Hide sets are ordered by address (std::less gives pointers a total order).
using NameOrder = std::less<const std::string*>;

HideSetRef withName(const HideSetRef& set, const std::string* name)
{
    HideSet out;
    const std::size_t n = set ? set->size() : 0;
    out.reserve(n + 1);
    if (set)
        out = *set;
    auto at = std::lower_bound(out.begin(), out.end(), name, NameOrder());
    if (at == out.end() || *at != name)
        out.insert(at, name);
    return HideSetRef::make(std::move(out));
}

HideSetRef intersect(const HideSetRef& a, const HideSetRef& b)
{
    if (!a || !b)
        return nullptr;
    if (a == b)
        return a;
    HideSet out;
    std::set_intersection(a->begin(), a->end(), b->begin(), b->end(), std::back_inserter(out), NameOrder());
    return HideSetRef::make(std::move(out));
}

HideSetRef unite(const HideSetRef& a, const HideSetRef& b)
{
    if (!a || a->empty())
        return b;
    if (!b || b->empty() || a == b)
        return a;
    HideSet out;
    out.reserve(a->size() + b->size());
    std::set_union(a->begin(), a->end(), b->begin(), b->end(), std::back_inserter(out), NameOrder());
    return HideSetRef::make(std::move(out));
}

// An empty operand leaves an End token in a substitution result, so that a neighbouring "##" still
// finds something to paste with. substitute drops these tokens before it returns.
bool isPlacemarker(const PPToken& t) { return t.kind == TokenKind::End; }

PPToken placemarker()
{
    PPToken t;
    t.kind = TokenKind::End;
    return t;
}

// Escapes quotes and backslashes so that the text reads back unchanged as a literal: a\b becomes
// "a\\b".
std::string quoted(std::string_view text)
{
    std::string s = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            s += '\\';
        s += c;
    }
    s += '"';
    return s;
}

PPToken stringize(const std::vector<PPToken>& tokens, std::uint32_t line)
{
    PPToken out;
    out.kind = TokenKind::String;
    out.line = line;
    out.text = "\"";
    bool first = true;
    for (const PPToken& t : tokens) {
        if (isPlacemarker(t))
            continue;
        // Space before the first spelled token is dropped, and spaceBefore is a flag, so a longer
        // run of whitespace between two tokens becomes one space.
        if (!first && t.spaceBefore)
            out.text += ' ';
        first = false;
        // Only literals are escaped: the token "a" is written \"a\" inside the result, while other
        // tokens keep their spelling as it is.
        if (t.kind == TokenKind::String || t.kind == TokenKind::Character) {
            for (char c : t.text) {
                if (c == '"' || c == '\\')
                    out.text += '\\';
                out.text += c;
            }
        } else {
            out.text += t.text;
        }
    }
    out.text += '"';
    return out;
}

} // namespace

MacroExpander::MacroExpander(const MacroTable& macros, ExpansionLimits limits_) : table(macros), limits(limits_) {}

// Token lists live for one invocation each (its arguments, its
// substitution, a rescan's input): their storage is kept for the next
// ones instead of being freed, as long as it is not large.
std::vector<PPToken> MacroExpander::spareList(std::size_t capacity)
{
    std::vector<PPToken> list;
    if (!spareLists.empty()) {
        list = std::move(spareLists.back());
        spareLists.pop_back();
    }
    list.reserve(capacity);
    return list;
}

void MacroExpander::keepList(std::vector<PPToken>&& list)
{
    constexpr std::size_t maxKept = 64;
    constexpr std::size_t maxCapacity = 256;
    if (list.capacity() == 0 || list.capacity() > maxCapacity || spareLists.size() >= maxKept)
        return;
    list.clear();
    spareLists.push_back(std::move(list));
}

void MacroExpander::setLocation(std::string file_, std::uint32_t line_)
{
    file = std::move(file_);
    line = line_;
}

std::vector<PreprocessorWarning> MacroExpander::takeWarnings()
{
    // The swap leaves the list empty for later calls; limitHit() keeps its value.
    std::vector<PreprocessorWarning> out;
    out.swap(warningList);
    return out;
}

// Most invocations are met outside any expansion: their hide set is the
// macro's name alone, made once per macro. A definition's address may be
// reused by a later one: the set then names the later one, which is the
// definition of that address from then on.
HideSetRef MacroExpander::hideSetWith(const HideSetRef& set, const MacroDefinition& macro)
{
    if (set && !set->empty())
        return withName(set, &macro.name);
    HideSetRef& alone = nameAlone[&macro];
    if (!alone)
        alone = withName(nullptr, &macro.name);
    return alone;
}

void MacroExpander::warn(const std::string& macro, std::uint32_t at, const std::string& message)
{
    // The callers warn only when a limit is reached, so recording a warning is also what makes
    // limitHit() true.
    hitLimit = true;
    warningList.push_back(PreprocessorWarning{file, at, macro, message});
}

std::vector<PPToken> MacroExpander::expand(std::vector<PPToken> tokens, TokenSource* more)
{
    // The flag and the budget start afresh with each call, while warnings and the __COUNTER__
    // value carry over from one call to the next.
    hitLimit = false;
    Budget budget;
    return expandList(std::move(tokens), more, budget, 0);
}

bool MacroExpander::builtin(PPToken& token)
{
    const std::string& name = token.text;
    // A cheap way out for ordinary words: the shortest names tested below, such as __LINE__, have
    // 8 characters.
    if (name.size() < 8 || name[0] != '_' || name[1] != '_')
        return false;
    enum { None, Line, File, Counter, Date, Time } which = None;
    if (name == "__LINE__")
        which = Line;
    else if (name == "__FILE__")
        which = File;
    else if (name == "__COUNTER__")
        which = Counter;
    else if (name == "__DATE__")
        which = Date;
    else if (name == "__TIME__")
        which = Time;
    if (which == None)
        return false;
    // A user's own #define or #undef of the name wins over the builtin.
    if (const MacroView v = table.entry(name)) {
        if (v.state() == MacroState::Undefined || v.state() == MacroState::Unknown)
            return false;
        const MacroDefinition* d = v.definition();
        if (d && (d->line != 0 || d->file))
            return false;
    }
    // A token without a line of its own falls back to the line given to setLocation().
    const std::uint32_t at = token.line ? token.line : line;
    switch (which) {
    case Line:
        token.kind = TokenKind::Number;
        token.text = std::to_string(at);
        break;
    case File:
        token.kind = TokenKind::String;
        token.text = quoted(file);
        break;
    case Counter:
        token.kind = TokenKind::Number;
        // The first use gives 0, the next 1, also across separate expand() calls.
        token.text = std::to_string(counter++);
        break;
    case Date:
        token.kind = TokenKind::String;
        token.text = "\"Jan  1 2000\"";
        break;
    case Time:
        token.kind = TokenKind::String;
        token.text = "\"00:00:00\"";
        break;
    case None:
        break;
    }
    token.code = 0;
    token.noExpand = true;
    return true;
}

std::vector<PPToken> MacroExpander::expandList(std::vector<PPToken> tokens, TokenSource* more, Budget& budget,
                                               std::size_t depth)
{
    // The tokens to come, last first, in the list's own storage.
    std::vector<PPToken> pending = std::move(tokens);
    std::reverse(pending.begin(), pending.end());
    std::vector<PPToken> out = spareList(pending.size());
    bool spaceCarry = false; // an empty expansion had space before it

    while (!pending.empty()) {
        PPToken tok = std::move(pending.back());
        pending.pop_back();
        if (spaceCarry) {
            tok.spaceBefore = true;
            spaceCarry = false;
        }
        if (budget.stopped || !tok.isWord() || tok.noExpand) {
            if (budget.stopped && tok.isWord())
                tok.noExpand = true;
            out.push_back(std::move(tok));
            continue;
        }
        if (tok.spelled("defined")) {
            // Its operand is a name to test, never to expand.
            out.push_back(std::move(tok));
            const bool paren = !pending.empty() && pending.back().spelled("(");
            if (paren) {
                out.push_back(std::move(pending.back()));
                pending.pop_back();
            }
            if (!pending.empty() && pending.back().isWord()) {
                out.push_back(std::move(pending.back()));
                out.back().noExpand = true;
                pending.pop_back();
            }
            continue;
        }
        if (builtin(tok)) {
            out.push_back(std::move(tok));
            continue;
        }
        const MacroDefinition* def = table.find(tok.text);
        if (!def) {
            out.push_back(std::move(tok));
            continue;
        }
        if (tok.hidden(&def->name)) {
            tok.noExpand = true; // met inside its own expansion: never expanded again
            out.push_back(std::move(tok));
            continue;
        }
        std::vector<Argument> arguments;
        HideSetRef hideSet;
        if (def->functionLike) {
            const PPToken* next = !pending.empty() ? &pending.back() : more ? more->peek() : nullptr;
            if (!next || !next->spelled("(")) {
                out.push_back(std::move(tok));
                continue;
            }
            PPToken closing;
            std::vector<PPToken> consumed;
            if (!collectArguments(pending, more, *def, arguments, closing, consumed)) {
                // Not an invocation that can be expanded: the name stays and
                // what followed it is read again as ordinary tokens.
                // Unterminated invocations one after another would read the
                // rest of the input again each time: that is bounded too.
                budget.rescanned += consumed.size();
                if (budget.rescanned > 4 * limits.maxTokens) {
                    warn(def->name, tok.line,
                         "unterminated macro invocations read more than " + std::to_string(4 * limits.maxTokens) +
                             " tokens: the rest is left unexpanded");
                    budget.stopped = true;
                }
                tok.noExpand = true;
                out.push_back(std::move(tok));
                std::move(consumed.rbegin(), consumed.rend(), std::back_inserter(pending));
                continue;
            }
            hideSet = hideSetWith(intersect(tok.hideSet, closing.hideSet), *def);
        } else {
            hideSet = hideSetWith(tok.hideSet, *def);
        }
        if (depth == 0 && (!tok.hideSet || tok.hideSet->empty()))
            budget.top = def->name;
        if (hideSet->size() > limits.maxDepth || depth > limits.maxDepth) {
            warn(budget.top.empty() ? def->name : budget.top, tok.line,
                 "macro expansion nested deeper than " + std::to_string(limits.maxDepth) + " (at " + def->name +
                     "): the rest is left unexpanded");
            budget.stopped = true;
            tok.noExpand = true;
            out.push_back(std::move(tok));
            continue;
        }
        std::vector<PPToken> result = substitute(*def, arguments, hideSet, budget, depth);
        budget.produced += result.size();
        if (!budget.stopped && budget.produced > limits.maxTokens) {
            warn(budget.top.empty() ? def->name : budget.top, tok.line,
                 "macro expansion produced more than " + std::to_string(limits.maxTokens) + " tokens (at " +
                     def->name + "): the rest is left unexpanded");
            budget.stopped = true;
        }
        for (PPToken& r : result)
            r.line = tok.line;
        if (!result.empty())
            result.front().spaceBefore = tok.spaceBefore;
        else
            spaceCarry = tok.spaceBefore;
        std::move(result.rbegin(), result.rend(), std::back_inserter(pending));
        keepList(std::move(result));
        for (Argument& a : arguments) {
            keepList(std::move(a.raw));
            keepList(std::move(a.expanded));
        }
    }
    keepList(std::move(pending));
    return out;
}

bool MacroExpander::collectArguments(std::vector<PPToken>& pending, TokenSource* more, const MacroDefinition& macro,
                                     std::vector<Argument>& arguments, PPToken& closing, std::vector<PPToken>& consumed)
{
    auto take = [&](PPToken& into) {
        if (!pending.empty()) {
            into = std::move(pending.back());
            pending.pop_back();
            return true;
        }
        const PPToken* next = more ? more->peek() : nullptr;
        if (!next)
            return false;
        into = *next;
        more->take();
        return true;
    };
    if (argumentsPending(pending, macro, arguments, closing))
        return true;
    // The tokens taken are kept once, in the arguments; what was consumed
    // is put together from them only when the invocation cannot be expanded.
    PPToken open;
    std::vector<PPToken> commas; // those between arguments
    bool closed = false;
    const auto giveBack = [&] {
        consumed.push_back(std::move(open));
        for (std::size_t a = 0; a <= commas.size() && a < arguments.size(); ++a) {
            if (a > 0)
                consumed.push_back(std::move(commas[a - 1]));
            for (PPToken& t : arguments[a].raw)
                consumed.push_back(std::move(t));
        }
        if (closed)
            consumed.push_back(closing);
        return false;
    };
    if (!take(open))
        return false;
    const std::size_t named = macro.parameters.size();
    arguments.reserve(named + 1);
    arguments.emplace_back();
    int nesting = 0;
    PPToken t;
    for (;;) {
        if (!take(t))
            return giveBack(); // unterminated: everything read is given back
        if (t.spelled("(")) {
            ++nesting;
        } else if (t.spelled(")")) {
            if (nesting == 0) {
                closing = std::move(t);
                closed = true;
                break;
            }
            --nesting;
        } else if (t.spelled(",") && nesting == 0 && !(macro.variadic && arguments.size() == named)) {
            commas.push_back(std::move(t));
            arguments.emplace_back();
            continue;
        }
        std::vector<PPToken>& raw = arguments.back().raw;
        if (raw.capacity() == 0)
            raw.reserve(8); // most arguments are a few tokens: one allocation
        raw.push_back(std::move(t));
    }
    if (named == 0)
        return arguments.size() == 1 && arguments[0].raw.empty() ? true : giveBack();
    if (macro.variadic && arguments.size() == named - 1)
        arguments.emplace_back(); // the variable arguments left out
    return arguments.size() == named ? true : giveBack();
}

// Most invocations (all of those inside an expansion) are whole in
// `pending`, which holds the tokens to come last first: their arguments are
// found by one scan and moved out as ranges, each into a vector of its size.
// False, with nothing taken, when the invocation does not close there or its
// arguments do not fit the macro: collectArguments() then reads it token by
// token.
bool MacroExpander::argumentsPending(std::vector<PPToken>& pending, const MacroDefinition& macro,
                                     std::vector<Argument>& arguments, PPToken& closing)
{
    const std::size_t named = macro.parameters.size();
    if (pending.empty())
        return false; // the "(" is still in the TokenSource
    boundsScratch.clear();
    // pending.back() is the "(": the arguments run down from the one below it.
    std::size_t k = pending.size() - 1;
    std::size_t close = 0;
    bool closed = false;
    int nesting = 0;
    boundsScratch.push_back(k); // each argument's first token is below its bound
    while (k > 0) {
        --k;
        const PPToken& t = pending[k];
        if (t.spelled("(")) {
            ++nesting;
        } else if (t.spelled(")")) {
            if (nesting == 0) {
                close = k;
                closed = true;
                break;
            }
            --nesting;
        } else if (t.spelled(",") && nesting == 0 && !(macro.variadic && boundsScratch.size() == named)) {
            boundsScratch.push_back(k);
        }
    }
    if (!closed)
        return false;
    boundsScratch.push_back(close);
    const std::size_t bounds = boundsScratch.size() - 1; // the number of arguments
    const auto argumentSize = [&](std::size_t a) { return boundsScratch[a] - boundsScratch[a + 1] - 1; };
    if (named == 0) {
        if (bounds != 1 || argumentSize(0) != 0)
            return false;
    } else if (!(bounds == named || (macro.variadic && bounds == named - 1))) {
        return false;
    }
    arguments.reserve(named + 1);
    for (std::size_t a = 0; a < bounds; ++a) {
        arguments.emplace_back();
        std::vector<PPToken>& raw = arguments.back().raw;
        raw = spareList(argumentSize(a));
        for (std::size_t j = boundsScratch[a]; j-- > boundsScratch[a + 1] + 1;)
            raw.push_back(std::move(pending[j]));
    }
    if (named > 0 && macro.variadic && bounds == named - 1)
        arguments.emplace_back(); // the variable arguments left out
    closing = std::move(pending[close]);
    pending.resize(close);
    return true;
}

std::vector<PPToken> MacroExpander::substitute(const MacroDefinition& macro, std::vector<Argument>& arguments,
                                               const HideSetRef& hideSet, Budget& budget,
                                               std::size_t depth)
{
    ++substituted;
    // The parameters (of the first 64) whose tokens the body uses as
    // written, next to a "#" or "##": the others' tokens are needed only
    // expanded, and are moved into their expansion instead of copied.
    std::uint64_t rawUse = 0;
    if (macro.functionLike) {
        const std::vector<PPToken>& body = macro.replacement;
        const auto mark = [&](std::size_t k) {
            if (k >= body.size() || !body[k].isWord())
                return;
            const int p = macro.parameterIndex(body[k].text);
            if (p >= 0 && p < 64)
                rawUse |= std::uint64_t(1) << p;
        };
        for (std::size_t k = 0; k < body.size(); ++k) {
            if (body[k].spelled("##")) {
                mark(k + 1);
                if (k > 0)
                    mark(k - 1);
            } else if (body[k].spelled("#")) {
                mark(k + 1);
            }
        }
    }
    auto expanded = [&](std::size_t index) -> const std::vector<PPToken>& {
        Argument& a = arguments[index];
        if (!a.ready) {
            a.ready = true;
            if (depth + 1 > limits.maxDepth) {
                if (!budget.stopped)
                    warn(budget.top.empty() ? macro.name : budget.top, a.raw.empty() ? line : a.raw.front().line,
                         "macro arguments nested deeper than " + std::to_string(limits.maxDepth) + " (at " +
                             macro.name + "): the rest is left unexpanded");
                budget.stopped = true;
                a.expanded = a.raw;
            } else if (std::none_of(a.raw.begin(), a.raw.end(), [](const PPToken& t) { return t.isWord(); })) {
                // No name to expand (a number, say): the expansion is the
                // tokens themselves.
                if (index < 64 && (rawUse >> index & 1) == 0) {
                    a.expanded = std::move(a.raw);
                    a.raw.clear();
                } else {
                    a.expanded = a.raw;
                }
            } else if (index < 64 && (rawUse >> index & 1) == 0) {
                a.expanded = expandList(std::move(a.raw), nullptr, budget, depth + 1);
                a.raw.clear();
            } else {
                a.expanded = expandList(a.raw, nullptr, budget, depth + 1);
            }
        }
        return a.expanded;
    };
    std::size_t argumentTokens = 0;
    for (const Argument& a : arguments)
        argumentTokens += a.raw.size();
    const bool functionLike = macro.functionLike;
    const int variadicIndex = macro.variadic ? int(macro.parameters.size()) - 1 : -1;
    auto parameterOf = [&](const PPToken& t) { return functionLike && t.isWord() ? macro.parameterIndex(t.text) : -1; };
    auto variadicPresent = [&]() {
        if (variadicIndex < 0)
            return false;
        for (const PPToken& t : expanded(std::size_t(variadicIndex)))
            if (!isPlacemarker(t))
                return true;
        return false;
    };

    // Substitutes body[begin, end): called for the whole replacement list and
    // for the content of __VA_OPT__.
    // A generic lambda that is given itself: a std::function would be
    // allocated on every substitution.
    const auto run = [&](const auto& self, std::size_t begin, std::size_t end) -> std::vector<PPToken> {
        const std::vector<PPToken>& body = macro.replacement;
        // Room for the list and each argument once: most bodies use each
        // parameter once, so the result seldom moves while it grows.
        std::vector<PPToken> result = spareList(end - begin + argumentTokens);
        bool pasteNext = false;
        // Appends seq[0, count) (a placemarker when empty), the first token
        // with `spaceBefore`, pasted onto the last one when a "##" came
        // between them. Tokens given through a pointer to const are copied,
        // others moved.
        auto emitRange = [&](auto* seq, std::size_t count, bool spaceBefore) {
            constexpr bool take = !std::is_const<std::remove_pointer_t<decltype(seq)>>::value;
            PPToken marker = placemarker();
            if (count == 0) {
                seq = &marker;
                count = 1;
            }
            std::size_t from = 0;
            bool firstSpace = spaceBefore;
            if (pasteNext && !result.empty()) {
                pasteNext = false;
                PPToken& left = result.back();
                const PPToken& right = seq[0];
                from = 1;
                if (isPlacemarker(left)) {
                    const bool space = left.spaceBefore;
                    left = right;
                    left.spaceBefore = space;
                } else if (!isPlacemarker(right)) {
                    PPToken pasted;
                    pasted.line = left.line;
                    pasted.spaceBefore = left.spaceBefore;
                    if (lexOneToken(left.text + right.text, pasted)) {
                        left = std::move(pasted);
                    } else {
                        firstSpace = false; // an invalid paste: the two tokens stay
                        from = 0;
                    }
                }
            }
            pasteNext = false;
            for (std::size_t k = from; k < count; ++k) {
                if constexpr (take)
                    result.push_back(std::move(seq[k]));
                else
                    result.push_back(seq[k]);
                if (k == 0)
                    result.back().spaceBefore = firstSpace;
            }
        };
        for (std::size_t i = begin; i < end; ++i) {
            const PPToken& t = body[i];
            if (t.spelled("##") && i > begin && i + 1 < end) {
                // ", ## __VA_ARGS__": the comma goes when the variable
                // arguments are empty, and nothing is pasted otherwise.
                if (variadicIndex >= 0 && !result.empty() && result.back().spelled(",") &&
                    parameterOf(body[i + 1]) == variadicIndex) {
                    const std::vector<PPToken>& raw = arguments[std::size_t(variadicIndex)].raw;
                    if (raw.empty())
                        result.pop_back();
                    else
                        emitRange(raw.data(), raw.size(), body[i + 1].spaceBefore);
                    ++i;
                    continue;
                }
                pasteNext = true;
                continue;
            }
            const bool beforePaste = i + 1 < end && body[i + 1].spelled("##");
            if (functionLike && t.spelled("#") && i + 1 < end) {
                const int p = parameterOf(body[i + 1]);
                if (p >= 0) {
                    PPToken string = stringize(arguments[std::size_t(p)].raw, t.line);
                    emitRange(&string, 1, t.spaceBefore);
                    ++i;
                    continue;
                }
                if (variadicIndex >= 0 && body[i + 1].spelled("__VA_OPT__")) {
                    const std::size_t close = matchingParen(body, i + 2, end);
                    std::vector<PPToken> content;
                    if (close > 0) {
                        if (variadicPresent())
                            content = self(self, i + 3, close);
                        PPToken string = stringize(content, t.line);
                        emitRange(&string, 1, t.spaceBefore);
                        i = close;
                        continue;
                    }
                }
            }
            const int p = parameterOf(t);
            if (p >= 0) {
                Argument& a = arguments[std::size_t(p)];
                if (pasteNext || beforePaste) {
                    emitRange(std::as_const(a.raw).data(), a.raw.size(), t.spaceBefore);
                } else {
                    const std::vector<PPToken>& e = expanded(std::size_t(p));
                    emitRange(e.data(), e.size(), t.spaceBefore);
                }
                continue;
            }
            if (variadicIndex >= 0 && t.spelled("__VA_OPT__") && i + 1 < end && body[i + 1].spelled("(")) {
                const std::size_t close = matchingParen(body, i + 1, end);
                if (close > 0) {
                    std::vector<PPToken> content;
                    if (variadicPresent())
                        content = self(self, i + 2, close);
                    emitRange(content.data(), content.size(), t.spaceBefore);
                    i = close;
                    continue;
                }
            }
            emitRange(&t, 1, t.spaceBefore);
        }
        return result;
    };
    std::vector<PPToken> result = run(run, 0, macro.replacement.size());

    // Each distinct hide set of the tokens (few: those of the arguments)
    // united once; the pairs keep the token's own set alive, so that its
    // address is not reused while they are looked up.
    // (A member, reused: no substitution starts while it is in use.)
    std::vector<std::pair<HideSetRef, HideSetRef>>& united = unitedScratch;
    united.clear();
    // Placemarkers are dropped in place.
    std::size_t kept = 0;
    for (PPToken& t : result) {
        if (isPlacemarker(t))
            continue;
        if (!t.hideSet) {
            t.hideSet = hideSet;
        } else {
            auto it = std::find_if(united.begin(), united.end(),
                                   [&](const auto& u) { return u.first.get() == t.hideSet.get(); });
            if (it == united.end()) {
                united.emplace_back(t.hideSet, unite(t.hideSet, hideSet));
                it = united.end() - 1;
            }
            t.hideSet = it->second;
        }
        if (&result[kept] != &t)
            result[kept] = std::move(t);
        ++kept;
    }
    result.erase(result.begin() + std::ptrdiff_t(kept), result.end());
    united.clear();
    return result;
}

} // namespace Preprocessor
