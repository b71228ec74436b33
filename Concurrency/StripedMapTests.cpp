#include "Concurrency/StripedMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <string>
#include <thread>
#include <vector>

namespace {

using Concurrency::StripedMap;

TEST(StripedMap, KeepsTheFirstValueOfAKeyAndItsAddress)
{
    StripedMap<std::string, int, 4> map;
    EXPECT_EQ(map.find("a"), nullptr);
    map.insert("a", 1);
    const int* first = map.find("a");
    ASSERT_NE(first, nullptr);
    map.insert("a", 2); // not replaced: readers may hold the address
    for (int i = 0; i < 1000; ++i)
        map.insert("k" + std::to_string(i), i); // growth moves no value
    EXPECT_EQ(map.find("a"), first);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*map.find("k999"), 999);
    EXPECT_EQ(map.update("a", [](int& v) { return v += 10; }), 11);
    EXPECT_EQ(map.update("new", [](int& v) { return v; }), 0); // made by default
}

// Threads adding to shared keys while others read: every addition lands
// once (a count kept under the stripe's lock would lose some otherwise).
TEST(StripedMap, CountsEveryUpdateFromManyThreads)
{
    StripedMap<int, int, 8> map;
    constexpr int threads = 8, keys = 50, rounds = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int r = 0; r < rounds; ++r)
                for (int k = 0; k < keys; ++k) {
                    map.update(k, [](int& v) { return ++v; });
                    (void)map.find(k + keys);
                }
        });
    for (std::thread& w : workers)
        w.join();
    for (int k = 0; k < keys; ++k) {
        ASSERT_NE(map.find(k), nullptr);
        EXPECT_EQ(*map.find(k), threads * rounds) << k;
    }
    EXPECT_EQ(map.find(keys), nullptr);
}

// Workers that each look up the same keys, making the value of one not yet
// there under the stripe's exclusive lock, as the header cache makes its
// slots: a worker that finds the key never sees the value half made. (A
// reader let in beside the writer found a null slot there.)
TEST(StripedMap, AReaderNeverSeesAValueBeingMade)
{
    constexpr int threads = 4, keys = 300;
    for (int round = 0; round < 10; ++round) {
        StripedMap<std::string, std::unique_ptr<int>> map;
        std::atomic<int> halfMade{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int from = 0; from < keys; ++from)
                    for (int k = 0; k < keys; ++k) {
                        const std::string key = "folder/f" + std::to_string((from + k) % keys) + ".h";
                        const std::unique_ptr<int>* known = map.find(key);
                        const int* value = known ? known->get() : map.update(key, [](std::unique_ptr<int>& v) {
                            if (!v)
                                v = std::make_unique<int>(1);
                            return v.get();
                        });
                        if (!value)
                            ++halfMade;
                    }
            });
        for (std::thread& w : workers)
            w.join();
        ASSERT_EQ(halfMade.load(), 0) << "round " << round;
    }
}

} // namespace
