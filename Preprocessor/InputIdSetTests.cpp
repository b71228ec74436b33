#include "Preprocessor/InputIdSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using Preprocessor::InputIdSet;

// Against a std::set on the same inserts, through many growths, with ids
// that collide in the table's low bits and the id whose key wraps to zero.
TEST(InputIdSet, TakesEachIdOnceAsAnOrderedSetDoes)
{
    std::mt19937 random(7);
    for (const std::uint32_t range : {3u, 1000u, 1u << 20}) {
        SCOPED_TRACE(range);
        InputIdSet set;
        std::set<std::uint32_t> reference;
        for (int i = 0; i < 50000; ++i) {
            const std::uint32_t id = range == 3u ? std::uint32_t(i % 3) * 4096u : random() % range;
            EXPECT_EQ(set.insert(id), reference.insert(id).second) << id;
        }
        EXPECT_EQ(set.size(), reference.size());
        set.clear();
        EXPECT_EQ(set.size(), 0u);
        EXPECT_TRUE(set.insert(*reference.begin()));
    }
    InputIdSet edge;
    EXPECT_TRUE(edge.insert(0xFFFFFFFEu));
    EXPECT_FALSE(edge.insert(0xFFFFFFFEu));
    EXPECT_TRUE(edge.insert(0));
    EXPECT_FALSE(edge.insert(0));
}
