#include "Platform/FileApi.h"
#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <thread>
#endif

namespace {

using Names = std::set<std::string>;

// Every name that the enumeration of `spec` delivers; each must come once.
Names enumerate(const std::string& spec)
{
    Names names;
    WIN32_FIND_DATAA record{};
    const HANDLE handle = FindFirstFileA(spec.c_str(), &record);
    if (handle == INVALID_HANDLE_VALUE)
        return names;
    do
        EXPECT_TRUE(names.insert(record.cFileName).second) << record.cFileName << " delivered twice";
    while (FindNextFileA(handle, &record));
    EXPECT_NE(FindClose(handle), 0);
    return names;
}

// The record of `name` as an enumeration of its directory delivers it.
WIN32_FIND_DATAA listed(const std::string& directory, const std::string& name)
{
    WIN32_FIND_DATAA record{};
    const HANDLE handle = FindFirstFileA((directory + "/*").c_str(), &record);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    WIN32_FIND_DATAA found{};
    bool seen = false;
    if (handle != INVALID_HANDLE_VALUE) {
        do
            if (record.cFileName == name) {
                found = record;
                seen = true;
            }
        while (FindNextFileA(handle, &record));
        FindClose(handle);
    }
    EXPECT_TRUE(seen) << name;
    return found;
}

// The record of the one entry that `spec` names.
WIN32_FIND_DATAA lookedUp(const std::string& spec)
{
    WIN32_FIND_DATAA record{};
    const HANDLE handle = FindFirstFileA(spec.c_str(), &record);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << spec;
    if (handle != INVALID_HANDLE_VALUE)
        FindClose(handle);
    return record;
}

class Find : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : {"a.txt", "B.TXT", "noext", ".hidden", "ab.c.d"})
            folder.write(file, "x");
        folder.makeDirectory("sub");
    }
    TestFolder folder;
};

