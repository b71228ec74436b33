/*
 * Decides #if conditions from a fixed table of macros and keeps a stack of open conditional chains
 * from the answers. For #if and #elif, directive() has the condition's text lexed into tokens and
 * parsed by Condition, one method per precedence level; #ifdef and #ifndef need only a table
 * lookup. Answers are three-valued, and an unknown one keeps its branch readable without closing
 * the chain to later branches. After each conditional directive the stack is recounted into
 * inactiveDepth, which active() reads, so directives must arrive in source order.
 */
#include "Dependencies/LanguageBranches.h"

#include "Tokenizer/Directive.h"
#include "Tokenizer/Lexer.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace Dependencies {

using Tokenizer::Token;
using Tokenizer::TokenKind;

namespace {

struct KnownMacro {
    const char* name;
    long value; // 0: not defined in C++17
};

// What a C++17 compiler and library define; the C++20 names it leaves undefined.
constexpr KnownMacro knownMacros[] = {
    {"__cplusplus", 201703L},
    {"__cpp_aligned_new", 201606L}, {"__cpp_capture_star_this", 201603L}, {"__cpp_constexpr", 201603L},
    {"__cpp_deduction_guides", 201703L}, {"__cpp_exceptions", 199711L}, {"__cpp_fold_expressions", 201603L},
    {"__cpp_if_constexpr", 201606L}, {"__cpp_inline_variables", 201606L},
    {"__cpp_noexcept_function_type", 201510L}, {"__cpp_nontype_template_args", 201411L},
    {"__cpp_rtti", 199711L}, {"__cpp_sized_deallocation", 201309L}, {"__cpp_structured_bindings", 201606L},
    {"__cpp_template_auto", 201606L}, {"__cpp_variadic_using", 201611L},
    {"__cpp_aggregate_paren_init", 0}, {"__cpp_char8_t", 0}, {"__cpp_concepts", 0}, {"__cpp_consteval", 0},
    {"__cpp_constexpr_dynamic_alloc", 0}, {"__cpp_constinit", 0}, {"__cpp_if_consteval", 0},
    {"__cpp_impl_coroutine", 0}, {"__cpp_impl_destroying_delete", 0}, {"__cpp_impl_three_way_comparison", 0},
    {"__cpp_modules", 0}, {"__cpp_using_enum", 0},
    {"__cpp_lib_atomic_wait", 0}, {"__cpp_lib_barrier", 0}, {"__cpp_lib_bit_cast", 0}, {"__cpp_lib_char8_t", 0},
    {"__cpp_lib_concepts", 0}, {"__cpp_lib_constexpr_memory", 0}, {"__cpp_lib_constexpr_string", 0},
    {"__cpp_lib_coroutine", 0}, {"__cpp_lib_format", 0}, {"__cpp_lib_is_constant_evaluated", 0},
    {"__cpp_lib_jthread", 0}, {"__cpp_lib_latch", 0}, {"__cpp_lib_make_obj_using_allocator", 0},
    {"__cpp_lib_ranges", 0}, {"__cpp_lib_semaphore", 0}, {"__cpp_lib_smart_ptr_for_overwrite", 0},
    {"__cpp_lib_source_location", 0}, {"__cpp_lib_span", 0}, {"__cpp_lib_three_way_comparison", 0},
};

// Null means the table cannot tell, which is different from an entry whose value is 0: that one is
// known to be undefined.
const KnownMacro* known(std::string_view name)
{
    for (const auto& macro : knownMacros)
        if (name == macro.name)
            return &macro;
    return nullptr;
}

// A small recursive-descent evaluator over a condition's tokens; an
// absent value means "unknown".
class Condition {
public:
    // The tokens' spellings are read back out of source, so it must be the same text they were
    // lexed from.
    Condition(std::string_view source, std::vector<Token> tokens) : source(source), tokens(std::move(tokens)) {}

