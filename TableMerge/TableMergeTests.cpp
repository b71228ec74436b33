/*
 * Drives TableMerge through a queue and a fake finder, and checks the merged text, the released
 * count and the text written to MainLog. The fixture points MainLog at a string stream and
 * registers the merge with the finder. A test queues items and fires the done event either before
 * runMerge() or from the callback passed to it, while the merge loop is on another thread. The log
 * is read through stopLog(), after the merge has returned.
 */
#include "TableMerge/TableMerge.h"

#include "Logger/LogText.h"
#include "Logger/Logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records the done handlers registered with it and fires them on demand.
class DoneOnlyFileMgr : public FileManager::IFileMgr {
public:
    // The other operations of the interface do nothing, as the merge needs only the done event.
    void addPattern(const std::string&) override {}
    void search() override {}
    void find(const std::string&) override {}
    void regForFiles(FileManager::IFileEventHandler*) override {}
    void regForDirs(FileManager::IDirEventHandler*) override {}
    void regForDone(FileManager::IDoneEventHandler* handler) override { done.push_back(handler); }
    void fireDone(size_t count)
    {
        // The handlers run on the calling thread, so the count is stored by the time fireDone()
        // returns.
        for (auto* handler : done)
            handler->execute(count);
    }
    std::vector<FileManager::IDoneEventHandler*> done;
};

// Has to match what doMerge() writes character for character, as some tests compare the whole log;
// the same holds for counts() and doneLine.
std::string banner(const std::string& item)
{
    return "\n -----------------\n    mock " + item + "\n -----------------";
}

std::string counts(size_t files, size_t tables)
{
    return "\n  tm - numFilesProcessed = " + std::to_string(files) + "\n  tm - numTablesProcessed = " +
           std::to_string(tables);
}

const std::string doneLine = "\n------- done event handled in TableMerge -------";

class TableMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainLog.attach(&log);
        MainLog.start();
        merge.attach(&finder);
    }
    void TearDown() override
    {
        // In tests that called stopLog() this is a second stop(). Detaching matters because the
        // stream is a member of the fixture and is gone before the next test.
        MainLog.stop();
        MainLog.attach(nullptr);
    }
    std::string stopLog()
    {
        // Stopped before reading, so the logger is no longer writing to the stream while its text
        // is copied.
        MainLog.stop();
        return log.str();
    }
    // Runs doMerge on its own thread; fails instead of hanging for ever.
    std::string runMerge(const std::function<void()>& whileMerging = {})
    {
        // The loop gets its own thread so that whileMerging can queue items and fire the event
        // from the test's thread in the meantime.
        auto merging = std::async(std::launch::async, [this] { return merge.doMerge(); });
        if (whileMerging)
            whileMerging();
        auto released = std::async(std::launch::async, [this] { return merge.wait(); });
        EXPECT_EQ(released.wait_for(10s), std::future_status::ready) << "merge never released";
        releasedCount = released.get();
        return merging.get();
    }

    std::ostringstream log;
    BlockingQueue<std::string> queue;
    TableMerge merge{&queue};
    DoneOnlyFileMgr finder;
    // No test releases 99, so a check for 0 cannot pass on the initial value.
    size_t releasedCount = 99;
};

} // namespace

TEST_F(TableMergeTest, AttachRegistersOneDoneHandlerThatDeliversTheCount)
{
    ASSERT_EQ(finder.done.size(), 1u);
    queue.enqueue("quit");
    // With no files found, one item is enough: "quit" alone makes 0 + 1.
    const std::string merged = runMerge([&] { finder.fireDone(0); });
    EXPECT_EQ(merged, "quit ");
    EXPECT_EQ(releasedCount, 0u);
}

