/*
 * Checks the predefined macros by evaluating #if expressions against finished tables instead of
 * comparing replacement texts, so a macro's text must also lex, expand and work as an operand. The
 * first two tests build their tables with initialMacros, which puts the command line on top of the
 * predefined macros, and read them through valueOf. The last test applies PredefinedMacros to an
 * empty table and asks for each name's state directly, without the evaluator.
 */
#include "Preprocessor/Condition.h"
#include "Preprocessor/PredefinedMacros.h"

#include <gtest/gtest.h>

namespace {

using namespace Preprocessor;

// The value of an #if expression against a table, as a signed number; -999
// when it is not decided.
long long valueOf(const MacroTable& table, const std::string& expression)
{
    MacroExpander expander(table);
    const ExpressionValue v = evaluateExpression(lexTokens(expression), expander, table, {});
    // No expected value in this file is -999, so an undecided expression fails its comparison and
    // is recognisable in the failure message.
    return v.decided ? v.asSigned() : -999;
}

struct Row {
    Target target;
    Standard standard;
    const char* expression;
    // Comparisons and defined tests give 1 or 0. Absence is asked with "defined", since a bare
    // undefined name counts as 0 in #if and would look like a macro defined as 0.
    long long value;
};

TEST(PredefinedMacros, ValuesPerTargetAndStandard)
{
    // Some rows pack several facts into one number: 12 * 100 + 2 is 1202, and a long and a pointer
    // of 8 bytes each give 8 * 10 + 8 = 88. A chain of "defined" joined by || that yields 0 shows
    // that all its names are absent; one joined by && that yields 1 shows that all are present.
    const Row rows[] = {
        {Target::Linux, Standard::Cxx11, "__cplusplus", 201103},
        {Target::Linux, Standard::Cxx14, "__cplusplus", 201402},
        {Target::Linux, Standard::Cxx17, "__cplusplus", 201703},
        {Target::Linux, Standard::Cxx20, "__cplusplus", 202002},
        {Target::Linux, Standard::Cxx23, "__cplusplus", 202100},
        {Target::Linux, Standard::Cxx17, "__GNUC__ * 100 + __GNUC_MINOR__", 1202},
        {Target::Linux, Standard::Cxx17, "__GNUC_PATCHLEVEL__ == 0 && __GNUG__ == 12", 1},
        {Target::Linux, Standard::Cxx17, "defined __x86_64__ && defined __x86_64 && defined __amd64__", 1},
        {Target::Linux, Standard::Cxx17, "defined __linux__ && defined __unix__ && defined __gnu_linux__", 1},
        {Target::Linux, Standard::Cxx17, "defined linux || defined unix", 0}, // strict mode
        {Target::Linux, Standard::Cxx17, "defined __STRICT_ANSI__ && defined __ELF__ && defined _LP64", 1},
        {Target::Linux, Standard::Cxx17, "__SIZEOF_LONG__ * 10 + __SIZEOF_POINTER__", 88},
        {Target::Linux, Standard::Cxx17, "__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__", 1},
        {Target::Linux, Standard::Cxx17, "__LONG_MAX__ == 9223372036854775807", 1},
        {Target::Linux, Standard::Cxx17, "__INT_MAX__ + 0", 2147483647},
        {Target::Linux, Standard::Cxx17, "__CHAR_BIT__", 8},
        {Target::Linux, Standard::Cxx17, "__GXX_ABI_VERSION", 1017},
        {Target::Linux, Standard::Cxx17, "__cpp_rtti && __cpp_exceptions && __GXX_RTTI && __EXCEPTIONS", 1},
        {Target::Linux, Standard::Cxx17, "defined __OPTIMIZE__", 0},
        {Target::Linux, Standard::Cxx11, "_GNU_SOURCE", 1},
        {Target::Windows, Standard::Cxx17, "defined _GNU_SOURCE", 0},
        {Target::Linux, Standard::Cxx17, "__SSE2__ && __SSE__ && __MMX__", 1},
        {Target::Linux, Standard::Cxx17, "defined _WIN32 || defined _MSC_VER", 0},
        {Target::Linux, Standard::Cxx11, "__cpp_constexpr", 200704},
        {Target::Linux, Standard::Cxx14, "__cpp_constexpr", 201304},
        {Target::Linux, Standard::Cxx17, "__cpp_constexpr", 201603},
        {Target::Linux, Standard::Cxx20, "__cpp_constexpr", 201907},
        {Target::Linux, Standard::Cxx11, "defined __cpp_if_constexpr", 0},
        {Target::Linux, Standard::Cxx17, "__cpp_if_constexpr", 201606},
        {Target::Linux, Standard::Cxx17, "__cpp_structured_bindings", 201606},
        {Target::Linux, Standard::Cxx17, "defined __cpp_concepts", 0},
        {Target::Linux, Standard::Cxx20, "__cpp_concepts", 202002},
        {Target::Linux, Standard::Cxx20, "__cpp_impl_three_way_comparison", 201907},
        {Target::Linux, Standard::Cxx23, "__cpp_if_consteval", 202106},
        {Target::Linux, Standard::Cxx11, "defined __cpp_binary_literals", 0},
        {Target::Linux, Standard::Cxx14, "__cpp_binary_literals", 201304},
        {Target::Windows, Standard::Cxx17, "_WIN32 && _WIN64 && __WIN32__ && __WIN64__", 1},
        {Target::Windows, Standard::Cxx17, "__MINGW32__ && __MINGW64__ && __x86_64__", 1},
        {Target::Windows, Standard::Cxx17, "defined __linux__ || defined __unix__ || defined __LP64__", 0},
        {Target::Windows, Standard::Cxx17, "defined WIN32", 0}, // only in the GNU modes
        {Target::Windows, Standard::Cxx17, "__SIZEOF_LONG__", 4},
        {Target::Windows, Standard::Cxx17, "__cplusplus", 201703},
        {Target::Windows, Standard::Cxx17, "__GNUC__", 12},
        {Target::Msvc, Standard::Cxx17, "_MSC_VER", 1930},
        {Target::Msvc, Standard::Cxx17, "_MSC_FULL_VER / 100000", 1930},
        {Target::Msvc, Standard::Cxx17, "__cplusplus", 199711},
        {Target::Msvc, Standard::Cxx14, "_MSVC_LANG", 201402},
        {Target::Msvc, Standard::Cxx17, "_MSVC_LANG", 201703},
        {Target::Msvc, Standard::Cxx20, "_MSVC_LANG", 202002},
        {Target::Msvc, Standard::Cxx17, "_WIN32 && _WIN64 && _M_X64 && _M_AMD64 && _CPPRTTI && _CPPUNWIND && _MT", 1},
        {Target::Msvc, Standard::Cxx17, "defined __GNUC__ || defined __x86_64__", 0},
    };
    for (const Row& row : rows) {
        // The enums print as their positions, so "2/2: _MSC_VER" is the Msvc target with Cxx17.
        SCOPED_TRACE(std::to_string(int(row.target)) + "/" + std::to_string(int(row.standard)) + ": " +
                     row.expression);
        // A new table for each row keeps the rows independent of their order.
        const MacroTable table = initialMacros(row.target, row.standard, {});
        EXPECT_EQ(valueOf(table, row.expression), row.value);
    }
}

TEST(PredefinedMacros, CommandLineAppliesInOrderAfterThePredefinedOnes)
{
    // The order of entries matters: the second TWICE must win, GONE is defined before it is
    // removed, and removing __linux__ works only if the predefined macros are already in the
    // table.
    const MacroTable table = initialMacros(Target::Linux, Standard::Cxx17,
                                           {{true, "FLAG"}, {true, "LEVEL=3"}, {true, "TWICE=1"}, {true, "TWICE=2"},
                                            {true, "GONE"}, {false, "GONE"}, {false, "__linux__"},
                                            {true, "SQ(x)=((x)*(x))"}, {true, "EMPTY="}});
    EXPECT_EQ(valueOf(table, "FLAG"), 1);
    EXPECT_EQ(valueOf(table, "LEVEL"), 3);
    EXPECT_EQ(valueOf(table, "TWICE"), 2);
    EXPECT_EQ(valueOf(table, "defined GONE"), 0);
    EXPECT_EQ(valueOf(table, "defined __linux__"), 0);
    // The argument is itself a command-line macro: LEVEL becomes 3, giving ((3)*(3)).
    EXPECT_EQ(valueOf(table, "SQ(LEVEL)"), 9);
    // EMPTY leaves no tokens, so the right side is just 1. Had "EMPTY=" been taken as a bare name
    // with value 1, the text would be "1 1", which is no valid expression.
    EXPECT_EQ(valueOf(table, "defined EMPTY && EMPTY 1"), 1);
}

TEST(PredefinedMacros, EveryDefinitionParses)
{
    for (Target target : {Target::Linux, Target::Windows, Target::Msvc}) {
        for (Standard standard : {Standard::Cxx11, Standard::Cxx14, Standard::Cxx17, Standard::Cxx20, Standard::Cxx23}) {
            const PredefinedMacros predefined(target, standard);
            // Made anew for each target and standard, so a name left by an earlier combination
            // cannot satisfy the check.
            MacroTable table;
            predefined.apply(table);
            for (const auto& d : predefined.definitions()) {
                // A function-like entry carries its parameter list in the name, while the table is
                // asked by the bare name: "F(x)" is looked up as "F". Without a parenthesis, find
                // returns npos and substr keeps the whole name.
                const std::string name = d.first.substr(0, d.first.find('('));
                SCOPED_TRACE(name);
                EXPECT_EQ(table.state(name), MacroState::Defined);
            }
        }
    }
}

} // namespace
