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
    } cases[] = {
        {"records of a large table", 1, 1, 100'000},
        {"records of a small table", 1, 1, 1'000},
        {"records from the middle", 5'000, 1, 3'000},
        {"index pages", 4096, 4096, 20'000},
        {"journal positions", (std::uint64_t{3} << 56) + 512, 512, 10'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t slots = 16;
        while (c.keys * 2 > slots) slots *= 2;
        SlotHash hash;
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

}  // namespace
}  // namespace lks::tablestore