    std::optional<long> evaluate()
    {
        const auto value = disjunction();
        // Leftover tokens mean syntax the grammar lacks, such as arithmetic or a call with
        // arguments. The part already parsed then proves nothing, so the whole condition is
        // unknown.
        if (at < tokens.size())
            return std::nullopt;
        return value;
    }

private:
    // Past the last token this is an empty view, which matches no operator, so callers can test
    // for one without checking the end first.
    std::string_view text() const { return at < tokens.size() ? tokens[at].text(source) : std::string_view(); }
    bool accept(std::string_view spelling)
    {
        if (text() != spelling)
            return false;
        ++at;
        return true;
    }

    // a || b || ...: known when one term is true or all are false.
    std::optional<long> disjunction()
    {
        std::optional<long> value = conjunction();
        bool unknown = !value;
        bool yes = value && *value != 0;
        while (accept("||")) {
            const auto next = conjunction();
            unknown = unknown || !next;
            yes = yes || (next && *next != 0);
        }
        if (yes)
            return 1;
        // No term is known to be true, so an unknown one could still decide the result.
        if (unknown)
            return std::nullopt;
        return value;
    }
    // The mirror of disjunction(): one term known to be 0 settles the result even beside unknown
    // ones. For "FOO && __cplusplus >= 202002L", FOO is unknown but 201703 >= 202002 gives 0, so
    // the result is 0.
    std::optional<long> conjunction()
    {
        std::optional<long> value = comparison();
        bool unknown = !value;
        bool no = value && *value == 0;
        bool more = false;
        while (accept("&&")) {
            more = true;
            const auto next = comparison();
            unknown = unknown || !next;
            no = no || (next && *next == 0);
        }
        if (no)
            return 0;
        if (unknown)
            return std::nullopt;
        return more ? 1 : *value;
    }
    std::optional<long> comparison()
    {
        const auto left = unary();
        const std::string_view op = text();
        // Without a comparison operator nothing more is consumed, and the token is left for the
        // callers to match.
        if (op != "==" && op != "!=" && op != "<" && op != "<=" && op != ">" && op != ">=")
            return left;
        ++at;
        const auto right = unary();
        if (!left || !right)
            return std::nullopt;
        if (op == "==")
            return *left == *right;
        if (op == "!=")
            return *left != *right;
        if (op == "<")
            return *left < *right;
        if (op == "<=")
            return *left <= *right;
        if (op == ">")
            return *left > *right;
        return *left >= *right;
    }
    std::optional<long> unary()
    {
        if (accept("!")) {
            const auto value = unary();
            return value ? std::optional<long>(*value == 0) : std::nullopt;
        }
        if (accept("(")) {
            const auto value = disjunction();
            return accept(")") ? value : std::nullopt;
        }
        if (at >= tokens.size())
            return std::nullopt;
        const Token& token = tokens[at++];
        if (token.kind == TokenKind::Number) {
            const std::string digits(token.text(source));
            char* end = nullptr;
            const long value = std::strtol(digits.c_str(), &end, 10);
            // Only a decimal number with an integer suffix is accepted. "201703L" stops at L and
            // gives 201703, while "0x10" stops at x and is unknown.
            return *end == '\0' || *end == 'L' || *end == 'l' || *end == 'U' || *end == 'u'
                       ? std::optional<long>(value)
                       : std::nullopt;
        }
        if (token.text(source) == "defined") {
            const bool parenthesised = accept("(");
            const KnownMacro* macro = known(text());
            // The name is consumed even when the table lacks it, so that parsing stays in step. In
            // "defined(FOO) || __cplusplus >= 201703L" the first term is unknown, yet the second
            // is still reached and makes the result true.
            ++at;
            if (parenthesised && !accept(")"))
                return std::nullopt;
            return macro ? std::optional<long>(macro->value != 0) : std::nullopt;
        }
        // A listed but undefined macro counts as 0, as the preprocessor treats it, so
        // "__cpp_concepts >= 201907L" is false. A name outside the table is unknown, since the
        // project or the command line may define it.
        if (token.kind == TokenKind::Identifier)
            if (const KnownMacro* macro = known(token.text(source)))
                return macro->value;
        return std::nullopt;
    }

