/*
 * Exercises CopyFileA on real files, each test in a TestFolder of its own. A non-zero result means
 * success; a third argument of 1 refuses an existing destination and 0 allows replacing it.
 * Besides the result, the tests look at what is left on disk: bytes, permissions, write time and
 * the names in the folder. The part for systems other than Windows adds links, special files and
 * readers that hold the old destination open.
 */
#include "Platform/FileApi.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#endif

namespace {

// Lists what the folder really contains, so a temporary file left behind by a copy shows up as an
// extra name. Subdirectories are named but not entered.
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
    // 7 shares no factor with 256, so any 256 successive values of i give every byte once. The
    // seed shifts every byte, so two contents with different small seeds differ at every position
    // and a mixture of them cannot pass for either.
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
    // Reduced permissions and a write time one day back are not what a newly written file would
    // normally have, so they match below only if the copy carries them over.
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
    // A refused copy must leave the old content as it was, not merely report failure.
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
    // In turn: no source, a directory as source, a directory as destination, and a destination
    // whose parent directory does not exist.
    const Row rows[]{
        {folder / "missing", folder / "dst"},
        {folder / "dir", folder / "dst"},
        {folder / "src", folder / "dir"},
        {folder / "src", folder / "missing/dst"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from + " -> " + row.to);
        // The flag is 0, so a failure cannot come from the mere refusal to overwrite.
        EXPECT_EQ(CopyFileA(row.from.c_str(), row.to.c_str(), 0), 0);
    }
    // No "dst" and no temporary may remain from the failed attempts.
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"src", "dir"}));
}

// Several copies race for one destination that does not exist yet: exactly
// one wins, and the destination holds that one's bytes whole.
TEST(FileCopy, FailIfExistsLetsExactlyOneRacingCopyWin)
{
    TestFolder folder;
    constexpr int racers = 8;
    // Each source has its own seed, so the bytes in the destination tell which copy they came
    // from.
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
    // Stops the test here unless one copy won, since `winner` identifies the source of the
    // destination only in that case.
    ASSERT_EQ(winners.load(), 1);
    EXPECT_EQ(folder.read("dst"), sampleBytes(static_cast<char>(winner.load())));
    // Eight sources and one destination make 9 names; a losing copy that left a temporary would
    // raise the count.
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
    // Opened before the copy but read only after it. The open stream stays with the old file even
    // when the name passes to a new one, so bytes rewritten in place would show up in `seen`.
    std::ifstream reader(folder / "dst", std::ios::binary);
    ASSERT_NE(CopyFileA((folder / "src").c_str(), (folder / "dst").c_str(), 0), 0);
    const std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, sampleBytes(3));
    EXPECT_EQ(folder.read("dst"), sampleBytes(2));
}

// Only an absent destination, a writable regular file or a link is
// replaced; anything else stays exactly as it was and the copy fails.
TEST(FileCopy, LeavesSpecialAndReadOnlyDestinationsAlone)
{
    TestFolder folder;
    folder.write("src", "new");
    folder.write("readonly", "old");
    std::filesystem::permissions(folder / "readonly", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder / "socket";
    // sun_path is a fixed array; a size strictly below its own leaves room for the terminator that
    // strcpy adds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> destinations = {"readonly", "fifo", "socket"};
    if (mknod((folder / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) // as /dev/null; root only
        destinations.push_back("device");

    for (const std::string& name : destinations) {
        SCOPED_TRACE(name);
        struct stat before, after;
        // lstat looks at the entry itself and does not open it, which for the FIFO could block.
        ASSERT_EQ(lstat((folder / name).c_str(), &before), 0);
        EXPECT_EQ(CopyFileA((folder / "src").c_str(), (folder / name).c_str(), 0), 0);
        ASSERT_EQ(lstat((folder / name).c_str(), &after), 0);
        // An unchanged inode shows that no new file took the name; the mode covers both file type
        // and permissions, and st_rdev the device number.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    close(listening);
    // The inode would also stay the same if the file were rewritten in place, so the content needs
    // its own check.
    EXPECT_EQ(folder.read("readonly"), "old");

    // A link is replaced by the copy; what it designated is untouched.
    folder.write("target", "kept");
    std::filesystem::create_symlink(folder / "target", folder / "link");
    EXPECT_NE(CopyFileA((folder / "src").c_str(), (folder / "link").c_str(), 0), 0);
    // Were the copy written through the link, the link would still be there and "target" would
    // hold "new".
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(folder.read("link"), "new");
    EXPECT_EQ(folder.read("target"), "kept");
}

// A FIFO with no writer would block a plain open for ever: the copy fails at
// once. If it blocks, a writer is opened so that the test can end.
TEST(FileCopy, FromAFifoFailsWithoutBlocking)
{
    TestFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // std::launch::async forces a thread of its own; a deferred call would not start during
    // wait_for and would never be reported as ready.
    auto copying = std::async(std::launch::async, [&] { return CopyFileA(fifo.c_str(), (folder / "dst").c_str(), 0); });
    const bool finished = copying.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // O_NONBLOCK makes this open fail at once if nothing is reading the FIFO, instead of
        // blocking as well. Opening and closing the writing end releases a blocked reader and
        // gives it the end of the file, so that get() below can return.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    EXPECT_TRUE(finished) << "the copy blocked on the FIFO";
    EXPECT_EQ(copying.get(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "dst"));
}

#endif

} // namespace
