#pragma once
// Condition evaluation: the value of an #if or #elif expression as the
// compiler computes it.
//
// The tokens are macro-expanded first (the operands of "defined" and of the
// __has_* operators are not); "defined X" and "defined(X)" give 1 or 0,
// __has_include("x") and __has_include(<x>) ask the callback,
// __has_cpp_attribute, __has_attribute and __has_builtin answer from
// FeatureTables.h; identifiers left after expansion are 0, "true" 1, "false"
// 0. Arithmetic is in intmax_t / uintmax_t: an operation with an unsigned
// operand is unsigned (and a literal that does not fit intmax_t, or has a u
// suffix, is unsigned); every operator of the preprocessor's expressions,
// integer literals in every base with suffixes and digit separators,
// character literals (plain ones as a signed char, as on x86 targets).
//
// The value is not decided exactly when it depends on a macro in the Unknown
// state (as a word, as the operand of defined, or through an expansion), on a
// __has_include the callback cannot answer, or when the expression is
// malformed (division by zero, a missing operand, __has_feature, which this
// compiler lacks, ...). && || and ?: skip what they do not evaluate, so
// "0 && UNKNOWN" is decided. Never throws, never crashes, on any input.

#include "Preprocessor/IncludeResolver.h"
#include "Preprocessor/MacroExpander.h"
#include "Preprocessor/MacroTable.h"
#include "Preprocessor/PPToken.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Preprocessor {

enum class Truth : std::uint8_t { False, True, Undecided };

struct ExpressionValue {
    bool decided = false;
    bool isUnsigned = false;
    std::uintmax_t bits = 0; // the value's bits; as intmax_t when signed

    std::intmax_t asSigned() const { return std::intmax_t(bits); }
};

// Answers __has_include: the name as written and whether it was in angles.
using HasIncludeCallback = std::function<IncludeStatus(const std::string& name, bool angled)>;

// The value of `expression` (the tokens of the directive body). `expander`
// reads the table the expression is evaluated against; a null callback makes
// every __has_include undecided.
ExpressionValue evaluateExpression(const std::vector<PPToken>& expression, MacroExpander& expander,
                                   const MacroTable& macros, const HasIncludeCallback& hasInclude);

Truth evaluateCondition(const std::vector<PPToken>& expression, MacroExpander& expander,
                        const MacroTable& macros, const HasIncludeCallback& hasInclude);

} // namespace Preprocessor
