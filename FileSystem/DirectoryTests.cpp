#include "FileSystem/Directory.h"

#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using FileSystem::Directory;
using FileSystem::DirectorySearch;
using FileSystem::Listing;

namespace {

Listing sorted(Listing names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// A small tree: files and subdirectories, some of each matching "*.cpp".
class Listings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : {"a.cpp", "b.h", "noext"})
            folder.write(file, "x");
        folder.write("dir.cpp/inner.cpp");
        folder.makeDirectory("sub");
    }
    TestFolder folder;
};

TEST_F(Listings, FilesAndDirectoriesComeApartWithBareNames)
{
    EXPECT_EQ(sorted(Directory::getFiles(folder.path(), "*.*")), (Listing{"a.cpp", "b.h", "noext"}));
    EXPECT_EQ(sorted(Directory::getFiles(folder.path(), "*.cpp")), Listing{"a.cpp"});
    // Windows matches names whatever their case.
    EXPECT_EQ(sorted(Directory::getFiles(folder.path(), "*.CPP")), onWindows ? Listing{"a.cpp"} : Listing{});
    EXPECT_EQ(sorted(Directory::getDirectories(folder.path(), "*.*")), (Listing{".", "..", "dir.cpp", "sub"}));
    EXPECT_EQ(sorted(Directory::getDirectories(folder.path(), "*.cpp")), Listing{"dir.cpp"});
}

TEST_F(Listings, TrailingSeparatorGivesTheSameListing)
{
    EXPECT_EQ(Directory::getFiles(folder.path() + "/", "*.*"), Directory::getFiles(folder.path(), "*.*"));
    EXPECT_EQ(Directory::getDirectories(folder.path() + "/", "*.*"), Directory::getDirectories(folder.path(), "*.*"));
    if (onWindows) { // where the backslash separates too
        EXPECT_EQ(Directory::getFiles(folder.path() + "\\", "*.*"), Directory::getFiles(folder.path(), "*.*"));
    }
}

TEST_F(Listings, NothingToListGivesEmptyListings)
{
    folder.makeDirectory("empty");
    for (const std::string& path : {folder / "missing", folder / "a.cpp", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Directory::getFiles(path, "*.*").empty());
        EXPECT_TRUE(Directory::getDirectories(path, "*.*").empty());
    }
    EXPECT_TRUE(Directory::getFiles(folder / "empty", "*.*").empty());
    EXPECT_TRUE(Directory::getFiles(folder.path(), "*.zip").empty());
}

// The error tells a directory that was read, whatever matched, from one
// that could not be listed.
TEST_F(Listings, AFailedListingSaysWhy)
{
    folder.makeDirectory("empty");
    struct Row {
        std::string path;
        const char* pattern;
        bool fails;
    };
    const Row rows[] = {
        {folder / "empty", "*.*", false},
        {folder.path(), "*.zip", false},
        {folder.path(), "*.*", false},
        {folder / "missing", "*.*", true},
        {folder / "a.cpp", "*.*", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + " " + row.pattern);
        std::string error = "stale";
        Directory::getDirectories(row.path, row.pattern, error);
        EXPECT_EQ(!error.empty(), row.fails) << error;
    }
}

// A pattern names entries of the listed directory only: one that reaches
// into another directory matches nothing, whatever exists there.
TEST_F(Listings, PatternsWithASeparatorMatchNothing)
{
    folder.write("sub/deep.cpp");
    folder.makeDirectory("sub/inner");
    std::vector<std::string> patterns = {"sub/*.cpp", "sub/*", "*/*", "../*", "./a.cpp", "/*", "sub/"};
    if (onWindows)
        patterns.insert(patterns.end(), {"sub\\*.cpp", "sub\\*", "..\\*", "\\*"});
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(Directory::getFiles(folder.path(), pattern), Listing{});
        EXPECT_EQ(Directory::getDirectories(folder.path(), pattern), Listing{});
        EXPECT_EQ(DirectorySearch().firstFile(folder.path(), pattern), "");
    }
}

#ifndef _WIN32
// On POSIX a backslash is part of a name, in a pattern as in the name.
TEST_F(Listings, BackslashInAPatternIsACharacterOnPosix)
{
    folder.write("x\\y.cpp");
    EXPECT_EQ(Directory::getFiles(folder.path(), "x\\*"), Listing{"x\\y.cpp"});
}
#endif

