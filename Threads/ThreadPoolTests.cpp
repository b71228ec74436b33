#include "Threads/ThreadPool.h"

#include "Logger/LogText.h"
#include "Logger/Logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A stream buffer that a test can read while the logger thread writes to it.
class WatchedBuffer : public std::streambuf {
public:
    std::string text()
    {
        std::lock_guard<std::mutex> l(m);
        return data;
    }
    // Waits, at most 10 s, until `needle` occurs `count` times.
    bool waitFor(const std::string& needle, size_t count)
    {
        std::unique_lock<std::mutex> l(m);
        return changed.wait_for(l, 10s, [&] { return occurrences(data, needle) >= count; });
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        {
            std::lock_guard<std::mutex> l(m);
            data.append(s, static_cast<size_t>(n));
        }
        changed.notify_all();
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            char ch = traits_type::to_char_type(c);
            xsputn(&ch, 1);
        }
        return traits_type::not_eof(c);
    }

private:
    std::mutex m;
    std::condition_variable changed;
    std::string data;
};

// Starts TraceLog on a watched buffer for one test and restores it afterwards.
class TracedPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TraceLog.attach(&stream);
        TraceLog.start();
        pool = std::make_unique<ThreadPool>();
    }
    void TearDown() override
    {
        pool.reset();
        TraceLog.stop();
        TraceLog.attach(nullptr);
    }
    std::vector<std::string> captured(const std::string& prefix, const std::string& stops = "\n")
    {
        return textsAfter(buffer.text(), prefix, stops);
    }
    void stopAllWorkers()
    {
        pool->post([] { return false; });
        ASSERT_TRUE(buffer.waitFor(" terminating", 8));
    }

    WatchedBuffer buffer;
    std::ostream stream{&buffer};
    std::unique_ptr<ThreadPool> pool;
};

// Waits, at most 10 s, until `count` items have arrived.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    bool arriveAndWait(int count)
    {
        std::unique_lock<std::mutex> l(m);
        ++arrived;
        cv.notify_all();
        return cv.wait_for(l, 10s, [&] { return arrived >= count; });
    }
};

// Holds its waiters, at most 10 s, until opened.
struct Latch {
    std::mutex m;
    std::condition_variable cv;
    bool isOpen = false;
    void wait()
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, 10s, [&] { return isOpen; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> l(m);
            isOpen = true;
        }
        cv.notify_all();
    }
};

} // namespace

TEST_F(TracedPoolTest, EightDistinctWorkersRunItemsAtOnce)
{
    Gate gate;
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    std::atomic<int> allMet{0};
    for (int i = 0; i < 8; ++i)
        pool->post([&] {
            {
                std::lock_guard<std::mutex> l(idsMutex);
                ids.insert(std::this_thread::get_id());
            }
            if (gate.arriveAndWait(8))
                ++allMet;
            return true;
        });
    stopAllWorkers();
    EXPECT_EQ(allMet.load(), 8);
    EXPECT_EQ(ids.size(), 8u);
}

