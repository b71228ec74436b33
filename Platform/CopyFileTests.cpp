#include "Platform/FileApi.h"
#include "Platform/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::set<std::string> namesIn(const TestFolder& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// Binary content larger than one transfer buffer, with every byte value.
std::string sampleBytes(char seed)
{
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>(i * 7 + seed);
    return bytes;
}

TEST(FileCopy, CopiesBytesPermissionsAndWriteTime)
{
    TestFolder folder;
    folder.write("src", sampleBytes(1));
    namespace fs = std::filesystem;
    fs::permissions(folder / "src", fs::perms::owner_read | fs::perms::group_read);
    fs::last_write_time(folder / "src", fs::last_write_time(folder / "src") - std::chrono::hours(24));

    ASSERT_NE(CopyFileA((folder / "src").c_str(), (folder / "dst").c_str(), 1), 0);
    EXPECT_EQ(folder.read("dst"), sampleBytes(1));
    EXPECT_EQ(fs::status(folder / "dst").permissions(), fs::status(folder / "src").permissions());
    EXPECT_EQ(fs::last_write_time(folder / "dst"), fs::last_write_time(folder / "src"));
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"src", "dst"}));
}

TEST(FileCopy, OverwritesOrRefusesAndNeverLeavesATemporary)
{
    TestFolder folder;
    folder.write("src", "new");
    folder.write("dst", "old");
    EXPECT_EQ(CopyFileA((folder / "src").c_str(), (folder / "dst").c_str(), 1), 0);
    EXPECT_EQ(folder.read("dst"), "old");
    EXPECT_NE(CopyFileA((folder / "src").c_str(), (folder / "dst").c_str(), 0), 0);
    EXPECT_EQ(folder.read("dst"), "new");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"src", "dst"}));
}

TEST(FileCopy, FailsForWhatIsNoFile)
{
    TestFolder folder;
    folder.makeDirectory("dir");
    folder.write("src", "x");
    struct Row {
        std::string from, to;
    };
    const Row rows[]{
        {folder / "missing", folder / "dst"},
        {folder / "dir", folder / "dst"},
        {folder / "src", folder / "dir"},
        {folder / "src", folder / "missing/dst"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from + " -> " + row.to);
        EXPECT_EQ(CopyFileA(row.from.c_str(), row.to.c_str(), 0), 0);
    }
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"src", "dir"}));
}

// Several copies race for one destination that does not exist yet: exactly
// one wins, and the destination holds that one's bytes whole.
TEST(FileCopy, FailIfExistsLetsExactlyOneRacingCopyWin)
{
    TestFolder folder;
    constexpr int racers = 8;
    for (int i = 0; i < racers; ++i)
        folder.write("src" + std::to_string(i), sampleBytes(static_cast<char>(i)));
    std::atomic<int> winners{0};
    std::atomic<int> winner{-1};
    std::vector<std::thread> threads;
    const std::string destination = folder / "dst";
    for (int i = 0; i < racers; ++i)
        threads.emplace_back([&, i] {
            if (CopyFileA((folder / ("src" + std::to_string(i))).c_str(), destination.c_str(), 1)) {
                ++winners;
                winner = i;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(winners.load(), 1);
    EXPECT_EQ(folder.read("dst"), sampleBytes(static_cast<char>(winner.load())));
    EXPECT_EQ(namesIn(folder).size(), racers + 1u);
}

#ifndef _WIN32

// A reader that opened the old destination keeps reading the old bytes
// whole: the new file takes the name, the old one is never rewritten.
TEST(FileCopy, OverwriteNeverRewritesTheOldFileInPlace)
{
    TestFolder folder;
    folder.write("src", sampleBytes(2));
    folder.write("dst", sampleBytes(3));
    std::ifstream reader(folder / "dst", std::ios::binary);
    ASSERT_NE(CopyFileA((folder / "src").c_str(), (folder / "dst").c_str(), 0), 0);
    const std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, sampleBytes(3));
    EXPECT_EQ(folder.read("dst"), sampleBytes(2));
}

#endif

} // namespace
