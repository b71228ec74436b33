/*
 * Checks the queue's promises first on one thread, then across several: order, copying, blocking,
 * one wakeup per element, and no loss or duplication under load. Tests that expect a thread to
 * stay blocked can only watch for a short while, so they use 50 ms pauses, while waits for
 * something that must happen allow 10 s. Threads blocked in dequeue() end only when they are given
 * an element, so the tests enqueue enough to release each taker before the queue is destroyed.
 */
#include "Threads/BlockingQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(BlockingQueue, KeepsFifoOrderDuplicatesAndSize)
{
    BlockingQueue<std::string> q;
    EXPECT_EQ(q.size(), 0u);
    for (const char* s : {"a", "b", "a", "c"})
        q.enqueue(s);
    EXPECT_EQ(q.size(), 4u);
    EXPECT_EQ(q.dequeue(), "a");
    EXPECT_EQ(q.dequeue(), "b");
    EXPECT_EQ(q.size(), 2u);
    EXPECT_EQ(q.dequeue(), "a");
    EXPECT_EQ(q.dequeue(), "c");
    EXPECT_EQ(q.size(), 0u);
    q.enqueue("d");
    const BlockingQueue<std::string>& watched = q;
    EXPECT_EQ(watched.size(), 1u) << "size() is readable through a const reference";
}

TEST(BlockingQueue, StoresACopyOfTheCallersValue)
{
    BlockingQueue<std::string> q;
    std::string value = "original";
    q.enqueue(value);
    value = "changed";
    EXPECT_EQ(q.dequeue(), "original");
}

TEST(BlockingQueue, DequeueBlocksUntilAnEnqueue)
{
    BlockingQueue<int> q;
    auto taker = std::async(std::launch::async, [&] { return q.dequeue(); });
    // The timeout is the expected result: with nothing queued, the taker must still be blocked.
    EXPECT_EQ(taker.wait_for(50ms), std::future_status::timeout);
    q.enqueue(42);
    ASSERT_EQ(taker.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(taker.get(), 42);
}

TEST(BlockingQueue, OneElementReleasesExactlyOneOfThreeTakers)
{
    BlockingQueue<int> q;
    std::atomic<int> returned{0};
    std::vector<std::thread> takers;
    for (int i = 0; i < 3; ++i)
        takers.emplace_back([&] {
            q.dequeue();
            ++returned;
        });
    q.enqueue(1);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (returned.load() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms); // give a wrongly woken second taker time to show
    EXPECT_EQ(returned.load(), 1);
    // Releases the two takers still waiting; without these elements the joins below would never
    // return.
    q.enqueue(2);
    q.enqueue(3);
    for (auto& t : takers)
        t.join();
    EXPECT_EQ(returned.load(), 3);
}

TEST(BlockingQueue, ManyProducersAndConsumersTakeEachElementOnce)
{
    constexpr int producers = 4, consumers = 4, perProducer = 5000;
    BlockingQueue<int> q;
    // One list per consumer, each written by a single thread and read only after the joins, so no
    // lock is needed.
    std::vector<std::vector<int>> taken(consumers);
    std::vector<std::thread> threads;
    for (int c = 0; c < consumers; ++c)
        threads.emplace_back([&, c] {
            for (;;) {
                int v = q.dequeue();
                // Negative values are the stop signal; real values start at 0.
                if (v < 0)
                    return;
                taken[c].push_back(v);
            }
        });
    std::vector<std::thread> writers;
    for (int p = 0; p < producers; ++p)
        writers.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i)
                q.enqueue(p * perProducer + i);
        });
    for (auto& w : writers)
        w.join();
    // Queued after the writers have finished, so first-in, first-out order puts every real value
    // ahead of the signals. Each consumer takes one signal and leaves, so there must be as many as
    // consumers.
    for (int c = 0; c < consumers; ++c)
        q.enqueue(-1);
    for (auto& t : threads)
        t.join();

    std::multiset<int> all;
    for (int c = 0; c < consumers; ++c) {
        // Each consumer sees one producer's values in the order they were made.
        std::vector<int> last(producers, -1);
        for (int v : taken[c]) {
            EXPECT_GT(v % perProducer, last[v / perProducer]);
            last[v / perProducer] = v % perProducer;
            all.insert(v);
        }
    }
    ASSERT_EQ(all.size(), static_cast<size_t>(producers * perProducer));
    int expected = 0;
    // The multiset iterates in rising order and keeps duplicates, so comparing with 0, 1, 2 up to
    // 19999 finds a value that is missing or was taken twice.
    for (int v : all)
        ASSERT_EQ(v, expected++);
}
