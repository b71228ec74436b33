/*
 * Checks GetFullPathNameA, GetCurrentDirectoryA and SetCurrentDirectoryA against a real folder.
 * The fixture makes "work" the current directory, so relative specs have a known base, and two
 * helpers turn the buffer calls into strings. The cases cover lexical folding, the sizes returned
 * when a buffer is too small, and changes of directory that succeed or fail.
 */
#include "Platform/FileApi.h"
#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A result of 0 means failure and one of at least the buffer's size means the text did not fit;
// both fail the test and give an empty string, so the buffer is not read past its end.
std::string fullPath(const std::string& spec)
{
    char buffer[1024];
    const DWORD length = GetFullPathNameA(spec.c_str(), sizeof buffer, buffer, nullptr);
    EXPECT_GT(length, 0u) << spec;
    EXPECT_LT(length, sizeof buffer) << spec;
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string currentDirectory()
{
    char buffer[1024];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

// Runs the test inside a fresh folder as the current directory, and puts the
// process's current directory back afterwards.
class PathCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be read before the change below, or TearDown would return to the test's own folder.
        before = std::filesystem::current_path();
        folder.makeDirectory("work");
        std::filesystem::current_path(folder / "work");
    }
    // Runs before the members are destroyed, so the process has left the folder when its
    // TestFolder goes away.
    void TearDown() override { std::filesystem::current_path(before); }

    std::filesystem::path before;
    TestFolder folder;
};

TEST_F(PathCalls, FullPathsAreFoldedLexically)
{
    const std::string cwd = folder / "work";
    const std::string parent = folder.path();
    struct Row {
        std::string spec;
        std::string expected;
    };
#ifdef _WIN32
    // Backslashes, and a trailing separator is kept. A path rooted without a
    // drive takes the current directory's drive; under Wine one that begins
    // with "/" is a Linux path instead, on drive Z:.
    ASSERT_EQ(cwd.substr(1, 2), ":\\");
    const std::string drive = cwd.substr(0, 2);
    const std::vector<Row> rows{
        {".", cwd},
        {"src", cwd + "\\src"},
        {"src/", cwd + "\\src\\"},
        {"a/./b/../c", cwd + "\\a\\c"},
        {"../x", parent + "\\x"},
        {"\\x\\..\\y", drive + "\\y"},
        {"C:/a/./b", "C:\\a\\b"},
        {"\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y"},
        {"/usr/../tmp", runningUnderWine() ? std::string("Z:\\tmp") : drive + "\\tmp"},
    };
#else
    const std::vector<Row> rows{
        {".", cwd},
        {"src", cwd + "/src"},
        {"src/", cwd + "/src"},
        {"src//x/./y/../z", cwd + "/src/x/z"},
        {"../x", parent + "/x"},
        {"a\\b", cwd + "/a\\b"},
        {"/", "/"},
        {"/..", "/"},
        {"///a//b/", "/a/b"},
        {"/a/b/../../..", "/"},
        {cwd + "/link/..", cwd}, // never resolved through the link
    };
    // The relative name puts the link in "work", pointing at its parent. Following it would make
    // "link/.." the parent of the test folder; folding the text alone gives "work".
    std::filesystem::create_directory_symlink(folder.path(), "link");
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.spec);
        EXPECT_EQ(fullPath(row.spec), row.expected);
    }
    char buffer[8] = "";
    EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
}

TEST_F(PathCalls, BuffersTooSmallReportTheSizeNeeded)
{
    const std::string expected = fullPath("missing/name.txt");
    // Exactly room for the text and its terminator; the '#' fill shows whether a failed call wrote
    // anything.
    std::vector<char> buffer(expected.size() + 1, '#');
    // One byte short: nothing is written and the size with terminator comes back.
    EXPECT_EQ(GetFullPathNameA("missing/name.txt", DWORD(expected.size()), buffer.data(), nullptr),
              expected.size() + 1);
    EXPECT_EQ(buffer[0], '#');
    // Receives a pointer into the buffer, at the last component.
    LPSTR filePart = nullptr;
    EXPECT_EQ(GetFullPathNameA("missing/name.txt", DWORD(buffer.size()), buffer.data(), &filePart), expected.size());
    EXPECT_EQ(std::string(buffer.data()), expected);
    ASSERT_NE(filePart, nullptr);
    EXPECT_EQ(std::string(filePart), "name.txt");

    const std::string cwd = currentDirectory();
    EXPECT_EQ(cwd, folder / "work");
    // Without room for the terminator, the call returns the length plus one, as it does for a null
    // buffer of size 0.
    EXPECT_EQ(GetCurrentDirectoryA(DWORD(cwd.size()), buffer.data()), cwd.size() + 1);
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), cwd.size() + 1);
}

TEST_F(PathCalls, SetCurrentDirectoryChangesItOrLeavesIt)
{
    // A failed change must leave the current directory as it was.
    EXPECT_EQ(SetCurrentDirectoryA("missing"), 0);
    EXPECT_EQ(currentDirectory(), folder / "work");
    EXPECT_NE(SetCurrentDirectoryA(".."), 0);
    EXPECT_EQ(currentDirectory(), folder.path());
}

} // namespace