// Patterns far longer than a path on Windows: a run of "*" is still "*".
TEST_F(Listings, LongPatternsMatchAsShortOnesDo)
{
    struct Row {
        std::string pattern;
        Listing files;
    };
    const Row rows[] = {
        {std::string(300, '*'), {"a.cpp", "b.h", "noext"}},
        {std::string(150, '*') + ".cpp" + std::string(150, '*'), {"a.cpp"}},
        {"a" + std::string(400, '*') + "p", {"a.cpp"}},
        {std::string(300, '?'), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(sorted(Directory::getFiles(folder.path(), row.pattern)), row.files);
    }
    if (!onWindows) { // where the lookup spec itself has no length limit
        const std::string longName(200, 'l');
        folder.write("long/" + longName);
        std::string pattern;
        for (int i = 0; i < 150; ++i)
            pattern += "*l";
        EXPECT_EQ(Directory::getFiles(folder / "long", pattern), Listing{longName});
    }
}

TEST_F(Listings, SearchKindsCanBeMixedAndRestarted)
{
    DirectorySearch search;
    EXPECT_EQ(search.firstFile(folder.path(), "a.*"), "a.cpp");
    EXPECT_EQ(search.nextFile(), "");
    EXPECT_EQ(search.nextFile(), "");
    // A new first operation ends the old enumeration and starts another.
    EXPECT_EQ(search.firstDirectory(folder.path(), "s*"), "sub");
    EXPECT_EQ(search.nextDirectory(), "");
    EXPECT_EQ(search.firstFile(folder / "missing", "*"), "");
    EXPECT_EQ(search.nextFile(), "");
    search.close();
    search.close();
}

// A link is listed as a file, whatever it points to, so a tree walk never
// enters it; a loop of links cannot trap the walk. On Windows a directory
// link is a reparse point that carries the directory bit too.
TEST_F(Listings, LinksAreFiles)
{
    if (!makeDirectoryLink("sub", folder / "link") || !makeDirectoryLink("..", folder / "sub/loop"))
        GTEST_SKIP() << "no directory links here";
    EXPECT_EQ(sorted(Directory::getFiles(folder.path(), "*")), (Listing{"a.cpp", "b.h", "link", "noext"}));
    EXPECT_EQ(sorted(Directory::getDirectories(folder.path(), "*")), (Listing{".", "..", "dir.cpp", "sub"}));
    EXPECT_EQ(sorted(Directory::getDirectories(folder / "sub", "*")), (Listing{".", ".."}));
    EXPECT_EQ(Directory::getFiles(folder / "sub", "*"), Listing{"loop"});
    EXPECT_FALSE(Directory::exists(folder / "link"));
    EXPECT_FALSE(Directory::exists(folder / "sub/loop"));
    EXPECT_TRUE(Directory::exists(folder / "sub"));
}

#ifndef _WIN32

TEST_F(Listings, UnreadableDirectoryListsNothing)
{
    if (runningAsRoot())
        GTEST_SKIP() << "permissions do not bite for root";
    std::filesystem::permissions(folder / "sub", std::filesystem::perms::none);
    EXPECT_TRUE(Directory::getFiles(folder / "sub", "*").empty());
    EXPECT_TRUE(Directory::getDirectories(folder / "sub", "*").empty());
}

#endif

TEST(Directory, CreateAndRemoveReportFailureAsTrue)
{
    TestFolder folder;
    const std::string fresh = folder / "fresh";
    EXPECT_FALSE(Directory::exists(fresh));
    EXPECT_FALSE(Directory::create(fresh));
    EXPECT_TRUE(Directory::exists(fresh));
    EXPECT_TRUE(Directory::create(fresh));
    EXPECT_TRUE(Directory::create(folder / "no/parent"));

    folder.write("fresh/entry");
    EXPECT_TRUE(Directory::remove(fresh));
    EXPECT_TRUE(Directory::exists(fresh));
    std::filesystem::remove(folder / "fresh/entry");
    EXPECT_FALSE(Directory::remove(fresh));
    EXPECT_FALSE(Directory::exists(fresh));
    EXPECT_TRUE(Directory::remove(fresh));

    folder.write("file");
    EXPECT_FALSE(Directory::exists(folder / "file"));
    EXPECT_TRUE(Directory::exists("."));
}

class CurrentDirectory : public ::testing::Test {
protected:
    void SetUp() override { before = std::filesystem::current_path(); }
    void TearDown() override { std::filesystem::current_path(before); }

    std::filesystem::path before;
    TestFolder folder;
};

TEST_F(CurrentDirectory, SetChangesItOrLeavesItAsItWas)
{
    EXPECT_TRUE(Directory::setCurrentDirectory(folder.path()));
    EXPECT_EQ(Directory::getCurrentDirectory(), folder.path());
    EXPECT_FALSE(Directory::setCurrentDirectory(folder / "missing"));
    EXPECT_EQ(Directory::getCurrentDirectory(), folder.path());
    // Relative paths now mean paths in the folder.
    folder.write("here.txt");
    EXPECT_EQ(Directory::getFiles(".", "*.txt"), Listing{"here.txt"});
}

#ifndef _WIN32
// Far past the 260 bytes of the first buffer: the library asks again. (A
// Windows process needs long-path support to stand that deep.)
TEST_F(CurrentDirectory, HasNoLengthLimit)
{
    std::string deep = folder.path();
    for (int i = 0; i < 30; ++i)
        deep += "/component-" + std::to_string(i);
    std::filesystem::create_directories(deep);
    ASSERT_TRUE(Directory::setCurrentDirectory(deep));
    EXPECT_GT(deep.size(), 400u);
    EXPECT_EQ(Directory::getCurrentDirectory(), deep);
}
#endif

} // namespace