TEST_F(TracedPoolTest, TakesItemsInPostingOrder)
{
    // The first 7 items each hold a worker until released, so the rest run on
    // the one free worker, one after another, in the order they were taken.
    Latch release;
    std::mutex orderMutex;
    std::condition_variable orderGrew;
    std::vector<int> order;
    for (int i = 0; i < 7; ++i)
        pool->post([&] {
            release.wait();
            return true;
        });
    for (int i = 0; i < 20; ++i)
        pool->post([&, i] {
            {
                std::lock_guard<std::mutex> l(orderMutex);
                order.push_back(i);
            }
            orderGrew.notify_all();
            return true;
        });
    {
        std::unique_lock<std::mutex> l(orderMutex);
        EXPECT_TRUE(orderGrew.wait_for(l, 10s, [&] { return order.size() == 20; }));
    }
    release.open();
    stopAllWorkers();
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST_F(TracedPoolTest, OneStopItemEndsAllWorkersAndLaterItemsNeverRun)
{
    std::atomic<int> ran{0};
    pool->post([&] {
        ++ran;
        return true;
    });
    stopAllWorkers();
    EXPECT_EQ(ran.load(), 1);

    std::atomic<bool> lateRan{false};
    pool->post([&] {
        lateRan = true;
        return true;
    });
    // The stop item that ended the last worker is still queued ahead of it.
    ASSERT_TRUE(buffer.waitFor("queue size = ", 3));
    EXPECT_EQ(captured("queue size = ").back(), "2");
    pool.reset(); // joins: returns although nothing takes the queued items
    EXPECT_FALSE(lateRan.load());
}

TEST_F(TracedPoolTest, TraceLinesNameEachWorkerOnceAtStartAndEnd)
{
    stopAllWorkers();
    pool.reset();
    const auto started = captured("\n--starting threadpool thread ");
    const auto ended = captured("\n  thread ", " ");
    ASSERT_EQ(started.size(), 8u);
    ASSERT_EQ(ended.size(), 8u);
    const std::set<std::string> startedSet(started.begin(), started.end());
    EXPECT_EQ(startedSet.size(), 8u);
    EXPECT_EQ(startedSet, std::set<std::string>(ended.begin(), ended.end()));
    // Re-posting the stop item writes no queue-size line: only the one post did.
    EXPECT_EQ(captured("\n--threadpool queue size = ").size(), 1u);
}

TEST(ThreadPool, DestroyingAPoolThatWasNeverStoppedReturns)
{
    std::atomic<int> ran{0};
    {
        ThreadPool pool;
        for (int i = 0; i < 100; ++i)
            pool.post([&] {
                ++ran;
                return true;
            });
    }
    EXPECT_EQ(ran.load(), 100);
}

TEST(PoolHandle, PostsToTheGlobalPool)
{
    std::promise<std::thread::id> where;
    PoolHandle().post([&] {
        where.set_value(std::this_thread::get_id());
        return true;
    });
    auto f = where.get_future();
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
    EXPECT_NE(f.get(), std::this_thread::get_id());
}

TEST_F(TracedPoolTest, ASizedPoolRunsThatManyWorkersAtOnceAndTracesNothing)
{
    for (const std::size_t count : {1u, 3u}) {
        SCOPED_TRACE(count);
        Gate gate;
        Latch release;
        std::mutex idsMutex;
        std::set<std::thread::id> ids;
        std::atomic<int> met{0};
        std::atomic<bool> extraRan{false};
        bool extraWaited = false;
        {
            ThreadPool sized(count);
            // `count` items meet, each on its own worker; one more waits behind them.
            for (std::size_t i = 0; i < count; ++i)
                sized.post([&] {
                    {
                        std::lock_guard<std::mutex> l(idsMutex);
                        ids.insert(std::this_thread::get_id());
                    }
                    if (gate.arriveAndWait(static_cast<int>(count)))
                        ++met;
                    release.wait();
                    return true;
                });
            sized.post([&] {
                extraRan = true;
                return true;
            });
            {
                std::unique_lock<std::mutex> l(gate.m);
                gate.cv.wait_for(l, 10s, [&] { return gate.arrived == static_cast<int>(count); });
            }
            extraWaited = !extraRan.load();
            release.open();
        } // joins: the extra item runs before the destructor's stop item
        EXPECT_EQ(static_cast<std::size_t>(met.load()), count);
        EXPECT_EQ(ids.size(), count);
        EXPECT_TRUE(extraWaited);
        EXPECT_TRUE(extraRan.load());
    }
    // Only the fixture's default pool traced its workers. Stopping drains
    // the logger, so every text queued so far is in the buffer.
    TraceLog.stop();
    EXPECT_EQ(captured("\n--starting threadpool thread ").size(), 8u);
}
