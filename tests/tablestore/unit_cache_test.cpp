#include "tablestore/unit_cache.h"

#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
}  // namespace lks::tablestore