    std::string_view source;
    std::vector<Token> tokens;
    std::size_t at = 0;
};

} // namespace

LanguageBranches::Truth LanguageBranches::evaluate(std::string_view source, std::uint32_t begin, std::uint32_t end,
                                                   std::uint32_t line)
{
    std::vector<Token> tokens;
    Tokenizer::Lexer lexer(source, begin, end, line);
    // The End token is not stored, so running out of tokens is what marks the end for Condition.
    for (Token token = lexer.next(); token.kind != TokenKind::End; token = lexer.next())
        tokens.push_back(token);
    const auto value = Condition(source, std::move(tokens)).evaluate();
    if (!value)
        return Truth::unknown;
    return *value != 0 ? Truth::yes : Truth::no;
}

LanguageBranches::Truth LanguageBranches::evaluateDefined(std::string_view source, const Tokenizer::Directive& d)
{
    Tokenizer::Lexer lexer(source, d.bodyBegin, d.bodyEnd, d.bodyLine);
    const Token name = lexer.next();
    const KnownMacro* macro = name.kind == TokenKind::Identifier ? known(name.text(source)) : nullptr;
    // Exactly one listed name is required; anything after it leaves the answer unknown.
    if (macro == nullptr || lexer.next().kind != TokenKind::End)
        return Truth::unknown;
    return macro->value != 0 ? Truth::yes : Truth::no;
}

void LanguageBranches::directive(const Token& token, std::string_view source)
{
    using Tokenizer::DirectiveKind;
    const Tokenizer::Directive d = Tokenizer::readDirective(source, token);
    // The lexer has skipped what "#if 0" rules out.
    auto truth = [&]() {
        if (token.flags & Tokenizer::SkipsBranch)
            return Truth::no;
        if (d.name == "if" || d.name == "elif")
            return evaluate(source, d.bodyBegin, d.bodyEnd, d.bodyLine);
        if (d.name == "ifdef" || d.name == "ifndef") {
            const Truth defined = evaluateDefined(source, d);
            // Unknown has no opposite, so #ifndef returns it unchanged and only a decided answer
            // is flipped below.
            if (defined == Truth::unknown || d.name == "ifdef")
                return defined;
            return defined == Truth::yes ? Truth::no : Truth::yes;
        }
        return Truth::unknown;
    };
    switch (d.kind) {
    case DirectiveKind::If: {
        // active() still describes the code around this #if, because the count changes only in
        // update() at the end.
        Chain chain{active()};
        const Truth t = truth();
        chain.active = t != Truth::no;
        chain.taken = t == Truth::yes;
        chains.push_back(chain);
        break;
    }
    case DirectiveKind::Elif:
        if (!chains.empty()) {
            Chain& chain = chains.back();
            // Once a branch was surely taken, the condition is not evaluated at all, as its value
            // no longer matters.
            const Truth t = chain.taken ? Truth::no : truth();
            chain.active = t != Truth::no;
            // An unknown branch does not set taken. After "#if __cplusplus >= 202002L" (no) and
            // "#elif FOO" (unknown), the #elif branch is read and so is a following #else.
            chain.taken = chain.taken || t == Truth::yes;
        }
        break;
    case DirectiveKind::Else:
        if (!chains.empty()) {
            Chain& chain = chains.back();
            chain.active = !chain.taken;
            // Any further #elif or #else before the #endif is then not read.
            chain.taken = true;
        }
        break;
    case DirectiveKind::Endif:
        if (!chains.empty())
            chains.pop_back();
        break;
    default:
        // Other directives leave the chains alone, so the count still holds.
        return;
    }
    update();
}

// Recounts from scratch. The stored parentActive cannot go stale, since only the innermost chain
// ever changes and an outer one must wait until those inside it are popped. With an outer branch
// ruled out and an inner one taken, both count, giving 2; the inner #endif brings it to 1.
void LanguageBranches::update()
{
    inactiveDepth = 0;
    for (const Chain& chain : chains)
        if (!chain.parentActive || !chain.active)
            ++inactiveDepth;
}

} // namespace Dependencies
