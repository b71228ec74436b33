// Runs the built program and checks what a user sees. Thread identities and
// the interleaving of the workers vary, so a pass is checked as sets and
// orders, never as one fixed text.
#include "Executive/MatchingFiles.h"
#include "TestSupport/RunProgram.h"
#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"
#include "Logger/LogText.h"
#include "Platform/PathSeparator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The program's output as it wrote it: each line end back to "\n".
std::string asWritten(const std::string& received)
{
    const std::string lineEnd = programLineEnd;
    std::string text;
    std::string::size_type from = 0;
    for (auto pos = received.find(lineEnd); pos != std::string::npos; pos = received.find(lineEnd, from)) {
        text.append(received, from, pos - from).push_back('\n');
        from = pos + lineEnd.size();
    }
    return text + received.substr(from);
}

// Checks one complete pass over `root`, whose absolute form is `absoluteRoot`:
// it analyses `expected`, by default what the platform's own tools find.
void expectCompletePass(const std::string& root, const std::string& absoluteRoot,
                        const std::vector<std::string>& patterns, std::vector<std::string> expected = {})
{
    if (expected.empty())
        expected = matchingFiles(absoluteRoot, patterns.empty() ? std::vector<std::string>{"*"} : patterns);
    std::string arguments = quotedArgument(root), echo = root + " ";
    for (const auto& p : patterns) {
        arguments += " " + quotedArgument(p);
        echo += p + " ";
    }
    const ProgramResult r = runProgram(ORRISGATE_EXE, arguments);
    const std::string out = asWritten(r.out);
    EXPECT_EQ(r.status, 0);

    const std::string opening = "\n  Testing Orrisgate\n -------------------\n  commandline: " + echo +
                                "\n  Pass #1 starting"
                                "\n  numFilesProcessed will be displayed as zero until FileMgr"
                                "\n  notifies TableMerge of the number of files processed\n";
    EXPECT_EQ(out.substr(0, opening.size()), opening);
    EXPECT_EQ(occurrences(out, "\n  starting table merge"), 1u);
    EXPECT_EQ(occurrences(out, "\n  starting file search"), 1u);
    EXPECT_EQ(occurrences(out, "\n------- done event handled in TableMerge -------"), 1u);

    std::vector<std::string> analysed = textsAfter(out, "\n  analyzing file \"", "\"");
    std::sort(analysed.begin(), analysed.end());
    // With no pattern the search uses "*.*", which matches every name.
    EXPECT_EQ(analysed, expected);
    // Each line is whole: the path, then the thread's identity up to the next text.
    for (const auto& rest : textsAfter(out, "\n  analyzing file \"")) {
        const auto tail = rest.find("\" on thread ");
        ASSERT_NE(tail, std::string::npos) << rest;
        const std::string id = rest.substr(tail + 12);
        EXPECT_TRUE(!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) << rest;
    }

    const std::vector<std::string> banners = textsAfter(out, "\n -----------------\n    mock ");
    std::multiset<std::string> expectedBanners{"quit"};
    for (size_t n = 1; n <= analysed.size(); ++n)
        expectedBanners.insert("Table" + std::to_string(n));
    EXPECT_EQ(std::multiset<std::string>(banners.begin(), banners.end()), expectedBanners);

    // The last count lines show the count and every item taken; the release
    // follows the last banner, and the completion line and the two line ends
    // close the output.
    const auto files = textsAfter(out, "\n  tm - numFilesProcessed = ");
    const auto taken = textsAfter(out, "\n  tm - numTablesProcessed = ");
    ASSERT_FALSE(files.empty());
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(files.back(), std::to_string(analysed.size()));
    EXPECT_EQ(taken.back(), std::to_string(analysed.size() + 1));
    EXPECT_EQ(occurrences(out, "\n  releasing future"), 1u);
    EXPECT_LT(out.rfind("\n    mock "), out.find("\n  releasing future"));
    const std::string closing = "\n -----------------\n  releasing future\n  Pass #1 - Type Analysis complete\n\n\n";
    const std::string closingAfterCounts = "\n  tm - numTablesProcessed = " + std::to_string(analysed.size() + 1) +
                                           "\n  releasing future\n  Pass #1 - Type Analysis complete\n\n\n";
    const auto endsWith = [&](const std::string& tail) {
        return out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith(closing) || endsWith(closingAfterCounts)) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
}

} // namespace