TEST_F(TableMergeTest, TakesEveryItemWhereverQuitStandsAndWhenEverTheCountArrives)
{
    struct Row {
        std::vector<std::string> items;
        bool countBeforeMerge;
    };
    // With a count of 3 the loop must end after the fourth item, wherever "quit" stands among
    // them.
    const Row rows[] = {
        {{"quit", "Table1", "Table2", "Table3"}, true},
        {{"quit", "Table1", "Table2", "Table3"}, false},
        {{"Table1", "quit", "Table2", "Table3"}, true},
        {{"Table1", "quit", "Table2", "Table3"}, false},
        {{"Table1", "Table2", "Table3", "quit"}, true},
        {{"Table1", "Table2", "Table3", "quit"}, false},
    };
    for (const Row& row : rows) {
        std::string order;
        for (const auto& item : row.items)
            order += item + " ";
        SCOPED_TRACE(order + (row.countBeforeMerge ? "(count known early)" : "(count known late)"));

        // Each row needs a new merge: the promise can be set only once, and the merged text and
        // the count would carry over.
        BlockingQueue<std::string> q;
        TableMerge m(&q);
        DoneOnlyFileMgr f;
        m.attach(&f);
        for (const auto& item : row.items)
            q.enqueue(item);
        if (row.countBeforeMerge)
            f.fireDone(3);
        auto merging = std::async(std::launch::async, [&] { return m.doMerge(); });
        // This runs alongside the loop, so the event may come before or after "quit" is taken; the
        // result must be the same.
        if (!row.countBeforeMerge)
            f.fireDone(3);
        EXPECT_EQ(m.wait(), 3u);
        EXPECT_EQ(merging.get(), order);
        EXPECT_EQ(q.size(), 0u) << "an item was left in the queue";
    }
    const std::string text = stopLog();
    // Six rows each show each item once, all in the one log.
    for (const char* item : {"Table1", "Table2", "Table3", "quit"})
        EXPECT_EQ(occurrences(text, banner(item)), 6u) << item;
}

TEST_F(TableMergeTest, ShowsCountsBannersAndReleaseInOrderWhenTheCountIsKnownEarly)
{
    queue.enqueue("Table1");
    queue.enqueue("quit");
    finder.fireDone(1);
    EXPECT_EQ(runMerge(), "Table1 quit ");
    EXPECT_EQ(releasedCount, 1u);
    // The count is known from the start, so the whole log is predictable. counts(1, 2) appears
    // twice: once before "quit" is taken and once more in the branch that handles it.
    EXPECT_EQ(stopLog(), doneLine + counts(1, 1) + banner("Table1") + counts(1, 2) + banner("quit") +
                             counts(1, 2) + "\n  releasing future");
}

TEST_F(TableMergeTest, CountsShowZeroFilesUntilTheDoneEventAndNamesMayArriveLater)
{
    queue.enqueue("quit");
    const std::string merged = runMerge([&] {
        // Once the merge has taken "quit", the count and two more names arrive.
        for (int i = 0; i < 10000 && queue.size() != 0; ++i)
            std::this_thread::sleep_for(1ms);
        queue.enqueue("Table7");
        // A count of 2 asks for three items, and only "quit" and Table7 are queued so far, so the
        // merge cannot finish before Table8 arrives.
        finder.fireDone(2);
        queue.enqueue("Table8");
    });
    EXPECT_EQ(merged, "quit Table7 Table8 ");
    EXPECT_EQ(releasedCount, 2u);
    const std::string text = stopLog();
    // The first count lines come before the done event could be known.
    EXPECT_EQ(text.rfind(counts(0, 1), 0), 0u) << text;
    // After its banner "quit" makes the loop wait for the count and show it without taking another
    // item, hence 2 files with still 1 table.
    const auto quitShown = text.find(banner("quit"));
    const auto knownAfterQuit = text.find(counts(2, 1), quitShown);
    const auto released = text.find("\n  releasing future");
    ASSERT_NE(knownAfterQuit, std::string::npos) << text;
    EXPECT_LT(text.find(banner("Table7")), released);
    EXPECT_LT(text.find(banner("Table8")), released);
    EXPECT_LT(text.find(doneLine), released);
    // The release line must be the last thing logged.
    EXPECT_EQ(text.substr(released), "\n  releasing future");
}

TEST_F(TableMergeTest, ShowCountsWritesBothCountLines)
{
    // The numbers shown are the arguments, not the members of the merge, which are both 0 here.
    std::atomic<size_t> files{5};
    merge.showCounts(files, 7);
    EXPECT_EQ(stopLog(), counts(5, 7));
}

TEST_F(TableMergeTest, NoFileFoundReleasesZeroAfterQuit)
{
    queue.enqueue("quit");
    finder.fireDone(0);
    EXPECT_EQ(runMerge(), "quit ");
    EXPECT_EQ(releasedCount, 0u);
    // A known count of 0 looks like an unknown one in the log, so both count lines read the same.
    EXPECT_EQ(stopLog(), doneLine + counts(0, 1) + banner("quit") + counts(0, 1) + "\n  releasing future");
}
