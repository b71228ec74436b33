// Passes run in this process on GlobalPool. No test calls stop(): that would
// end the pool's workers for every later test in the process.
#include "TypeAnalysis/TypeAnalyzer.h"

#include "TestSupport/TestFolder.h"
#include "Logger/LogText.h"
#include "Logger/Logger.h"
#include "Platform/PathSeparator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one pass left behind. The table numbers run on across the process, so the counter's value
// from before the pass is kept to work out the names to expect.
struct PassLog {
    std::vector<std::string> analysed; // file specs, sorted
    // A multiset, because workers may deliver the tables in any order and a table merged twice
    // must still show.
    std::multiset<std::string> banners;
    size_t tableBase = 0;              // tableCount before the pass
    size_t released = 0;
    std::string text;
};

// Runs one whole pass with MainLog captured in a string. The analyzer's scope closes before the
// log is stopped, so its destructor has waited for every posted item and none of them still writes
// when the text is read.
PassLog runPass(const std::string& root, const std::vector<std::string>& patterns)
{
    std::ostringstream out;
    MainLog.attach(&out);
    MainLog.start();
    PassLog result;
    result.tableBase = tableCount.load();
    {
        TypeAnalyzer analyzer(root);
        for (const auto& p : patterns)
            analyzer.addPattern(p);
        analyzer.start();
        result.released = analyzer.wait();
    } // destroying it right away must be safe
    MainLog.stop();
    MainLog.attach(nullptr);
    result.text = out.str();

    // The captured text is MainLog's, where analyzeFile() writes full paths; the similar line with
    // the bare name goes to TraceLog.
    result.analysed = textsAfter(result.text, "\n  analyzing file \"", "\"");
    std::sort(result.analysed.begin(), result.analysed.end());
    for (const auto& item : textsAfter(result.text, "\n    mock "))
        result.banners.insert(item);
    return result;
}

// The banners that a pass over `count` files should leave: base 7 and count 2 give "quit",
// "Table8" and "Table9", and count 0 gives "quit" alone.
std::multiset<std::string> tables(size_t base, size_t count)
{
    std::multiset<std::string> names{"quit"};
    for (size_t n = base + 1; n <= base + count; ++n)
        names.insert("Table" + std::to_string(n));
    return names;
}

std::string join(const std::string& dir, const std::string& name)
{
    return dir + pathSeparator + name;
}

} // namespace

TEST(TypeAnalyzer, AnalysesEveryFileUnderItsFullPathAndMergesEveryTable)
{
    TestFolder tree;
    for (const char* f : {"a.h", "b.cpp", "skip.txt", "sub/c.h", "sub/deeper/d.cpp"})
        tree.write(f);
    // skip.txt matches neither pattern, so four of the five files count.
    const PassLog pass = runPass(tree.path(), {"*.h", "*.cpp"});

    std::vector<std::string> expected = {join(tree.path(), "a.h"), join(tree.path(), "b.cpp"),
                                         join(join(tree.path(), "sub"), "c.h"),
                                         join(join(join(tree.path(), "sub"), "deeper"), "d.cpp")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pass.analysed, expected);
    EXPECT_EQ(pass.released, 4u);
    EXPECT_EQ(pass.banners, tables(pass.tableBase, 4));
    EXPECT_EQ(tableCount.load(), pass.tableBase + 4);

    // Both items announce themselves; the count and the release close the log.
    EXPECT_NE(pass.text.find("\n  starting table merge"), std::string::npos);
    EXPECT_NE(pass.text.find("\n  starting file search"), std::string::npos);
    EXPECT_NE(pass.text.find("\n------- done event handled in TableMerge -------"), std::string::npos);
    // The release is the last text of the pass and follows every banner.
    const std::string release = "\n  releasing future";
    // On a shorter text the unsigned subtraction below would wrap, so the test ends here instead.
    ASSERT_GE(pass.text.size(), release.size());
    EXPECT_EQ(pass.text.substr(pass.text.size() - release.size()), release);
    // Without any banner rfind() returns npos, the largest value, and the comparison fails too.
    EXPECT_LT(pass.text.rfind("\n    mock "), pass.text.size() - release.size());
}

TEST(TypeAnalyzer, AFileMatchedByTwoPatternsIsAnalysedTwice)
{
    TestFolder tree;
    tree.write("x.h");
    const PassLog pass = runPass(tree.path(), {"*.h", "x.*"});
    // The file is reported once for each pattern and doFile() posts an item each time, so two
    // equal paths and two tables are expected.
    const std::vector<std::string> expected(2, join(tree.path(), "x.h"));
    EXPECT_EQ(pass.analysed, expected);
    EXPECT_EQ(pass.banners, tables(pass.tableBase, 2));
    EXPECT_EQ(pass.released, 2u);
}

TEST(TypeAnalyzer, APassThatFindsNothingCompletes)
{
    TestFolder tree;
    tree.write("only.txt");
    // A root without a match, one that does not exist and one that is a file must each still bring
    // the merge its "quit" and let wait() return.
    for (const std::string& root : {tree.path(), (tree / "missing"), (tree / "only.txt")}) {
        SCOPED_TRACE(root);
        const PassLog pass = runPass(root, {"*.h"});
        EXPECT_TRUE(pass.analysed.empty());
        EXPECT_EQ(pass.released, 0u);
        EXPECT_EQ(pass.banners, tables(pass.tableBase, 0));
        EXPECT_NE(pass.text.find("\n  releasing future"), std::string::npos);
    }
}

TEST(TypeAnalyzer, RepeatedPassesLoseAndDoubleNothing)
{
    TestFolder tree;
    // Four directories of six files make 24; odd numbers become .h and even ones .cpp, so both
    // patterns find files in every directory.
    for (int d = 0; d < 4; ++d)
        for (int f = 0; f < 6; ++f)
            tree.write("d" + std::to_string(d) + "/f" + std::to_string(f) + (f % 2 ? ".h" : ".cpp"));
    for (int run = 0; run < 200; ++run) {
        SCOPED_TRACE("pass " + std::to_string(run));
        const PassLog pass = runPass(tree.path(), {"*.h", "*.cpp"});
        ASSERT_EQ(pass.analysed.size(), 24u);
        // The size alone would miss one path lost and another doubled; the set shows that all 24
        // differ.
        ASSERT_EQ(std::set<std::string>(pass.analysed.begin(), pass.analysed.end()).size(), 24u);
        ASSERT_EQ(pass.banners, tables(pass.tableBase, 24));
        ASSERT_EQ(pass.released, 24u);
    }
}
