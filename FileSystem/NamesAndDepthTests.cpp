// Names in any script and paths of any length, through every part of the
// library: listings, snapshots, files, copies, directories and full paths.
#include "FileSystem/FileSystem.h"

#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"
#include "Platform/Wtf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace FileSystem;

namespace {

Listing sorted(Listing names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Greek, Japanese and an emoji (a surrogate pair in UTF-16); "Omega" and
// "Odir" are what a conversion to a narrow code page would make of the Greek.
class Names : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : {"\xCE\xA9mega.h", "Omega.h", "\xE6\x97\xA5\xE6\x9C\xAC.h", "\xF0\x9F\x98\x80.cpp",
                                 "\xCE\xA9" "dir/x.h", "Odir/y.h", "\xE6\x97\xA5\xE6\x9C\xAC/z.h"})
            folder.write(file, "12345");
    }
    TestFolder folder;
};

} // namespace

TEST_F(Names, AreListedAndFoundSpelledInUtf8)
{
    EXPECT_EQ(sorted(Directory::getFiles(folder.path(), "*.h")),
              (Listing{"Omega.h", "\xCE\xA9mega.h", "\xE6\x97\xA5\xE6\x9C\xAC.h"}));
    EXPECT_EQ(Directory::getFiles(folder.path(), "*.cpp"), Listing{"\xF0\x9F\x98\x80.cpp"});
    EXPECT_EQ(sorted(Directory::getDirectories(folder.path(), "*")),
              (Listing{".", "..", "Odir", "\xCE\xA9" "dir", "\xE6\x97\xA5\xE6\x9C\xAC"}));
    // Each folder is itself, not the one its name would fold to.
    EXPECT_EQ(Directory::getFiles(folder / "\xCE\xA9" "dir", "*"), Listing{"x.h"});
    EXPECT_EQ(Directory::getFiles(folder / "\xE6\x97\xA5\xE6\x9C\xAC", "*"), Listing{"z.h"});
    EXPECT_TRUE(Directory::exists(folder / "\xCE\xA9" "dir"));
    EXPECT_EQ(Path::getFullFileSpec(folder / "\xCE\xA9" "dir/../\xE6\x97\xA5\xE6\x9C\xAC"),
              folder / "\xE6\x97\xA5\xE6\x9C\xAC");

    const FileInfo info(folder / "\xE6\x97\xA5\xE6\x9C\xAC.h");
    ASSERT_TRUE(info.good());
    EXPECT_EQ(info.name(), "\xE6\x97\xA5\xE6\x9C\xAC.h");
    EXPECT_EQ(info.size(), 5u);
}

TEST_F(Names, AreOpenedCopiedAndRemovedAsThemselves)
{
    const std::string emoji = folder / "\xF0\x9F\x98\x80.cpp";
    {
        File out(emoji);
        ASSERT_TRUE(out.open(File::output, File::binary));
        out.putBlock(Block("abc", "abc" + 3));
    }
    EXPECT_EQ(folder.read("\xF0\x9F\x98\x80.cpp"), "abc");
    File in(folder / "\xCE\xA9mega.h");
    ASSERT_TRUE(in.open(File::input, File::text));
    EXPECT_EQ(in.getLine(), "12345");

    const std::string copy = folder / "\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xB3\xE3\x83\x94\xE3\x83\xBC.h";
    EXPECT_TRUE(File::copy(folder / "\xCE\xA9mega.h", copy, true));
    EXPECT_EQ(folder.read("\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xB3\xE3\x83\x94\xE3\x83\xBC.h"), "12345");
    EXPECT_EQ(folder.read("Omega.h"), "12345");
    EXPECT_TRUE(File::remove(copy));
    EXPECT_FALSE(File::exists(copy));
    EXPECT_FALSE(Directory::create(folder / "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"));
    EXPECT_TRUE(Directory::exists(folder / "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"));
    EXPECT_FALSE(Directory::remove(folder / "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"));
}

// A name that is no valid UTF-16 (a lone surrogate) can only be made on
// Windows; it comes back in WTF-8 and that spelling reaches it again.
TEST(LoneSurrogateName, SurvivesTheRoundTrip)
{
    TestFolder folder;
    const std::u16string file = u"a\xD800" u"b.h", directory = u"\xDC00" u"dir";
    if (!makeEntryNamed(folder.path(), file, false) || !makeEntryNamed(folder.path(), directory, true))
        GTEST_SKIP() << "only Windows names can hold a lone surrogate";
    const std::string fileName = utf16ToWtf8(file), directoryName = utf16ToWtf8(directory);
    EXPECT_EQ(Directory::getFiles(folder.path(), "*.h"), Listing{fileName});
    EXPECT_EQ(sorted(Directory::getDirectories(folder.path(), "*")), (Listing{".", "..", directoryName}));

    const std::string filePath = folder.path() + "\\" + fileName;
    const FileInfo info(filePath);
    ASSERT_TRUE(info.good());
    EXPECT_EQ(info.name(), fileName);
    EXPECT_TRUE(File::copy(filePath, folder.path() + "\\" + directoryName + "\\" + fileName, true));
    EXPECT_EQ(Directory::getFiles(folder.path() + "\\" + directoryName, "*"), Listing{fileName});
    EXPECT_TRUE(File::remove(filePath));
    EXPECT_TRUE(Directory::getFiles(folder.path(), "*.h").empty());
}

// 20 levels of 100-character names: over 2,000 characters, far beyond the
// classic 260 of Windows.
TEST(Depth, EveryOperationWorksTwentyLevelsDown)
{
    TestFolder folder;
    std::vector<std::string> levels{folder.path()};
    for (int level = 0; level < 20; ++level) {
        levels.push_back(Path::fileSpec(levels.back(), std::string(1, char('a' + level)) + std::string(99, 'x')));
        ASSERT_FALSE(Directory::create(levels.back())) << "level " << level;
    }
    const std::string deep = levels.back();
    ASSERT_GT(deep.size(), 2000u);
    EXPECT_TRUE(Directory::exists(deep));
    EXPECT_EQ(Path::getFullFileSpec(deep), deep);

    const std::string file = Path::fileSpec(deep, "file.h");
    {
        File out(file);
        ASSERT_TRUE(out.open(File::output, File::text));
        out.putLine("deep");
    }
    File in(file);
    ASSERT_TRUE(in.open(File::input, File::text));
    EXPECT_EQ(in.getLine(), "deep");
    in.close();
    const FileInfo info(file);
    ASSERT_TRUE(info.good());
    EXPECT_EQ(info.size(), onWindows ? 6u : 5u); // "deep" and the line end on disk

    EXPECT_TRUE(File::copy(file, Path::fileSpec(deep, "copy.h"), true));
    EXPECT_EQ(sorted(Directory::getFiles(deep, "*.h")), (Listing{"copy.h", "file.h"}));
    EXPECT_TRUE(File::remove(file));
    EXPECT_TRUE(File::remove(Path::fileSpec(deep, "copy.h")));
    for (auto level = levels.rbegin(); level + 1 != levels.rend(); ++level)
        EXPECT_FALSE(Directory::remove(*level)) << *level;
    EXPECT_FALSE(Directory::exists(levels[1]));
}
