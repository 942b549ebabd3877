#include "tablestore/spilled_units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace lks::tablestore {
namespace {

// Keys as the journal makes them: file in the top byte, then positions of
// records and of pages, many sharing their low bits; places kept, replaced
// and found again agree with a map through many growths.
TEST(SpilledUnits, KeepsReplacesAndFindsPlacesAsAMapDoes) {
    SpilledUnits units;
    std::unordered_map<std::uint64_t, SpilledUnits::Place> oracle;
    std::mt19937_64 random(5);
    const auto keyOf = [&random] {
        const std::uint64_t file = random() % 3;
        const std::uint64_t position =
            random() % 2 == 0 ? 128 + (random() % 40000) * 212 : (1 + random() % 20000) * 4096;
        return (file << 56) | position;
    };
    EXPECT_TRUE(units.Empty());
    EXPECT_EQ(units.Find(0), nullptr);
    for (int step = 0; step < 60000; ++step) {
        const std::uint64_t key = keyOf();
        const SpilledUnits::Place place{random() % (1ull << 40),
                                        static_cast<std::uint32_t>(1 + random() % 4096)};
        units.Put(key, place);
        oracle[key] = place;
        if (step % 5000 == 0 || step == 59999) {
            ASSERT_EQ(units.Count(), oracle.size());
            for (const auto& [k, expected] : oracle) {
                const SpilledUnits::Place* found = units.Find(k);
                ASSERT_NE(found, nullptr) << k;
                ASSERT_EQ(found->offset, expected.offset);
                ASSERT_EQ(found->length, expected.length);
            }
            for (int miss = 0; miss < 1000; ++miss) {
                const std::uint64_t k = keyOf();
                if (!oracle.contains(k)) {
                    ASSERT_EQ(units.Find(k), nullptr) << k;
                }
            }
        }
    }
    units.Clear();
    EXPECT_TRUE(units.Empty());
    EXPECT_EQ(units.Find(oracle.begin()->first), nullptr);
}

}  // namespace
}  // namespace lks::tablestore
