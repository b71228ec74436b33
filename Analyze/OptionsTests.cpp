/*
 * Feeds word lists to parseOptions() and compares the values or the error message that come back.
 * The lists hold only what follows the program name. Accepted and rejected command lines are two
 * tables, each run by one loop, so a further spelling needs only a further row. Macros, cache
 * settings and help have tests of their own, because there the order of the options decides the
 * result. Each parse works on its own list and result, so the tests share no state.
 */
#include "Analyze/Options.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using Analyze::Format;
using Analyze::Report;
using Words = std::vector<std::string>;

// Every field of a row is compared, defaults included, so an option that disturbs a field it has
// nothing to do with fails as well.
TEST(Options, ValidCommandLines)
{
    // The rows below fill these fields by position, so a field added or moved here must be added
    // or moved in each of them.
    struct Row {
        Words words;
        Report report;
        Format format;
        std::size_t jobs;
        Words includeDirs;
        std::string root;
        Words patterns;
    };
    // With --deps and --types both given the later one wins: "src --deps *.h --types" yields
    // Types. The first operand becomes the root and the rest the patterns, wherever options stand
    // between them. A lone "-" counts as an operand, not as an option without a name.
    const Row rows[] = {
        {{"src"}, Report::Types, Format::Text, 0, {}, "src", {}},
        {{"src", "*.h", "*.cpp"}, Report::Types, Format::Text, 0, {}, "src", {"*.h", "*.cpp"}},
        {{"--deps", "src", "*.h"}, Report::Dependencies, Format::Text, 0, {}, "src", {"*.h"}},
        {{"src", "--deps", "*.h", "--types"}, Report::Types, Format::Text, 0, {}, "src", {"*.h"}},
        {{"--format", "json", "src"}, Report::Types, Format::Json, 0, {}, "src", {}},
        {{"--format=json", "src"}, Report::Types, Format::Json, 0, {}, "src", {}},
        {{"--deps", "--format", "dot", "src"}, Report::Dependencies, Format::Dot, 0, {}, "src", {}},
        {{"-j", "4", "src"}, Report::Types, Format::Text, 4, {}, "src", {}},
        {{"-j4", "src"}, Report::Types, Format::Text, 4, {}, "src", {}},
        {{"--jobs=12", "src"}, Report::Types, Format::Text, 12, {}, "src", {}},
        {{"--jobs", "1", "src"}, Report::Types, Format::Text, 1, {}, "src", {}},
        {{"--deps", "-I", "inc", "-Ilib", "--include=x", "src"}, Report::Dependencies, Format::Text, 0,
         {"inc", "lib", "x"}, "src", {}},
        // After "--" everything is an operand, even words that look like options.
        {{"--", "-odd-root", "--deps"}, Report::Types, Format::Text, 0, {}, "-odd-root", {"--deps"}},
        {{"-", "*.h"}, Report::Types, Format::Text, 0, {}, "-", {"*.h"}},
    };
    for (const Row& row : rows) {
        // All rows fail at the same source lines, so the trace is what tells which command line
        // was at fault.
        SCOPED_TRACE(testing::PrintToString(row.words));
        const Analyze::ParsedOptions parsed = Analyze::parseOptions(row.words);
        // An assertion, not an expectation: the values of a rejected line mean nothing, so the
        // test ends at the first such row.
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.report, row.report);
        EXPECT_EQ(parsed.options.format, row.format);
        EXPECT_EQ(parsed.options.jobs, row.jobs);
        EXPECT_EQ(parsed.options.includeDirs, row.includeDirs);
        EXPECT_EQ(parsed.options.root, row.root);
        EXPECT_EQ(parsed.options.patterns, row.patterns);
    }
}

