/*
 * Checks a growable list of pointers: how its capacity grows, how inserting, deleting and
 * exchanging move entries, what setting the count or clearing does, and how it sorts by a compare
 * function. The items are locals of each test, so the list must hold their addresses without
 * freeing them.
 */
#include "tablestore/system_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace lks::tablestore {
namespace {

struct Numbered {
    std::uint32_t number;
};

int ByNumber(const Numbered* a, const Numbered* b) {
    return CompareItemNumbers(a, b);
}

TEST(SystemList, GrowsByTheEngineRule) {
    TSystemList<int> list;
    int item = 0;
    std::vector<int> capacities;
    for (int i = 0; i < 77; ++i) {
        list.Add(&item);
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    // The 77th item outgrew 76 and added a quarter of it, 19, giving 95. This 78th fits, so 95 is
    // recorded twice.
    list.Add(&item);
    capacities.push_back(list.Capacity());
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 95}));
}

TEST(SystemList, InsertDeleteAndIndexOf) {
    int a = 1, b = 2, c = 3;
    TSystemList<int> list;
    list.Add(&a);
    list.Add(&c);
    list.Insert(1, &b);
    list.Add(&a);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(1), &b);
    EXPECT_EQ(list.IndexOf(&a), 0);  // stored twice: the first index
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    // Takes out one entry, not both copies of the pointer: a, b, c, a becomes b, c, a.
    list.Delete(0);
    EXPECT_EQ(list.First(), &b);
    EXPECT_EQ(list.Last(), &a);
    EXPECT_EQ(list.IndexOf(&a), 2);
    list.Exchange(0, 2);
    EXPECT_EQ(list.First(), &a);
}

TEST(SystemList, CountCapacityAssignAndClear) {
    int a = 1;
    TSystemList<int> list;
    list.SetCapacity(10);
    EXPECT_EQ(list.Count(), 0);
    list.Add(&a);
    // Going past the capacity of 10 raises it to exactly 20, not by a growth step, and the new
    // entries are null.
    list.SetCount(20);
    EXPECT_EQ(list.Capacity(), 20);
    EXPECT_EQ(list.Get(0), &a);
    EXPECT_EQ(list.Get(19), nullptr);
    TSystemList<int> copy;
    copy.Assign(list);
    EXPECT_EQ(copy.Count(), 20);
    EXPECT_EQ(copy.Get(0), &a);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(SystemList, SortsByTheCompareFunction) {
    std::vector<Numbered> items;
    std::mt19937 random(7);
    // 500 numbers below 200 must repeat, so the sort also meets items that compare equal.
    for (int i = 0; i < 500; ++i) items.push_back({static_cast<std::uint32_t>(random() % 200)});
    TSystemList<Numbered> list;
    // Addresses are taken only once the vector is full, as a later push_back could move the items.
    for (auto& item : items) list.Add(&item);
    list.Sort(ByNumber);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](auto* x, auto* y) { return x->number < y->number; }));
    EXPECT_EQ(list.Count(), 500);
    TSystemList<Numbered> empty;
    empty.Sort(ByNumber);
    Numbered five{5};
    EXPECT_EQ(CompareItemNumber(&five, 4), 1);
    EXPECT_EQ(CompareItemNumber(&five, 5), 0);
    EXPECT_EQ(CompareItemNumber(&five, 6), -1);
}

}  // namespace
}  // namespace lks::tablestore
