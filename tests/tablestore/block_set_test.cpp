#include "tablestore/block_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

namespace lks::tablestore {
namespace {

// Offsets of blocks near and far apart, again, and offsets that name no block (before the
// first, between two): the set agrees with a set of numbers.
TEST(BlockSet, HoldsTheBlocksInsertedAsASetDoes) {
    BlockSet blocks(512, 512);
    std::set<std::uint32_t> oracle;
    std::mt19937 random(3);
    for (int step = 0; step < 20000; ++step) {
        const std::uint32_t offset =
            step % 3 == 0 ? 512 + 512 * (random() % 40) : 512 + 512 * (random() % 3900000);
        EXPECT_EQ(blocks.insert(offset), oracle.insert(offset).second) << offset;
    }
    EXPECT_EQ(blocks.size(), oracle.size());
    for (const std::uint32_t offset : oracle) {
        EXPECT_TRUE(blocks.contains(offset));
        EXPECT_FALSE(blocks.contains(offset + 1));
        EXPECT_FALSE(blocks.insert(offset + 100));
    }
    EXPECT_FALSE(blocks.contains(0));
    EXPECT_FALSE(blocks.insert(0));
    EXPECT_FALSE(blocks.insert(511));
    EXPECT_EQ(blocks.size(), oracle.size());
}

}  // namespace
}  // namespace lks::tablestore
