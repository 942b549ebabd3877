#include "tablestore/slot_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lks::tablestore {
namespace {

// Keys a fixed step apart, in the smallest table that holds them at half
// load: hardly any shares its home slot with another, so finding one reads
// one slot. (Taking the product's middle bits instead, 69 % of 100,000
// records shared a home.)
TEST(SlotHash, KeysAFixedStepApartAtHalfLoadHardlyEverShareAHome) {
    const struct {
        const char* what;
        std::uint64_t first;
        std::uint64_t step;
        std::size_t keys;
        bool runs;
    } cases[] = {
        {"records of a large table", 1, 1, 100'000, false},
        {"records of a small table", 1, 1, 1'000, false},
        {"records from the middle", 5'000, 1, 3'000, false},
        {"index pages", 4096, 4096, 20'000, false},
        {"journal positions", (std::uint64_t{3} << 56) + 512, 512, 10'000, false},
        {"records of a large table in runs", 1, 1, 100'000, true},
        {"records of a small table in runs", 1, 1, 1'000, true},
        {"records from the middle in runs", 5'001, 1, 3'000, true},
        {"every third record in runs", 3, 3, 20'000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t slots = 16;
        while (c.keys * 2 > slots) slots *= 2;
        SlotHash hash(c.runs);
        hash.SetSlots(slots);
        std::vector<bool> taken(slots);
        std::size_t shared = 0;
        for (std::size_t i = 0; i < c.keys; ++i) {
            const std::size_t home = hash.Home(c.first + i * c.step);
            ASSERT_LT(home, slots);
            if (taken[home]) ++shared;
            taken[home] = true;
        }
        EXPECT_LE(shared * 100, c.keys);
    }
}

// In runs, the four numbers from a multiple of four lie in one line of slots,
// in order, wherever the run lands.
TEST(SlotHash, RunsKeepFourNumbersThatFollowEachOtherSideBySide) {
    SlotHash hash(true);
    hash.SetSlots(std::size_t{1} << 18);
    for (const std::uint64_t first : {0ull, 4ull, 40'000ull, 99'996ull}) {
        const std::size_t home = hash.Home(first);
        EXPECT_EQ(home % 4, 0u) << first;
        for (std::uint64_t i = 1; i < 4; ++i) EXPECT_EQ(hash.Home(first + i), home + i) << first;
    }
    EXPECT_NE(hash.Home(4) / 4, hash.Home(0) / 4);
}

}  // namespace
}  // namespace lks::tablestore
