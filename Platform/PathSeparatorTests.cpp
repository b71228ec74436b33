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

} // namespace
