#include "Concurrency/StripedMap.h"

#include <gtest/gtest.h>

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

} // namespace
