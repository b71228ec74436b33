#include "Analyze/SourcePreprocessor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Analyze::LiveSource;
using Analyze::Options;
using Analyze::Report;
using Analyze::SourcePreprocessor;

// Texts whose live text differs from the source on some lines and not on
// others: dead branches, blanked directives, expansions, a last line without
// a line end, line ends of both kinds, an invocation that spans lines.
const char* const kTexts[] = {
    "#define N 4\nint a[N];\n#if 0\nint dead;\n#endif\nint last = N",
    "#ifndef G\r\n#define G\r\nint x;\r\n#endif\r\n",
    "#define F(a, b) a + b\nint y = F(1,\n 2);\nint z;\n",
    "",
    "\n\n#if 1\n\n#endif\n",
};

Options optionsFor(Report report)
{
    Options options;
    options.report = report;
    options.root = ".";
    return options;
}

TEST(SourcePreprocessor, TheSecondPassGetsTheLiveTextOfTheFirst)
{
    SourcePreprocessor both(optionsFor(Report::Dependencies), {});
    SourcePreprocessor once(optionsFor(Report::Types), {});
    for (const char* text : kTexts) {
        const std::string path = "unit.cpp";
        const LiveSource expected = once.live(path, text);
        const LiveSource first = both.live(path, text);
        const LiveSource second = both.live(path, text);
        EXPECT_EQ(first.text, expected.text) << text;
        EXPECT_EQ(second.text, expected.text) << text;
        EXPECT_EQ(second.warnings.size(), expected.warnings.size());
    }
}

TEST(SourcePreprocessor, AFileChangedBetweenThePassesIsPreprocessedAgain)
{
    SourcePreprocessor both(optionsFor(Report::Dependencies), {});
    EXPECT_EQ(both.live("a.cpp", "#define V 1\nint v = V;\n").text, "#define V 1\nint v = 1;\n");
    EXPECT_EQ(both.live("a.cpp", "#define V 2\nint v = V;\n").text, "#define V 2\nint v = 2;\n");
    // Same size, other bytes; the end of the first pass keeps what the
    // second needs to preprocess a changed file again.
    EXPECT_EQ(both.live("b.cpp", "#define W 1\nint w = W;\n").text, "#define W 1\nint w = 1;\n");
    both.firstPassOver();
    EXPECT_EQ(both.live("b.cpp", "#define W 3\nint w = W;\n").text, "#define W 3\nint w = 3;\n");
}

TEST(SourcePreprocessor, ARunOfOnePassLetsItsUnitsStateGoAfterTheFirstPass)
{
    SourcePreprocessor once(optionsFor(Report::Types), {});
    EXPECT_EQ(once.live("a.cpp", "#define V 1\nint v = V;\n").text, "#define V 1\nint v = 1;\n");
    once.firstPassOver();
    EXPECT_THROW(once.live("a.cpp", "int v;\n"), std::logic_error);
}

} // namespace