TEST(Pass, OverATreeReportsEveryMatchingFileOnce)
{
    TestFolder tree;
    // UPPER.H and Mixed.Cpp match on Windows only; on Windows back\slash.cpp
    // is slash.cpp in the folder back.
    for (const char* f : {"a.h", "b.cpp", "c.txt", ".hidden.h", "with space.h", "back\\slash.cpp", "sub/d.h",
                          "sub/e.cpp", "sub/deep/er/f.h", "sub/deep/g.txt", "other/h.cpp", "x.h.txt", "UPPER.H",
                          "sub/Mixed.Cpp"})
        tree.write(f);
    tree.makeDirectory("empty");
    tree.makeDirectory("dir.h");
    // A link loop is never entered, and a link to a directory is a file:
    // dirlink.h is analysed, once, on both platforms.
    const bool linked =
        makeDirectoryLink("../..", tree / "sub/deep/loop") && makeDirectoryLink("sub", tree / "dirlink.h");
    if (!onWindows || runningUnderWine()) {
        ASSERT_TRUE(linked);
    }
    if (!onWindows) // a link to a file is reported as a file
        std::filesystem::create_symlink(tree / "a.h", tree / "alias.h");
    expectCompletePass(tree.path(), tree.path(), {"*.h", "*.cpp"});
    if (linked) {
        const std::string arguments = quotedArgument(tree.path()) + " " + quotedArgument("*.h");
        const std::string out = runProgram(ORRISGATE_EXE, arguments).out;
        EXPECT_EQ(occurrences(out, "dirlink.h\""), 1u);
    }
}

// Names in Greek, Japanese and with an emoji, spelled in UTF-8 in the echo
// and in every analysis line; "Omega" and "Odir" are what a narrow code page
// makes of the Greek ones, and must stay apart.
TEST(Pass, NamesInAnyScriptAreAnalysedAsSpelled)
{
    TestFolder tree;
    for (const char* f : {"\xCE\xA9mega.h", "Omega.h", "\xE6\x97\xA5\xE6\x9C\xAC.h", "\xF0\x9F\x98\x80.cpp",
                          "\xCE\xA9" "dir/x.h", "Odir/y.h", "\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x8E\x89/z.cpp"})
        tree.write(f);
    expectCompletePass(tree.path(), tree.path(), {"*.h", "*.cpp"});
    const std::string root = tree / "\xE6\x97\xA5\xE6\x9C\xAC"; // given on the command line
    expectCompletePass(root, root, {"*.cpp"});
}

// On Windows a folder name may hold a lone surrogate: given as the root, it
// reaches the program through the wide command line and is walked as itself.
TEST(Pass, RootWhoseNameIsNoValidUtf16)
{
    TestFolder tree;
    if (!makeEntryNamed(tree.path(), u"r\xD800", true))
        GTEST_SKIP() << "only Windows names can hold a lone surrogate";
    const std::string root = tree.path() + "\\r\xED\xA0\x80";
    tree.write("other.h"); // beside the root: not analysed
    ASSERT_TRUE(makeEntryNamed(root, u"in.h", false));
    expectCompletePass(root, root, {"*.h"}, {root + "\\in.h"});
}

// 20 levels of 100-character names: every level's file is analysed.
TEST(Pass, TreeFarDeeperThanTheClassicPathLimit)
{
    TestFolder tree;
    std::string relative;
    std::vector<std::string> expected;
    for (int level = 0; level < 20; ++level) {
        relative += (level ? "/" : "") + std::string(1, char('a' + level)) + std::string(99, 'x');
        tree.write(relative + "/f" + std::to_string(level) + ".h");
        expected.push_back((tree / relative) + pathSeparator + "f" + std::to_string(level) + ".h");
    }
    std::sort(expected.begin(), expected.end());
    expectCompletePass(tree.path(), tree.path(), {"*.h"}, expected);
}

TEST(Pass, ArgumentForms)
{
    TestFolder tree;
    tree.write("top.h");
    tree.write("src/one.h");
    tree.write("src/two.cpp");
    tree.write("src/inner/three.h");
    tree.write("only.txt");
    struct Row {
        std::string root;
        std::string absoluteRoot;
        std::vector<std::string> patterns;
    };
    const Row rows[] = {
        {tree.path(), tree.path(), {}},                           // root alone: every file
        // A trailing separator: Windows keeps it in the full path.
        {(tree / "src") + "/", (tree / "src") + (onWindows ? "\\" : ""), {"*.h"}},
        {tree.path(), tree.path(), {"*.h", "*.h"}},              // duplicate pattern: twice
        {tree.path(), tree.path(), {"*.none"}},                  // no match
        {(tree / "missing"), (tree / "missing"), {"*.h"}},   // root that does not exist
        {(tree / "only.txt"), (tree / "only.txt"), {"*.h"}}, // root that is a file
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.root);
        expectCompletePass(row.root, row.absoluteRoot, row.patterns);
    }
}

TEST(Pass, RelativeRootIsAnalysedUnderAbsolutePaths)
{
    TestFolder tree;
    tree.write("src/one.h");
    tree.write("src/inner/two.h");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(tree.path());
    expectCompletePass("src", (tree / "src"), {"*.h"});
    expectCompletePass(".", tree.path(), {"*.h"});
    std::filesystem::current_path(previous);
}

TEST(Pass, OverThousandsOfFilesLosesAndDoublesNothing)
{
    TestFolder tree;
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 100; ++f)
            tree.write("d" + std::to_string(d / 10) + "/d" + std::to_string(d) + "/f" + std::to_string(f) +
                      (f % 3 == 0 ? ".txt" : f % 3 == 1 ? ".h" : ".cpp"));
    expectCompletePass(tree.path(), tree.path(), {"*.h", "*.cpp"});
}
