/*
 * Checks how the text of an #if is evaluated, from literals and operator precedence to macros and
 * headers whose state is uncertain. The table-driven tests hand rows of an expression and its
 * expected result to check(), which lexes and evaluates them through evaluate(). A result has two
 * layers: whether it is decided, and if so its value and signedness. Undecided covers malformed
 * text as well as text that hangs on something unknown. The test of the __has operators brings its
 * own rows and a stub resolver, and the last test goes through evaluateCondition() to a three-way
 * Truth.
 */
#include "Preprocessor/Condition.h"
#include "Preprocessor/TestHelpers.h"

#include <gtest/gtest.h>

namespace {

using namespace Preprocessor;
using Preprocessor::Testing::tableOf;

// One expectation. When `decided` is false the other two result columns are fillers that check()
// does not compare.
struct Row {
    const char* expression;
    bool decided;
    long long value; // as signed
    // Kept apart from the value because 64 set bits read as -1 in either signedness: "0u - 1" and
    // "-1" differ in this column alone.
    bool isUnsigned;
};

// Builds a new expander for each call, so no expander state passes from one row to the next.
// Without a callback, __has_include has nobody to ask and stays undecided.
ExpressionValue evaluate(const MacroTable& table, const std::string& text, HasIncludeCallback hasInclude = {})
{
    MacroExpander expander(table);
    return evaluateExpression(lexTokens(text), expander, table, hasInclude);
}

// The ASSERT leaves this function at the first row whose `decided` is wrong, so the rows after it
// are not run. A wrong value or signedness is reported and the loop goes on.
void check(const MacroTable& table, const Row* begin, const Row* end)
{
    for (const Row* row = begin; row != end; ++row) {
        // Names the expression in a failure message, since the rows share the same assertion
        // lines.
        SCOPED_TRACE(row->expression);
        const ExpressionValue v = evaluate(table, row->expression);
        ASSERT_EQ(v.decided, row->decided);
        if (row->decided) {
            // Unsigned results are compared through their signed reading, which is why a row for
            // UINTMAX_MAX expects -1.
            EXPECT_EQ(v.asSigned(), row->value);
            EXPECT_EQ(v.isUnsigned, row->isUnsigned);
        }
    }
}

TEST(Expression, ArithmeticAsTheCompilerDoesIt)
{
    // Several rows pin precedence. "1 << 2 + 1" is 1 << 3 = 8, as + binds tighter than <<. "6 & 3
    // | 8 ^ 1" is 2 | 9 = 11, as ^ binds tighter than |. "1 << 63 < 0" shifts first, giving the
    // smallest signed value, so the comparison yields 1. Comparisons give a signed 0 or 1 even
    // when their operands are unsigned.
    const Row rows[] = {
        {"1 + 2 * 3", true, 7, false},
        {"(1 + 2) * 3", true, 9, false},
        {"10 / 3 % 2", true, 1, false},
        {"-7 / 2", true, -3, false},
        {"-7 % 3", true, -1, false},
        {"-1 < 0", true, 1, false},
        {"-1 < 0u", true, 0, false},      // -1 becomes UINTMAX_MAX
        {"-1 > 0u", true, 1, false},
        {"0u - 1", true, -1, true},
        {"(0u - 1) >> 63", true, 1, true},
        {"-1 >> 63", true, -1, false},    // arithmetic shift of a signed value
        {"1 << 63 < 0", true, 1, false},
        {"1 << 2 + 1", true, 8, false},
        {"~0 == -1", true, 1, false},
        {"~0u == 18446744073709551615", true, 1, false},
        {"18446744073709551615 == -1", true, 1, false}, // too large for intmax_t: unsigned
        {"9223372036854775807 + 0", true, 9223372036854775807LL, false},
        {"!0 + !5", true, 1, false},
        {"6 & 3 | 8 ^ 1", true, 11, false},
        {"1 ? 2 : 3", true, 2, false},
        {"0 ? 2 : 3", true, 3, false},
        {"1 ? -1 : 0u", true, -1, true},  // the usual conversions of ?:
        {"1 ? 2 : (1 / 0)", true, 2, false}, // the branch not taken is not evaluated
        {"0 && (1 / 0)", true, 0, false},
        {"1 || (1 / 0)", true, 1, false},
        {"1 == 1 && 2 != 3 && 2 >= 2 && 2 <= 1", true, 0, false},
        {"(2, 3)", true, 3, false},
        {"1 and 1 or 0", true, 1, false},
        {"not 0 bitand compl 0", true, 1, false},
    };
    check(MacroTable(), std::begin(rows), std::end(rows));
}

TEST(Expression, LiteralsInEveryForm)
{
    // A hexadecimal literal too large for the signed type turns unsigned, so 0xFFFFFFFFFFFFFFFF
    // reads as -1. '\377' is 255 in one byte, hence -1 as a signed char. 'ab' packs its characters
    // as 0x61 * 256 + 0x62 = 0x6162. The u prefix gives an unsigned value and L a signed one.
    const Row rows[] = {
        {"0x1F", true, 31, false},
        {"0X1f", true, 31, false},
        {"017", true, 15, false},
        {"0b101", true, 5, false},
        {"1'000'000", true, 1000000, false},
        {"0x7fffffffffffffffLL", true, 9223372036854775807LL, false},
        {"10u", true, 10, true},
        {"10UL", true, 10, true},
        {"10llu", true, 10, true},
        {"10LLU", true, 10, true},
        {"0xFFFFFFFFFFFFFFFF", true, -1, true},
        {"'a'", true, 97, false},
        {"'\\n'", true, 10, false},
        {"'\\''", true, 39, false},
        {"'\\377'", true, -1, false},     // plain char is signed on this target
        {"'\\xff' < 0", true, 1, false},
        {"'ab'", true, 0x6162, false},    // a multicharacter literal
        {"u'x'", true, 120, true},
        {"L'x'", true, 120, false},
        {"true + true", true, 2, false},
        {"false", true, 0, false},
        {"1.0", false, 0, false},         // not an integer
        {"1e3", false, 0, false},
        {"12_km", false, 0, false},       // a user-defined literal
        {"123456789012345678901234567890", false, 0, false},
        {"\"str\"", false, 0, false},
        {"''", false, 0, false},
    };
    check(MacroTable(), std::begin(rows), std::end(rows));
}

TEST(Expression, MalformedAndDivisionByZeroAreNotDecided)
{
    // These must come back undecided instead of as 0, so that a broken condition is not mistaken
    // for a false one. Tokens left over after a complete expression, as in "1 2" or "1)", count as
    // malformed too.
    const Row rows[] = {
        {"", false, 0, false},
        {"1 +", false, 0, false},
        {"(1", false, 0, false},
        {"1)", false, 0, false},
        {"1 2", false, 0, false},
        {"1 / 0", false, 0, false},
        {"1 % 0", false, 0, false},
        {"1 ? 2", false, 0, false},
        {"defined", false, 0, false},
        {"defined(", false, 0, false},
        {"defined(X", false, 0, false},
        {"UNDEFINED_FN(1)", false, 0, false},
        {"__has_feature(cxx_rtti)", false, 0, false}, // this compiler lacks it
        {"= 1", false, 0, false},
        {"{", false, 0, false},
    };
    check(MacroTable(), std::begin(rows), std::end(rows));

    // Nesting deep enough to exhaust a recursive parser's stack.
    const std::string deep = std::string(200000, '(') + "1" + std::string(200000, ')');
    // Unary operators nest without parentheses, so they need a test of their own. The count is
    // even, so the expression would be 1 if it were evaluated.
    const std::string minus = std::string(200000, '-') + "1";
    // Becomes "1 ? 1 ? ... 1 : 0 : 0", where each colon closes the innermost open question mark.
    // The text is well formed, with as many colons as question marks.
    std::string conditional;
    for (int i = 0; i < 100000; ++i)
        conditional += "1 ? ";
    conditional += "1";
    for (int i = 0; i < 100000; ++i)
        conditional += " : 0";
    // The three texts are valid, so it is their depth that must make them undecided, without a
    // crash.
    for (const std::string& text : {deep, minus, conditional})
        EXPECT_FALSE(evaluate(MacroTable(), text).decided);
    // The counterpart: 200 levels must still be evaluated, so a nesting limit may not be set below
    // that.
    EXPECT_TRUE(evaluate(MacroTable(), std::string(200, '(') + "1" + std::string(200, ')')).decided);
}

TEST(Expression, MacrosAreExpandedExceptDefinedOperands)
{
    // TWO carries its own parentheses, so "TWO * 3" is (1 + 1) * 3 = 6, where bare tokens would
    // give 1 + 1 * 3 = 4. SELF names itself and must not expand for ever; the name that remains
    // counts as 0.
    const MacroTable table = tableOf({"ONE 1", "TWO (ONE + ONE)", "EMPTY", "ADD(a, b) ((a) + (b))", "SELF SELF",
                                      "IS_DEF(x) defined(x)", "NAME ONE"});
    const Row rows[] = {
        {"TWO * 3", true, 6, false},
        {"ADD(TWO, 5)", true, 7, false},
        {"defined ONE && defined(TWO)", true, 1, false},
        {"defined NOPE", true, 0, false},
        {"defined(NAME)", true, 1, false}, // NAME itself, not what it expands to
        {"NOPE", true, 0, false},          // names left after expansion are 0
        {"NOPE + 2", true, 2, false},
        {"SELF", true, 0, false},
        {"EMPTY 1", true, 1, false},
        {"IS_DEF(ONE)", false, 0, false}, // the argument is expanded first: defined(1)
        {"IS_DEF(NOPE)", true, 0, false},
        {"defined __has_include && defined(__has_cpp_attribute)", true, 1, false},
        {"defined __has_feature", true, 0, false},
    };
    check(table, std::begin(rows), std::end(rows));
}

TEST(Expression, UnknownMacrosMakeItUndecidedUnlessTheyCannotMatter)
{
    MacroTable table = tableOf({"ONE 1"});
    // MAYBE is defined under a condition that is not settled here, so it may be 2 or undefined,
    // and neither may be assumed.
    table.defineUnder(parseDefine(lexTokens("MAYBE 2")), "defined(CONFIG)");
    // The policy marks names that may be defined elsewhere. OUTSIDE matches it and is unknown,
    // while OTHER does not and is plainly undefined.
    table.setOutsidePolicy([](std::string_view name) { return name == "OUTSIDE"; });
    // A row is decided when the unknown part cannot change the result. "MAYBE + 1 > 2" is 3 > 2
    // with the definition and 1 > 2 without it, so it stays open. "MAYBE ? 4 : 4" is 4 either way,
    // and "MAYBE && 0" is 0 although the unknown operand comes first.
    const Row rows[] = {
        {"MAYBE", false, 0, false},
        {"defined(MAYBE)", false, 0, false},
        {"OUTSIDE", false, 0, false},
        {"OUTSIDE(1, 2) + 1", false, 0, false},
        {"MAYBE + 1 > 2", false, 0, false},
        {"0 && MAYBE", true, 0, false},
        {"MAYBE && 0", true, 0, false},
        {"ONE || OUTSIDE", true, 1, false},
        {"defined(OUTSIDE) || 1", true, 1, false},
        {"ONE ? 5 : MAYBE", true, 5, false},
        {"MAYBE ? 4 : 4", true, 4, false},
        {"MAYBE ? 4 : 5", false, 0, false},
        {"OTHER", true, 0, false}, // not named by the policy: undefined
    };
    check(table, std::begin(rows), std::end(rows));
}

TEST(Expression, HasOperatorsAnswerAsTheModelledCompiler)
{
    // HEADER expands to the angle form, so __has_include(HEADER) has to expand its operand before
    // it can read a header name.
    const MacroTable table = tableOf({"HEADER <present.h>"});
    const HasIncludeCallback hasInclude = [](const std::string& name, bool angled) {
        if (name == "present.h")
            return IncludeStatus::Found;
        // Unknown is answered for the angle form alone; the same name in quotes would fall through
        // to Absent.
        if (name == "sys/unknown.h" && angled)
            return IncludeStatus::Unknown;
        return IncludeStatus::Absent;
    };
    // Like Row but without signedness, which these rows do not check.
    struct HasRow {
        const char* expression;
        bool decided;
        long long value;
    };
    const HasRow rows[] = {
        {"__has_include(\"present.h\")", true, 1},
        {"__has_include(<present.h>)", true, 1},
        {"__has_include(\"absent.h\")", true, 0},
        {"__has_include(<sys/unknown.h>)", false, 0},
        {"__has_include(HEADER)", true, 1},
        {"__has_include(<absent.h>) || 1", true, 1},
        {"__has_include()", false, 0},
        {"__has_cpp_attribute(nodiscard)", true, 201907},
        {"__has_cpp_attribute(maybe_unused)", true, 201603},
        {"__has_cpp_attribute(fallthrough)", true, 201910},
        {"__has_cpp_attribute(deprecated)", true, 201309},
        {"__has_cpp_attribute(noreturn)", true, 200809},
        {"__has_cpp_attribute(likely) == __has_cpp_attribute(unlikely)", true, 1},
        {"__has_cpp_attribute(no_unique_address)", true, 201803},
        {"__has_cpp_attribute(carries_dependency)", true, 200809},
        {"__has_cpp_attribute(gnu::always_inline)", true, 1},
        {"__has_cpp_attribute(__gnu__::__always_inline__)", true, 1},
        {"__has_cpp_attribute(gnu::no_such_thing)", true, 0},
        {"__has_cpp_attribute(clang::fallthrough)", true, 0},
        {"__has_cpp_attribute(assume)", true, 0},
        {"__has_attribute(always_inline)", true, 1},
        {"__has_attribute(__visibility__)", true, 1},
        {"__has_builtin(__builtin_expect)", true, 1},
        {"__has_builtin(__builtin_no_such)", true, 0},
    };
    // Repeats the loop of check() because the resolver callback has to be passed along.
    for (const HasRow& row : rows) {
        SCOPED_TRACE(row.expression);
        const ExpressionValue v = evaluate(table, row.expression, hasInclude);
        ASSERT_EQ(v.decided, row.decided);
        if (row.decided) {
            EXPECT_EQ(v.asSigned(), row.value);
        }
    }
    EXPECT_FALSE(evaluate(table, "__has_include(\"present.h\")").decided); // no resolver: not decided
}

TEST(Expression, ConditionTruth)
{
    MacroTable table;
    // MAYBE would be true if defined, yet its definition depends on X, so the last check below
    // expects Undecided and not True.
    table.defineUnder(parseDefine(lexTokens("MAYBE 1")), "X");
    MacroExpander expander(table);
    EXPECT_EQ(evaluateCondition(lexTokens("2 > 1"), expander, table, {}), Truth::True);
    EXPECT_EQ(evaluateCondition(lexTokens("2 < 1"), expander, table, {}), Truth::False);
    EXPECT_EQ(evaluateCondition(lexTokens("MAYBE"), expander, table, {}), Truth::Undecided);
}

} // namespace
