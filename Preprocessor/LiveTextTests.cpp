/*
 * Checks the text a unit leaves after preprocessing: dead branches and decided directives blanked,
 * undecided ones kept, macro uses replaced. Most tests pass rows of input and expected output to
 * check(), which preprocesses each row as its own unit with nothing shared between rows. Besides
 * the text, check() compares the number of newlines, because output lines must keep the numbers of
 * the input lines.
 */
#include "Preprocessor/InMemoryIncludeResolver.h"
#include "Preprocessor/UnitPreprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Preprocessor;

struct Row {
    const char* input;
    const char* expected;
};

// The resolver, cache and memo live for this one call, so no row can affect another. Their only
// header is a.h, which is what makes __has_include("b.h") false. Callers here read just the live
// text and the warnings of the result.
UnitResult preprocess(const std::string& text, UnitOptions options = {})
{
    InMemoryIncludeResolver files;
    files.add("a.h", "#define FROM_A 7\n");
    HeaderCache cache(files.reader());
    IncludeMemo memo;
    UnitPreprocessor unit(files, cache, memo, std::move(options));
    return unit.run("main.cpp", text);
}

void check(std::initializer_list<Row> rows, const UnitOptions& options = {})
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        const std::string out = preprocess(row.input, options).liveText;
        EXPECT_EQ(out, row.expected);
        const std::string in = row.input;
        // Catches a row whose expected text itself loses or gains a line.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(in.begin(), in.end(), '\n'));
    }
}

TEST(LiveText, DeadBranchesAndDecidedDirectivesAreBlank)
{
    // Blanking removes the text but keeps the newlines, continued lines included: the row with the
    // two backslashes has five newlines in and five out. A #define in a live branch stays, as it
    // is neither dead nor a conditional.
    check({
        {"#if 0\nint a;\n#else\nint b;\n#endif\n", "\n\n\nint b;\n\n"},
        {"#define X 1\n#if X\nyes\n#else\nno\n#endif\n", "#define X 1\n\nyes\n\n\n\n"},
        {"#if 0\n#define Z 1\n#endif\nZ\n", "\n\n\nZ\n"},
        {"#define A\n#ifdef B\nb\n#elifdef A\na\n#endif\n", "#define A\n\n\n\na\n\n"},
        {"#ifndef A\n  #if 1\n  x\n  #endif\n#endif\ntail", "\n\n  x\n\n\ntail"},
        {"#if 0 \\\n  || 0\nhidden \\\n  too\n#endif\n", "\n\n\n\n\n"},
        {"#if __has_include(\"a.h\") && !__has_include(\"b.h\")\nhas\n#endif\n", "\nhas\n\n"},
        {"#endif\n#else\nx\n", "\n\nx\n"}, // unbalanced: never fails
        {"#ifdef __has_include\nyes\n#endif\n#ifdef __has_feature\nno\n#endif\n", "\nyes\n\n\n\n\n"},
    });
}

TEST(LiveText, UndecidedChainsStayWellFormed)
{
    UnitOptions options;
    options.mayBeDefinedOutside = [](std::string_view name) { return name == "U" || name == "V"; };
    // What remains must still be a valid chain. In the first row the dead #if goes, so `#elif U`
    // becomes `#if U`; `#elif 1` ends the chain and becomes #else, and the original #else is
    // blanked. U counts as undecided until the text defines it, as the last row shows.
    check({
              {"#if DEAD\na\n#elif U\nb\n#elif 1\nc\n#else\nd\n#endif\n", "\n\n#if U\nb\n#else\nc\n\n\n#endif\n"},
              {"#ifdef U\nu\n#elifdef V\nv\n#endif\n", "#ifdef U\nu\n#elifdef V\nv\n#endif\n"},
              {"#if 0\n#elifndef U\nn\n#endif\n", "\n#ifndef U\nn\n#endif\n"},
              {"#define X 1\n#ifdef U\nX\n#endif\nX\n", "#define X 1\n#ifdef U\nX\n#endif\n1\n"},
              {"#define U 2\n#if U == 2\nknown\n#endif\n", "#define U 2\n\nknown\n\n"},
          },
          options);
}

TEST(LiveText, InvocationsAreReplacedOnTheirFirstLine)
{
    // When an invocation spans lines, its newlines are put back right after the replacement, so
    // F(1, and 2) give `1 + 2`, a newline, then the semicolon. A space is added where tokens would
    // otherwise join, as in `+ +`. TWICE stays unexpanded because it would double the newline
    // inside the raw string.
    check({
        {"#define F(a, b) a + b\nint x = F(1,\n 2);\nint y;\n", "#define F(a, b) a + b\nint x = 1 + 2\n;\nint y;\n"},
        {"long v = __cplusplus;\n", "long v = 201703L;\n"},
        {"a\n__LINE__\n", "a\n2\n"},
        {"#define P +\nint a = 1 +P 1;\n", "#define P +\nint a = 1 + + 1;\n"},
        {"#define N name\nint N2 = N;\n", "#define N name\nint N2 = name;\n"},
        {"#define f(x) x\nf;\nf\n\n(3)\n", "#define f(x) x\nf;\n3\n\n\n"},
        {"#define f(x) x\nf(\n#define Y\n)\n", "#define f(x) x\nf(\n#define Y\n)\n"},
        {"#include \"a.h\"\nint v = FROM_A;\n", "#include \"a.h\"\nint v = 7;\n"},
        {"#define S(x) #x\nconst char* s = S(a\\\nb);\n", "#define S(x) #x\nconst char* s = \"ab\"\n;\n"},
        {"#define E\nint E x;\n", "#define E\nint  x;\n"},
        {"#define AA BB\n#define BB(x) [x]\nAA\n(3);\n", "#define AA BB\n#define BB(x) [x]\n[3]\n;\n"},
        {"#define ID(x) x\nID(R\"(a\nb)\") c\n", "#define ID(x) x\nR\"(a\nb)\" c\n"},
        {"#define TWICE(x) x x\nTWICE(R\"(a\nb)\")\n", "#define TWICE(x) x x\nTWICE(R\"(a\nb)\")\n"},
        {"#define str \"a\" \"b\"\nchar s[] = str;\n", "#define str \"a\" \"b\"\nchar s[] = \"a\" \"b\";\n"},
        {"/* FROM_A */ \"FROM_A\" FROM_A\n", "/* FROM_A */ \"FROM_A\" FROM_A\n"},
    });
}

TEST(LiveText, HostileMacrosEndWithAWarning)
{
    for (const char* last : {"x", "}"}) {
        SCOPED_TRACE(last);
        std::string text;
        // Each of E0 to E10 names the next macro eight times, so a full expansion of E0 would give
        // 8 to the power of 11 tokens, over eight thousand million.
        for (int i = 0; i < 11; ++i) {
            text += "#define E" + std::to_string(i);
            for (int k = 0; k < 8; ++k)
                text += " E" + std::to_string(i + 1);
            text += "\n";
        }
        text += std::string("#define E11 ") + last + "\nint v = E0;\nint after;\n";
        const UnitResult r = preprocess(text);
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0].subject, "E0");
        EXPECT_EQ(r.warnings[0].line, 13u);
        EXPECT_EQ(r.warnings[0].file, "main.cpp");
        EXPECT_EQ(std::count(r.liveText.begin(), r.liveText.end(), '\n'), 14);
        // Giving up on one expansion must not lose the text that follows it.
        EXPECT_NE(r.liveText.find("\nint after;\n"), std::string::npos);
    }
}

} // namespace
