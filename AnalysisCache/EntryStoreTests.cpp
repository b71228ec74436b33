#include "AnalysisCache/EntryStore.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

void runHere(std::size_t count, const std::function<void(std::size_t)>& task)
{
    for (std::size_t i = 0; i < count; ++i)
        task(i);
}

using namespace AnalysisCache;
namespace fs = std::filesystem;

std::size_t filesIn(const std::string& dir, const std::string& suffix)
{
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::u8path(dir))) {
        const std::string name = e.path().filename().u8string();
        n += name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    return n;
}

TEST(EntryStore, MakesItsFolderAndReadsBackWhatItWrote)
{
    TestFolder t;
    EntryStore store(t / "a/b/cache", 1 << 20);
    EXPECT_EQ(store.problem(), "");
    const Digest k1 = hashBytes("1"), k2 = hashBytes("2");
    EXPECT_FALSE(store.read(k1));
    store.write(k1, "first");
    store.write(k2, std::string("with\0nul", 8));
    store.write(k1, "replaced");
    EXPECT_EQ(store.read(k1).value_or("<none>"), "replaced");
    EXPECT_EQ(store.read(k2).value_or("<none>"), std::string("with\0nul", 8));
    EXPECT_EQ(filesIn(t / "a/b/cache", ".entry"), 2u);
    EXPECT_EQ(filesIn(t / "a/b/cache", ".tmp"), 0u);
}

TEST(EntryStore, AFolderThatCannotBeMadeIsAProblemNotAFailure)
{
    TestFolder t;
    t.write("plain-file", "x");
    EntryStore store(t / "plain-file/cache", 1 << 20);
    EXPECT_NE(store.problem(), "");
    store.write(hashBytes("1"), "bytes"); // no throw, nothing kept
    EXPECT_FALSE(store.read(hashBytes("1")));
}

// Writers of one entry from several threads (as two runs sharing a folder
// would) and a reader between them: every read is one whole version.
TEST(EntryStore, ConcurrentWritersLeaveOneWholeEntry)
{
    TestFolder t;
    EntryStore store(t / "cache", 1 << 30);
    const Digest key = hashBytes("shared");
    const std::string a(200000, 'a'), b(70000, 'b');
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> torn{0}, seen{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (auto bytes = store.read(key)) {
                ++seen;
                if (*bytes != a && *bytes != b)
                    ++torn;
            }
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 40; ++i)
                store.write(key, (w + i) % 2 ? a : b);
        });
    for (std::thread& w : writers)
        w.join();
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0u);
    const auto last = store.read(key);
    ASSERT_TRUE(last);
    EXPECT_TRUE(*last == a || *last == b);
    EXPECT_EQ(filesIn(t / "cache", ".tmp"), 0u);
    EXPECT_EQ(store.problem(), "");
}

// Past the bound, the least recently used entries go first (an entry read
// and marked used counts as new), down to three quarters of the bound;
// a temporary file that a run left long ago goes too, a fresh one stays.
TEST(EntryStore, CleaningRemovesTheLeastRecentlyUsedPastTheBound)
{
    TestFolder t;
    EntryStore store(t / "cache", 4000);
    std::vector<Digest> keys;
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 5; ++i) {
        keys.push_back(hashBytes(std::to_string(i)));
        store.write(keys.back(), std::string(1000, 'x'));
        const std::string name = hexText(keys.back());
        fs::last_write_time(fs::u8path(t / ("cache/" + name.substr(0, 2) + "/" + name + ".entry")),
                            now - std::chrono::minutes(10 - i));
    }
    store.markUsed(keys[0]); // the oldest, now the newest
    t.write("cache/old.tmp", "x");
    fs::last_write_time(fs::u8path(t / "cache/old.tmp"), now - std::chrono::hours(2));
    t.write("cache/fresh.tmp", "x");
    t.write("cache/not-ours.txt", std::string(5000, 'y'));

    store.clean(runHere);
    EXPECT_TRUE(store.read(keys[0]));
    EXPECT_FALSE(store.read(keys[1]));
    EXPECT_FALSE(store.read(keys[2]));
    EXPECT_TRUE(store.read(keys[3]));
    EXPECT_TRUE(store.read(keys[4]));
    EXPECT_FALSE(fs::exists(fs::u8path(t / "cache/old.tmp")));
    EXPECT_TRUE(fs::exists(fs::u8path(t / "cache/fresh.tmp")));
    EXPECT_TRUE(fs::exists(fs::u8path(t / "cache/not-ours.txt")));

    store.clean(runHere); // within the bound: nothing more goes
    EXPECT_EQ(filesIn(t / "cache", ".entry"), 3u);
}

} // namespace
