/*
 * Each test puts real entries into a fresh TestFolder, builds a FileInfo from their path and
 * compares what the object reports with what was written. The entry has to be in its final state
 * before the FileInfo is built, because the object answers from what it read at construction.
 * Comparisons are made between two such objects, by write time, size or name. Expected attributes
 * depend on the platform through onWindows, and the tests that set exact write times are built
 * only where utimensat exists.
 */
#include "FileSystem/FileInfo.h"

#include "Platform/FileApi.h"
#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"
#include "TestSupport/TestTimeZone.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

using FileSystem::FileInfo;

namespace {

TEST(FileInfo, SnapshotOfAFileAndOfNothing)
{
    TestFolder folder;
    folder.write("data.bin", std::string(1234, 'd'));
    const FileInfo info(folder / "data.bin");
    EXPECT_TRUE(info.good());
    EXPECT_EQ(info.name(), "data.bin");
    EXPECT_EQ(info.size(), 1234u);
    EXPECT_FALSE(info.date().empty());

    // A path that matches nothing still gives a usable object: good() is false, the strings are
    // empty, the size is 0 and the attribute tests checked here answer false.
    const FileInfo none(folder / "missing");
    EXPECT_FALSE(none.good());
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.date(), "");
    EXPECT_FALSE(none.isDirectory() || none.isNormal() || none.isReadOnly() || none.isArchive());
}

