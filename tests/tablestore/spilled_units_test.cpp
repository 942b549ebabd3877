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

// Units spilled as a long transaction or a long BLOB value spills them: runs of each
// file's units side by side, broken by single units anywhere, units spilled again, units
// of another length at a run's positions, and runs that start over; the places agree
// with a map's.
TEST(SpilledUnits, RunsOfNeighboursAgreeWithAMap) {
    SpilledUnits units;
    std::unordered_map<std::uint64_t, SpilledUnits::Place> oracle;
    std::mt19937_64 random(11);
    std::uint64_t offset = 1;
    const auto put = [&](std::uint64_t key, std::uint32_t length) {
        const SpilledUnits::Place place{offset, length};
        offset += length + 13;
        units.Put(key, place);
        oracle[key] = place;
    };
    const auto check = [&] {
        ASSERT_EQ(units.Count(), oracle.size());
        for (const auto& [k, expected] : oracle) {
            const SpilledUnits::Place* found = units.Find(k);
            ASSERT_NE(found, nullptr) << k;
            ASSERT_EQ(found->offset, expected.offset) << k;
            ASSERT_EQ(found->length, expected.length) << k;
        }
    };
    // Per file: unit length and the next position of its run.
    const std::uint32_t lengths[3] = {212, 4096, 512};
    std::uint64_t next[3] = {128, 4096, 512 * 40};
    for (int step = 0; step < 200000; ++step) {
        const auto file = static_cast<std::uint64_t>(random() % 3);
        const std::uint32_t length = lengths[file];
        switch (random() % 10) {
            case 0: {  // a single unit anywhere
                put((file << 56) | (length * (random() % 50000)), length);
                break;
            }
            case 1: {  // a unit spilled before, again, now and then at another length
                if (oracle.empty()) break;
                const std::uint64_t key = oracle.begin()->first;
                put(key, random() % 4 == 0 ? 100 : oracle.begin()->second.length);
                break;
            }
            case 2: {  // a run starts somewhere else
                if (random() % 50 == 0) next[file] = length * (random() % 100000);
                [[fallthrough]];
            }
            default:
                put((file << 56) | next[file], length);
                next[file] += length;
        }
        if (step % 20000 == 0) check();
    }
    check();
    // Keys next to kept ones, in and out of the runs, were not spilled.
    for (const auto& [k, place] : oracle) {
        for (const std::uint64_t near : {k + 1, k - 1})
            if (!oracle.contains(near)) {
                ASSERT_EQ(units.Find(near), nullptr) << near;
            }
    }
    units.Clear();
    EXPECT_TRUE(units.Empty());
    EXPECT_EQ(units.Find(oracle.begin()->first), nullptr);
    // Kept again after the clear, as a journal's next transaction keeps them.
    oracle.clear();
    for (int step = 0; step < 5000; ++step)
        put((std::uint64_t{1} << 56) | (random() % 3000) * 4096, 4096);
    check();
}

}  // namespace
}  // namespace lks::tablestore
