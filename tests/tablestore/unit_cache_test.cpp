#include "tablestore/unit_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace lks::tablestore {
namespace {

class Unit final : public CachedUnit {
  public:
    explicit Unit(std::uint32_t number) { SetNumberField(number); }
    void Written() { SetModifiedField(false); }
};

std::uint32_t NumberOf(const Unit* unit) {
    return unit == nullptr ? 0 : unit->Number();
}

TEST(UnitCache, TheIdleListFollowsModifiedAndPinnedUnits) {
    UnitCache<Unit> cache(4);
    for (std::uint32_t n = 1; n <= 5; ++n) cache.Add(std::make_unique<Unit>(n));
    EXPECT_EQ(NumberOf(cache.OldestIdle()), 1u);
    cache.Peek(1)->MarkModified();
    cache.Peek(2)->Pin();
    EXPECT_EQ(NumberOf(cache.OldestIdle()), 3u);
    cache.Find(3);  // used again: the newest
    EXPECT_EQ(NumberOf(cache.OldestIdle()), 4u);
    cache.Remove(cache.Peek(4));
    cache.Remove(cache.Peek(5));
    EXPECT_EQ(NumberOf(cache.OldestIdle()), 3u);
    cache.Remove(cache.Peek(3));
    EXPECT_EQ(cache.OldestIdle(), nullptr);
    cache.Peek(2)->Unpin();
    cache.Peek(1)->Written();
    EXPECT_EQ(NumberOf(cache.OldestIdle()), 2u);

    // The list moves with the cache.
    UnitCache<Unit> moved = std::move(cache);
    moved.Peek(2)->Pin();
    EXPECT_EQ(NumberOf(moved.OldestIdle()), 1u);
    const auto all = moved.RemoveAll();
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(moved.OldestIdle(), nullptr);
    all[0]->ClearPins();  // outside a cache: no list to keep
}

// Pins, changes and lookups keep the version; a unit joining or leaving
// steps it, and a move leaves both caches past either's version.
TEST(UnitCache, TheVersionStepsWhenAUnitJoinsOrLeaves) {
    UnitCache<Unit> cache(4);
    std::uint64_t version = cache.Version();
    const auto stepped = [&](const UnitCache<Unit>& c) {
        const bool moved = c.Version() > version;
        version = c.Version();
        return moved;
    };
    cache.Add(std::make_unique<Unit>(1));
    EXPECT_TRUE(stepped(cache));
    cache.Add(std::make_unique<Unit>(2));
    EXPECT_TRUE(stepped(cache));
    cache.Peek(1)->Pin();
    cache.Peek(1)->MarkModified();
    cache.Find(2);
    cache.Peek(1)->Unpin();
    EXPECT_FALSE(stepped(cache));
    cache.Remove(cache.Peek(2));
    EXPECT_TRUE(stepped(cache));

    UnitCache<Unit> other(4);
    for (int i = 0; i < 5; ++i) other.Add(std::make_unique<Unit>(10 + i));
    const std::uint64_t before = std::max(cache.Version(), other.Version());
    cache = std::move(other);
    EXPECT_GT(cache.Version(), before);
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from cache's version is under test
    EXPECT_GT(other.Version(), before);
    version = cache.Version();
    UnitCache<Unit> built = std::move(cache);
    EXPECT_GT(built.Version(), version);
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from cache's version is under test
    EXPECT_GT(cache.Version(), version);
    version = built.Version();
    EXPECT_EQ(built.RemoveAll().size(), 5u);
    EXPECT_TRUE(stepped(built));
}

TEST(UnitCache, AUnitFoundAgainIsSparedByTheNextEviction) {
    UnitCache<Unit> cache(0);  // every lookup goes through the table
    for (std::uint32_t n = 1; n <= 4; ++n) cache.Add(std::make_unique<Unit>(n));
    EXPECT_EQ(cache.Find(1), cache.Peek(1));
    EXPECT_EQ(cache.Find(3), cache.Peek(3));
    EXPECT_EQ(cache.Find(9), nullptr);
    // Found again: passed over, then the newest in the order they were reached.
    EXPECT_EQ(NumberOf(cache.OldestIdle()), 2u);
    cache.Remove(cache.Peek(2));
    EXPECT_EQ(NumberOf(cache.OldestIdle()), 4u);
    cache.Remove(cache.Peek(4));
    EXPECT_EQ(NumberOf(cache.OldestIdle()), 1u);
    EXPECT_EQ(NumberOf(cache.Oldest()), 1u);
    EXPECT_EQ(NumberOf(cache.Newest()), 3u);

    // A unit put back in a cache starts unmarked.
    cache.Find(3);
    std::unique_ptr<Unit> again = cache.Remove(cache.Peek(3));
    cache.Add(std::move(again));
    cache.Add(std::make_unique<Unit>(5));
    cache.Remove(cache.Peek(1));
    EXPECT_EQ(NumberOf(cache.OldestIdle()), 3u);
}

// Adds and removes on numbers that crowd few slots (page offsets and
// neighbouring records alike) agree with a map.
TEST(UnitCache, FindsEveryUnitThroughAddsAndRemoves) {
    UnitCache<Unit> cache(0);
    std::map<std::uint32_t, Unit*> oracle;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const std::uint32_t number =
            step % 2 == 0 ? random() % 600 : (random() % 300) * 4096;  // records, offsets
        // Room taken ahead rehashes the units held.
        if (step == 10000) cache.Reserve(cache.Size() + 5000);
        const auto it = oracle.find(number);
        if (it == oracle.end()) {
            oracle[number] = cache.Add(std::make_unique<Unit>(number));
        } else if (random() % 3 != 0) {
            EXPECT_NE(cache.Remove(it->second), nullptr);
            oracle.erase(it);
        }
        if (step % 500 == 0 || step == 19999) {
            ASSERT_EQ(cache.Size(), static_cast<int>(oracle.size()));
            int visited = 0;
            cache.ForEach([&](Unit* unit) {
                ++visited;
                const auto found = oracle.find(unit->Number());
                ASSERT_TRUE(found != oracle.end() && found->second == unit) << unit->Number();
            });
            ASSERT_EQ(visited, cache.Size());
            for (std::uint32_t n = 0; n < 600; ++n) {
                const auto found = oracle.find(n);
                ASSERT_EQ(cache.Peek(n), found == oracle.end() ? nullptr : found->second) << n;
            }
            for (std::uint32_t n = 0; n < 300 * 4096; n += 4096) {
                const auto found = oracle.find(n);
                ASSERT_EQ(cache.Peek(n), found == oracle.end() ? nullptr : found->second) << n;
            }
        }
    }
    // A unit the cache does not hold is not taken, whatever its number.
    Unit stranger(oracle.empty() ? 1 : oracle.begin()->first);
    EXPECT_EQ(cache.Remove(&stranger), nullptr);
    EXPECT_EQ(cache.Size(), static_cast<int>(oracle.size()));
    EXPECT_EQ(cache.RemoveAll().size(), oracle.size());
    EXPECT_EQ(cache.Peek(0), nullptr);
}