TEST(Options, UsageErrorsNameTheirCause)
{
    struct Row {
        Words words;
        // A fragment, so the wording around it may change. It must not be empty, since an empty
        // string is found in every message, even in none at all.
        std::string errorPart;
    };
    // In "--deps -I inc" the folder is taken as the value of -I, which leaves no ROOT. In "-j -3"
    // the next word is the value despite its dash, so the complaint is about the number. "--jobs="
    // has a value, an empty one, whereas a final "--format" has none. A job count of 0 is refused
    // although Options::jobs holds 0 by default: that value comes only from leaving the option
    // out. "4x" and "1G" show that the whole word must be a number.
    const Row rows[] = {
        {{}, "missing ROOT"},
        {{"--deps", "-I", "inc"}, "missing ROOT"},
        {{"--frobnicate", "src"}, "unknown option --frobnicate"},
        {{"-x", "src"}, "unknown option -x"},
        {{"--format", "xml", "src"}, "unknown format \"xml\""},
        {{"--format", "dot", "src"}, "--format dot needs --deps"},
        {{"src", "--format"}, "option --format needs a value"},
        {{"src", "-j"}, "option -j needs a value"},
        {{"-j", "0", "src"}, "number of jobs"},
        {{"-j", "-3", "src"}, "number of jobs"},
        {{"-j", "4x", "src"}, "number of jobs"},
        {{"-j", "99999", "src"}, "number of jobs"},
        {{"--jobs=", "src"}, "number of jobs"},
        {{"-I", "", "src"}, "needs a folder"},
        {{"--deps=yes", "src"}, "takes no value"},
        {{"-D", "1X", "src"}, "needs a macro name"},
        {{"-D=A", "src"}, "needs a macro name"},
        {{"-U", "A=1", "src"}, "needs a macro name"},
        {{"--std", "c++98", "src"}, "unknown standard"},
        {{"--std", "gnu++17", "src"}, "unknown standard"},
        {{"--target", "mac", "src"}, "unknown target"},
        {{"--compile-commands=", "src"}, "needs a file"},
        {{"--cache=", "src"}, "--cache needs a folder"},
        {{"--cache-size", "0", "src"}, "cache size"},
        {{"--cache-size", "2000000", "src"}, "cache size"},
        {{"--cache-size", "1G", "src"}, "cache size"},
        {{"--no-cache=yes", "src"}, "takes no value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.words));
        // A line wrongly accepted gives an empty message, in which no fragment is found, so it
        // fails here too.
        const std::string error = Analyze::parseOptions(row.words).error;
        EXPECT_NE(error.find(row.errorPart), std::string::npos) << error;
    }
}

TEST(Options, PreprocessorOptionsKeepTheirOrder)
{
    // -DA followed by -U A stays as two entries; the parser does not cancel one against the other.
    // In "--define=B=x y" the first "=" ends the option and the second ends the macro name,
    // leaving "x y" as the value. "C=" gives an empty value, unlike a bare A, which gives "1".
    const Analyze::ParsedOptions parsed = Analyze::parseOptions(
        {"-DA", "-U", "A", "--define=B=x y", "-D", "C=", "--undefine", "__linux__", "--std=c++20", "--target",
         "windows", "--compile-commands", "cc.json", "src"});
    ASSERT_EQ(parsed.error, "");
    const Analyze::Options& o = parsed.options;
    struct Expected {
        bool define;
        const char* name;
        const char* value;
    };
    const Expected expected[] = {{true, "A", "1"}, {false, "A", ""}, {true, "B", "x y"}, {true, "C", ""},
                                 {false, "__linux__", ""}};
    // The loop below runs to the parsed size and indexes `expected` with it, so a longer list has
    // to stop the test here.
    ASSERT_EQ(o.macros.size(), std::size(expected));
    for (std::size_t i = 0; i < o.macros.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o.macros[i].define, expected[i].define);
        EXPECT_EQ(o.macros[i].name, expected[i].name);
        EXPECT_EQ(o.macros[i].value, expected[i].value);
    }
    EXPECT_EQ(o.standard, 20);
    EXPECT_EQ(o.target, Analyze::Target::Windows);
    EXPECT_EQ(o.compileCommands, "cc.json");
    const Analyze::Options defaults = Analyze::parseOptions({"src"}).options;
    EXPECT_EQ(defaults.standard, 17);
    EXPECT_EQ(defaults.target, Analyze::Target::Linux);
}

// The last of --cache and --no-cache wins; either says the command line
// chose, so that the environment is not read.
TEST(Options, CacheOptions)
{
    const Analyze::Options none = Analyze::parseOptions({"src"}).options;
    EXPECT_EQ(none.cacheFolder, "");
    EXPECT_FALSE(none.cacheGiven);
    EXPECT_EQ(none.cacheMegabytes, 1024u);
    const Analyze::Options given = Analyze::parseOptions({"--cache", "c", "--cache-size=64", "src"}).options;
    EXPECT_EQ(given.cacheFolder, "c");
    EXPECT_TRUE(given.cacheGiven);
    EXPECT_EQ(given.cacheMegabytes, 64u);
    // The folder is empty just as in `none`; only cacheGiven tells a cache that was turned off
    // from one that was not mentioned.
    const Analyze::Options off = Analyze::parseOptions({"--cache=c", "--no-cache", "src"}).options;
    EXPECT_EQ(off.cacheFolder, "");
    EXPECT_TRUE(off.cacheGiven);
}

TEST(Options, HelpAndVersionNeedNoRootAndWinOverErrorsThatFollow)
{
    // The last line lacks ROOT and asks for dot without --deps, each an error by itself, yet after
    // --help neither is reported.
    for (const Words& words : {Words{"--help"}, Words{"-h", "src"}, Words{"--help", "--format", "dot"}}) {
        const Analyze::ParsedOptions parsed = Analyze::parseOptions(words);
        EXPECT_EQ(parsed.error, "");
        EXPECT_TRUE(parsed.options.help);
    }
    const Analyze::ParsedOptions version = Analyze::parseOptions({"--version"});
    EXPECT_EQ(version.error, "");
    EXPECT_TRUE(version.options.version);
    // An error before --help is still an error.
    EXPECT_NE(Analyze::parseOptions({"--bad", "--help"}).error, "");
}

TEST(Options, UsageNamesEveryOption)
{
    const std::string usage = Analyze::usageText();
    // ORRISGATE_CACHE is an environment variable and the last entry is the operand summary; the
    // usage text has to show them along with the options.
    for (const char* option : {"--types", "--deps", "--format", "--jobs", "-j", "-I", "--include", "--timings",
                               "-D", "--define", "-U", "--undefine", "--std", "--target", "--compile-commands", "--cache", "--no-cache", "--cache-size", "ORRISGATE_CACHE", "--help", "--version",
                               "ROOT [PATTERN ...]"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
