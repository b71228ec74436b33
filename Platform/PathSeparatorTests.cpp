/*
 * Runs the path helpers over tables of literal strings, without touching the disk. Where the
 * platforms differ, a row holds both answers or picks one through onWindows, so the same cases
 * serve both builds.
 */
#include "Platform/PathSeparator.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathSeparator, JoinsWithOneSeparatorEvenAfterARoot)
{
    struct Row {
        std::string directory, name, posix, windows;
    };
    // On POSIX "C:\" does not end with a separator, so a slash is added after the backslash; on
    // Windows "/" counts as one, so "/lib64" gets no backslash.
    const Row rows[] = {
        {"/", "lib64", "/lib64", "/lib64"},
        {"/usr", "lib", "/usr/lib", "/usr\\lib"},
        {"C:\\", "x.h", "C:\\/x.h", "C:\\x.h"},
        {"C:\\src", "x.h", "C:\\src/x.h", "C:\\src\\x.h"},
        {"dir\\", "x", "dir\\/x", "dir\\x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.directory + " + " + row.name);
        EXPECT_EQ(inDirectory(row.directory, row.name), onWindows ? row.windows : row.posix);
    }
}

TEST(PathSeparator, SeparatorsOfThePlatform)
{
    EXPECT_TRUE(isPathSeparator('/'));
    EXPECT_EQ(isPathSeparator('\\'), onWindows) << "on POSIX a backslash is part of a name";
    EXPECT_FALSE(isPathSeparator(':'));
}

TEST(PathSeparator, NamesRelativeToARootWithSlashes)
{
    struct Row {
        std::string file, root, expected;
    };
    // With root "/r", "/rx/a.h" shares the prefix, but the next character is 'x', so the whole
    // path comes back. Root "/r/" already ends with a separator, so the cut falls right after it.
    const Row rows[] = {
        {"/r/a.h", "/r", "a.h"},
        {"/r/sub/b.h", "/r", "sub/b.h"},
        {"/a.h", "/", "a.h"},
        {"/r/sub/b.h", "/r/", "sub/b.h"},
        {"/rx/a.h", "/r", "/rx/a.h"}, // not below /r
        {"/r/x\\y.h", "/r", onWindows ? "x/y.h" : "x\\y.h"},
        {"C:\\r\\sub\\b.h", "C:\\r", onWindows ? "sub/b.h" : "C:\\r\\sub\\b.h"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(relativeName(row.file, row.root), row.expected);
    }
}

TEST(PathSeparator, AbsolutePathsOfThePlatform)
{
    struct Row {
        std::string path;
        bool posix, windows;
    };
    // "C:a.h" has a drive but no separator after the colon, so it is not absolute on either
    // platform.
    const Row rows[] = {
        {"/usr/a.h", true, true},   {"core/a.h", false, false}, {"", false, false},
        {"C:\\src\\a.h", false, true}, {"C:a.h", false, false}, {"\\\\server\\x", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(isAbsolutePath(row.path), onWindows ? row.windows : row.posix);
    }
}

} // namespace
