/*
 * Checks the string operations of Path with tables of specs and expected results, then
 * getFullFileSpec against a real directory. The table tests need no files, since joining,
 * splitting and case mapping work on the text alone. Making a spec absolute depends on the current
 * directory of the process, so the FullFileSpec fixture moves into a TestFolder and back again
 * around each of its tests.
 */
#include "FileSystem/Path.h"

#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using FileSystem::Path;

namespace {

TEST(Path, FileSpecJoinsWithTheSeparatorThePathUses)
{
    struct Row {
        const char* path;
        const char* name;
        const char* expected;
    };
    // A slash anywhere in the path wins over a backslash, and a path with neither gets a slash.
    // "1:" has the shape of a drive, but '1' is no letter, so it is joined like a plain directory
    // name.
    const Row rows[]{
        {"C:\\work", "*.h", "C:\\work\\*.h"},
        {"dir/", "a", "dir/a"},
        {"dir\\", "a", "dir\\a"},
        {"dir", "a", "dir/a"},
        {"a\\b/c", "x", "a\\b/c/x"},
        {"a/b\\c", "x", "a/b\\c/x"},
        {"", "name", "name"},
        {"C:", "a.h", "C:a.h"},   // drive-relative, not the drive's root
        {"z:", "a.h", "z:a.h"},
        {"C:\\", "a.h", "C:\\a.h"},
        {"1:", "a", "1:/a"},       // no drive letter
        {"CC:", "a", "CC:/a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " + " + row.name);
        EXPECT_EQ(Path::fileSpec(row.path, row.name), row.expected);
    }
}

TEST(Path, SplitsIntoPathNameAndExtension)
{
    struct Row {
        const char* spec;
        const char* path;
        const char* name;
        const char* nameWithoutExt;
        const char* ext;
    };
    // The name is cut at its first dot while the extension starts after the last one, so "a.b.c"
    // gives "a" and "c" and the middle part is in neither.
    const Row rows[]{
        {"file.txt", ".", "file.txt", "file", "txt"},
        {"src/File.TXT", "src/", "File.TXT", "File", "txt"},
        {"a.b.c", ".", "a.b.c", "a", "c"},
        {"archive.tar.gz", ".", "archive.tar.gz", "archive", "gz"},
        {"dir/.cfg", "dir/", ".cfg", "", "cfg"},
        {".cfg", ".", ".cfg", "", "cfg"},
        {"dir/", "dir/", "", "", ""},
        {"noext", ".", "noext", "noext", ""},
        {"dir.x/file", "dir.x/", "file", "file", ""},
        {"file.", ".", "file.", "file", ""},
        {"", ".", "", "", ""},
        {"C:\\src\\a.cpp", "C:\\src\\", "a.cpp", "a", "cpp"},
        // The slash is looked for first: the backslash after it is part of the name.
        {"a/b\\c.d", "a/", "b\\c.d", "b\\c", "d"},
        // Only a dot before the earlier of the last slash and the last backslash rules the extension out.
        {"x/y.z\\w", "x/", "y.z\\w", "y", "z\\w"},
        {"d.x\\e/f", "d.x\\e/", "f", "f", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.spec);
        EXPECT_EQ(Path::getPath(row.spec), row.path);
        EXPECT_EQ(Path::getName(row.spec, true), row.name);
        EXPECT_EQ(Path::getName(row.spec), row.name);
        EXPECT_EQ(Path::getName(row.spec, false), row.nameWithoutExt);
        EXPECT_EQ(Path::getExt(row.spec), row.ext);
    }
}

TEST(Path, CaseConversionTouchesAsciiLettersOnly)
{
    EXPECT_EQ(Path::toUpper("abc-1 Zz"), "ABC-1 ZZ");
    EXPECT_EQ(Path::toLower("ABC-1 Zz"), "abc-1 zz");
    EXPECT_EQ(Path::toUpper(""), "");
    std::string high;
    // The counter is an int because an unsigned char could never exceed 0xFF, and the loop would
    // not end.
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        high += static_cast<char>(byte);
    // These four are the direct neighbours of 'A', 'Z', 'a' and 'z', so a range that is off by one
    // would change them.
    high += "@[`{";
    EXPECT_EQ(Path::toLower(high), high);
    EXPECT_EQ(Path::toUpper(high), high);
    const std::string source = "MiXeD";
    Path::toLower(source);
    EXPECT_EQ(source, "MiXeD");
}

class FullFileSpec : public ::testing::Test {
protected:
    void SetUp() override
    {
        before = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
    }
    // TearDown runs before the members are destroyed, so the process has left the folder by the
    // time `folder` goes away.
    void TearDown() override { std::filesystem::current_path(before); }

    std::filesystem::path before;
    TestFolder folder;
};

TEST_F(FullFileSpec, IsAbsoluteForAnySpec)
{
    EXPECT_EQ(Path::getFullFileSpec("."), folder.path());
    EXPECT_EQ(Path::getFullFileSpec("nothing/here.txt"), folder / "nothing/here.txt");
    // An empty spec gives an empty result, not the current directory as "." does.
    EXPECT_EQ(Path::getFullFileSpec(""), "");
}

#ifndef _WIN32
// Far past the 256 bytes of the first buffer: the library asks again. (The
// Windows call itself stops at 260 characters without long-path support.)
TEST_F(FullFileSpec, HasNoLengthLimit)
{
    // The 40 components come to 510 characters and "leaf" makes it 514. None of them exists on
    // disk, which getFullFileSpec does not require.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "component-" + std::to_string(i) + "/";
    deep += "leaf";
    const std::string full = Path::getFullFileSpec(deep);
    EXPECT_GT(full.size(), 500u);
    EXPECT_EQ(full, folder / deep);
}
#endif

} // namespace