// The snapshot is complete at construction: a later rewrite of the entry
// changes nothing that it reports.
TEST(FileInfo, NeverLooksAtTheEntryAgain)
{
    TestFolder folder;
    folder.write("f", "short");
    const FileInfo before(folder / "f");
    // The copy is taken before the entry changes, so the loop below also shows that a copy carries
    // the values with it instead of going back to the path.
    const FileInfo copy = before;
    const std::string date = before.date();
    std::filesystem::last_write_time(folder / "f", std::filesystem::last_write_time(folder / "f") +
                                                        std::chrono::hours(48));
    folder.write("f", std::string(5000, 'x'));
    // Write permission is removed last, since the rewrite just above has to open the same file for
    // writing.
    std::filesystem::permissions(folder / "f", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const FileInfo after(folder / "f");
    // Both older objects must still report the 5 bytes of "short", the first date and a writable
    // file, while `after` sees 5000 bytes and the read-only bit.
    for (const FileInfo* info : {&before, &copy}) {
        EXPECT_EQ(info->size(), 5u);
        EXPECT_EQ(info->date(), date);
        EXPECT_FALSE(info->isReadOnly());
        EXPECT_TRUE(info->earlier(after));
        EXPECT_TRUE(info->smaller(after));
    }
    EXPECT_TRUE(after.isReadOnly());
}

TEST(FileInfo, FiveGibibyteFileReportsTheHighHalfOfItsSize)
{
    TestFolder folder;
    folder.write("sparse");
    // 5 * 2^30 is 5368709120, or 2^32 + 1073741824, so a size built from the low 32 bits alone
    // would come out as 1073741824. The ull suffix keeps the shift from overflowing an int.
    const std::uint64_t size = 5ull << 30;
    // Setting the length makes the file this large without the test writing five gibibytes of
    // data.
    std::filesystem::resize_file(folder / "sparse", size);
    EXPECT_EQ(FileInfo(folder / "sparse").size(), size);
}

TEST(FileInfo, ComparisonsByTimeSizeAndName)
{
    TestFolder folder;
    // Apart, for file systems that ignore case.
    folder.write("one/Apple", "1");
    folder.write("two/apple", "22");
    const FileInfo capital(folder / "one/Apple");
    const FileInfo small(folder / "two/apple");
    const FileInfo again(folder / "one/Apple");
    // Two snapshots of one unchanged file have equal times and sizes, and as all four comparisons
    // are strict, none may hold.
    EXPECT_FALSE(capital.earlier(again) || capital.later(again) || capital.larger(again) || capital.smaller(again));
    EXPECT_TRUE(capital == again);
    EXPECT_FALSE(capital == small);
    // Order is by character code: 'A' (0x41) comes before 'a' (0x61), so names that differ only in
    // case are neither equal nor unordered.
    EXPECT_TRUE(capital < small);
    EXPECT_TRUE(small > capital);
    EXPECT_FALSE(capital > small || small < capital);
    EXPECT_TRUE(small.larger(capital));
    EXPECT_TRUE(capital.smaller(small));

    // This file has 5 bytes instead of 1 and lies in another directory, yet it equals `capital`
    // because the last part of its path is the same.
    folder.write("three/Apple", "other");
    EXPECT_TRUE(FileInfo(folder / "three/Apple") == capital) << "only names take part";
}

TEST(FileInfo, EachAttributeTestReadsItsOwnBit)
{
    TestFolder folder;
    folder.write("plain");
    folder.write("locked");
    folder.write(".dotted");
    folder.makeDirectory("dir");
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    struct Row {
        const char* name;
        bool directory, normal, readOnly, hidden;
    };
    // The columns follow the order of the fields: directory, normal, readOnly, hidden. The
    // `normal` column is consulted only in the branch for other platforms than Windows.
    const Row rows[]{
        {"plain", false, true, false, false},
        {"locked", false, false, true, false},
        {".dotted", false, false, false, true}, // Wine hides dot names too
        {"dir", true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FileInfo info(folder / row.name);
        // A failed snapshot would answer false to the attribute tests and so satisfy many of the
        // checks below, hence the ASSERT.
        ASSERT_TRUE(info.good());
        EXPECT_EQ(info.isDirectory(), row.directory);
        EXPECT_EQ(info.isReadOnly(), row.readOnly);
        EXPECT_EQ(info.isHidden(), row.hidden);
        if (onWindows) {
            // Windows marks every new file for archiving, so NORMAL, which
            // stands for no other bit, never shows on one.
            EXPECT_EQ(info.isArchive(), !row.directory);
            EXPECT_FALSE(info.isNormal());
        } else {
            // NORMAL only when no other bit is set; the POSIX layer never sets ARCHIVE.
            EXPECT_EQ(info.isNormal(), row.normal);
            EXPECT_FALSE(info.isArchive());
        }
        EXPECT_FALSE(info.isCompressed() || info.isEncrypted() || info.isOffline() || info.isSystem() ||
                     info.isTemporary());
    }
}

#ifdef _WIN32
// Windows keeps the bits set on a file, several at once: a hidden system file
// answers both tests.
TEST(FileInfo, HiddenSystemFileAnswersBothTests)
{
    TestFolder folder;
    folder.write("boot.ini");
    // The attributes must be set before the FileInfo is built, or the snapshot would miss them.
    // isArchive is not checked below, so the test leaves that bit open.
    ASSERT_TRUE(setSystemAttributes(folder / "boot.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const FileInfo info(folder / "boot.ini");
    ASSERT_TRUE(info.good());
    EXPECT_TRUE(info.isHidden());
    EXPECT_TRUE(info.isSystem());
    EXPECT_FALSE(info.isReadOnly() || info.isDirectory() || info.isNormal() || info.isTemporary() ||
                 info.isOffline() || info.isCompressed() || info.isEncrypted());
}
#endif

TEST(FileInfo, WildcardSpecDescribesTheOnlyMatch)
{
    TestFolder folder;
    folder.write("one.txt", "abc");
    folder.write("two.dat");
    // The pattern is resolved during construction, and name() then gives the entry that was found,
    // not the pattern. The 3 bytes of "abc" confirm that the size comes from the same match.
    const FileInfo info(folder / "*.txt");
    EXPECT_TRUE(info.good());
    EXPECT_EQ(info.name(), "one.txt");
    EXPECT_EQ(info.size(), 3u);
    EXPECT_FALSE(FileInfo(folder / "*.zip").good());
}

#ifndef _WIN32

// Sets the access and the modification time of `path` to the same instant. A failing ASSERT
// returns from this helper only, so the calling test records the failure and carries on.
void setWriteTime(const std::string& path, std::time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Written at 09:05:00 local time: it reads 09:05:00 in every zone, winter or
// summer.
TEST(FileInfo, DateFormsInLocalTime)
{
    TestFolder folder;
    folder.write("f");
    struct Row {
        int month, day;
        const char* date;
    };
    // In both zones 7 March 2017 falls before the change to summer time and 7 July after it, so
    // the two rows cover both offsets.
    const Row days[]{{3, 7, "03/07/2017"}, {7, 7, "07/07/2017"}};
    for (const char* zone : {"EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3"})
        for (const Row& day : days) {
            SCOPED_TRACE(std::string(zone) + " " + day.date);
            TestTimeZone inZone(zone);
            std::tm local{};
            local.tm_year = 2017 - 1900;
            local.tm_mon = day.month - 1;
            local.tm_mday = day.day;
            local.tm_hour = 9;
            local.tm_min = 5;
            // With -1, mktime itself decides whether summer time applies. A 0 would take the July
            // time as standard time, and it would read back as 10:05:00.
            local.tm_isdst = -1;
            setWriteTime(folder / "f", std::mktime(&local), 0);
            const FileInfo info(folder / "f");
            EXPECT_EQ(info.date(FileInfo::dateOnly), day.date);
            EXPECT_EQ(info.date(FileInfo::timeOnly), "09:05:00");
            EXPECT_EQ(info.date(FileInfo::dateAndTime), std::string(day.date) + " 09:05:00");
            EXPECT_EQ(info.date(), std::string(day.date) + " 09:05:00");
            // The cast value 7 must give the full form too, just like a call without an argument.
            EXPECT_EQ(info.date(static_cast<FileInfo::DateParts>(7)), std::string(day.date) + " 09:05:00");
        }
}

// Times are compared at full precision: 100 nanoseconds apart is apart.
TEST(FileInfo, TimesCompareAtFullPrecision)
{
    TestFolder folder;
    folder.write("first");
    folder.write("second");
    // Both files share the same second and differ only in nanoseconds, 100 against 200, so a
    // comparison in whole seconds would call them equal.
    setWriteTime(folder / "first", 1488877500, 100);
    setWriteTime(folder / "second", 1488877500, 200);
    const FileInfo first(folder / "first");
    const FileInfo second(folder / "second");
    EXPECT_TRUE(first.earlier(second));
    EXPECT_TRUE(second.later(first));
    EXPECT_FALSE(first.later(second) || second.earlier(first));
}

#endif

} // namespace