TEST_F(Find, WildcardsMatchAsTheTableSays)
{
    const Names everything{".", "..", "a.txt", "B.TXT", "noext", ".hidden", "ab.c.d", "sub"};
    struct Row {
        const char* pattern;
        Names posix;
        Names windows; // as the Windows build gives it under Wine
    };
    const std::vector<Row> rows{
        {"*", everything, everything},
        {"*.*", everything, everything},
        {"*.txt", {"a.txt"}, {"a.txt", "B.TXT"}},
        {"?.txt", {"a.txt"}, {"a.txt", "B.TXT"}},
        {"a?txt", {"a.txt"}, {"a.txt"}},
        {"a*", {"a.txt", "ab.c.d"}, {"a.txt", "ab.c.d"}},
        {"*c*", {"ab.c.d"}, {"ab.c.d"}},
        {"*.d", {"ab.c.d"}, {"ab.c.d"}},
        {".*", {".", "..", ".hidden"}, {".", "..", ".hidden"}},
        {"noext.*", {"noext"}, {"noext"}},
        {"a.txt", {"a.txt"}, {"a.txt"}},
        {"A.TXT", {}, {"a.txt"}},
        {"x*", {}, {}},
        {"a.tx?x", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(enumerate(folder / row.pattern), onWindows ? row.windows : row.posix);
    }
}

TEST_F(Find, SpecsThatNameNoReadableDirectoryGiveAnInvalidHandle)
{
    WIN32_FIND_DATAA record{};
    for (const std::string& spec : {folder / "missing/*", folder / "a.txt/*", folder / "", std::string()}) {
        SCOPED_TRACE(spec);
        EXPECT_EQ(FindFirstFileA(spec.c_str(), &record), INVALID_HANDLE_VALUE);
    }
}

TEST_F(Find, AttributesOfListedEntries)
{
    std::filesystem::permissions(folder / "noext", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    struct Row {
        const char* name;
        DWORD bits;
    };
    // Windows gives a new file ARCHIVE, not NORMAL; Wine, where the Windows
    // build is tested, hides dot names as the POSIX layer does.
    const DWORD plain = onWindows ? 0 : FILE_ATTRIBUTE_NORMAL;
    const Row rows[]{
        {"a.txt", plain},                   {"sub", FILE_ATTRIBUTE_DIRECTORY},
        {".", FILE_ATTRIBUTE_DIRECTORY},    {"..", FILE_ATTRIBUTE_DIRECTORY},
        {"noext", FILE_ATTRIBUTE_READONLY}, {".hidden", FILE_ATTRIBUTE_HIDDEN},
    };
    // The bits compared; a platform may add others of its own accord.
    const DWORD compared = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_REPARSE_POINT;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WIN32_FIND_DATAA record = listed(folder.path(), row.name);
        EXPECT_EQ(record.dwFileAttributes & compared, row.bits);
        EXPECT_EQ(DWORD(record.dwFileAttributes) & compared, row.bits);
        if (row.name[0] != '.') {
            EXPECT_EQ(GetFileAttributesA((folder / row.name).c_str()) & compared, row.bits);
        }
    }
    EXPECT_EQ(GetFileAttributesA((folder / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Find, RecordsReportSizeAndTimesAndStayValidWhenCopied)
{
    folder.write("big", std::string(70000, 'b'));
    std::vector<WIN32_FIND_DATAA> copies;
    {
        const WIN32_FIND_DATAA original = listed(folder.path(), "big");
        copies.assign(3, original);
    } // the record the copies came from is gone
    copies.push_back(lookedUp(folder / "big"));
    const auto size = std::filesystem::file_size(folder / "big");
    for (const WIN32_FIND_DATAA& copy : copies) {
        EXPECT_EQ(DWORD(copy.nFileSizeLow), size);
        EXPECT_EQ(DWORD(copy.nFileSizeHigh), 0u);
        const FILETIME written = copy.ftLastWriteTime;
        EXPECT_NE(written.dwHighDateTime, 0u);
    }
    const WIN32_FIND_DATAA directory = listed(folder.path(), "sub");
    EXPECT_EQ(DWORD(directory.nFileSizeLow), 0u);
}

#ifndef _WIN32

TEST_F(Find, WriteTimeKeepsFullPrecision)
{
    const timespec times[2] = {{1488877500, 123456789}, {1488877500, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder / "a.txt").c_str(), times, 0), 0);
    const std::uint64_t expected = (1488877500ull + 11644473600ull) * 10000000ull + 1234567ull;
    for (const WIN32_FIND_DATAA& record : {listed(folder.path(), "a.txt"), lookedUp(folder / "a.txt")}) {
        const FILETIME written = record.ftLastWriteTime;
        EXPECT_EQ((std::uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime, expected);
    }
}

// On POSIX a backslash is part of a name, and a link is never a directory.
TEST_F(Find, PosixNamesAndLinks)
{
    folder.write("back\\slash");
    std::filesystem::create_directory_symlink(folder / "sub", folder / "dirlink");
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
    EXPECT_EQ(enumerate(folder / "back\\*"), Names{"back\\slash"});
    for (const char* name : {"dirlink", "dangling"}) {
        SCOPED_TRACE(name);
        const WIN32_FIND_DATAA record = listed(folder.path(), name);
        EXPECT_EQ(record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        EXPECT_EQ(DWORD(record.dwFileAttributes), FILE_ATTRIBUTE_REPARSE_POINT);
        EXPECT_EQ(GetFileAttributesA((folder / name).c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
    }
    EXPECT_EQ(enumerate(folder / "dirlink/*"), (Names{".", ".."}));
}

// The directory bit comes from the directory read itself: in a directory
// that can be read but not searched, no entry's status can be had, and the
// listing still tells directories from files.
TEST_F(Find, DirectoryBitNeedsNoStatus)
{
    if (runningAsRoot())
        GTEST_SKIP() << "permissions do not bite for root";
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read);
    const bool subIsDirectory = (listed(folder.path(), "sub").dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool fileIsDirectory = (listed(folder.path(), "a.txt").dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(subIsDirectory);
    EXPECT_FALSE(fileIsDirectory);
}

// Reads of directories that have not changed for a few seconds may be kept
// and replayed; whatever changes after a read must show in the next
// enumeration, and a replay must stand for the same directory only.
TEST_F(Find, EnumerationsAfterAQuietSpellSeeEveryChange)
{
    folder.write("other/only-here");
    // Wait until the directories have been quiet long enough to be kept.
    struct stat status;
    ASSERT_EQ(stat(folder.path().c_str(), &status), 0);
    const std::time_t quietSince = status.st_ctim.tv_sec + 4;
    for (int waited = 0; std::time(nullptr) < quietSince && waited < 100; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(std::time(nullptr), quietSince);

    const Names before = enumerate(folder / "*");
    EXPECT_EQ(enumerate(folder / "*"), before);
    std::filesystem::remove(folder / "a.txt");
    std::filesystem::create_directory(folder / "a.txt");
    folder.write("new");
    Names after = before;
    after.insert("new");
    EXPECT_EQ(enumerate(folder / "*"), after);
    EXPECT_NE(listed(folder.path(), "a.txt").dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // The same spec in another current directory names another directory.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder / "sub");
    EXPECT_EQ(enumerate("*"), (Names{".", ".."}));
    std::filesystem::current_path(folder / "other");
    EXPECT_EQ(enumerate("*"), (Names{".", "..", "only-here"}));
    std::filesystem::current_path(previous);
}

TEST_F(Find, UnreadableDirectoryGivesAnInvalidHandle)
{
    if (runningAsRoot())
        GTEST_SKIP() << "permissions do not bite for root";
    std::filesystem::permissions(folder / "sub", std::filesystem::perms::none);
    WIN32_FIND_DATAA record{};
    EXPECT_EQ(FindFirstFileA((folder / "sub/*").c_str(), &record), INVALID_HANDLE_VALUE);
}

#else

// On Windows the backslash separates too, and a drive's root, having no
// parent, lists no "." and "..".
TEST_F(Find, WindowsSeparatorsAndDriveRoots)
{
    EXPECT_EQ(enumerate(folder.path() + "\\sub\\*"), (Names{".", ".."}));
    const std::string drive = folder.path().substr(0, 3);
    ASSERT_EQ(drive.substr(1), ":\\");
    const Names root = enumerate(drive + "*");
    EXPECT_FALSE(root.empty());
    EXPECT_EQ(root.count("."), 0u);
    EXPECT_EQ(root.count(".."), 0u);
}

// Under Wine the Linux root is drive Z: (the folder, on the prefix's drive C:,
// is the same folder there), and names also match through the 8.3 short forms
// that Wine makes up for them, so "*.htm" takes "page.html".
TEST_F(Find, WineDrivesAndShortNames)
{
    if (!runningUnderWine())
        GTEST_SKIP() << "Wine's own rules";
    const std::string linuxPath = linuxPathOf(folder.path());
    ASSERT_EQ(linuxPath.substr(0, 1), "/");
    std::string viaZ = "Z:" + linuxPath;
    for (char& c : viaZ)
        c = c == '/' ? '\\' : c;
    EXPECT_EQ(enumerate(viaZ + "\\*"), enumerate(folder / "*"));

    folder.write("page.html");
    EXPECT_EQ(enumerate(folder / "*.htm"), Names{"page.html"});
    EXPECT_EQ(enumerate(folder / "*.ht"), Names{});
}

#endif

} // namespace