// The changed units come from their own list: through random changes, pins,
// writes, removals and a move of the cache, they are always the modified,
// unpinned units in number order, as a walk over every unit finds them.
TEST(UnitCache, ChangedUnitsFollowModificationsPinsAndRemovals) {
    UnitCache<Unit> cache(4);
    std::map<std::uint32_t, Unit*> units;
    std::mt19937 random(11);
    const auto expected = [&units] {
        std::vector<Unit*> changed;
        for (const auto& [number, unit] : units)
            if (unit->Modified() && !unit->Pinned()) changed.push_back(unit);
        return changed;
    };
    for (int step = 0; step < 5000; ++step) {
        const std::uint32_t number = random() % 200;
        const auto it = units.find(number);
        if (it == units.end()) {
            auto unit = std::make_unique<Unit>(number);
            if (random() % 2 == 0) unit->MarkModified();  // changed before it joins
            units[number] = cache.Add(std::move(unit));
        } else {
            Unit* unit = it->second;
            switch (random() % 6) {
                case 0:
                    unit->MarkModified();
                    break;
                case 1:
                    unit->Written();
                    break;
                case 2:
                    unit->Pin();
                    break;
                case 3:
                    unit->Unpin();
                    break;
                case 4:
                    cache.Remove(unit);
                    units.erase(it);
                    break;
                default:
                    unit->ClearPins();
                    break;
            }
        }
        if (step == 2500) cache = UnitCache<Unit>(std::move(cache));
        ASSERT_EQ(cache.Changed(), expected()) << step;
    }
    for (auto& unit : cache.RemoveAll()) {
        unit->MarkModified();  // outside a cache: no list to keep
        unit->Written();
    }
    EXPECT_TRUE(cache.Changed().empty());
    EXPECT_EQ(cache.ModifiedCount(), 0);
}

}  // namespace
}  // namespace lks::tablestore
