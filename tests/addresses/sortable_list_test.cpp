/*
 * Tests a list of strings with attached objects that can be kept sorted, sorted once, or left as
 * filled. A subclass sorts by the objects' values under one key and counts the change
 * notifications, and a counted object type shows what the list frees. The tests cover the
 * different ways to sort, searching in sorted and unsorted lists, and ownership; after each test
 * the number of living objects must be back at zero.
 */
#include "addresses/sortable_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lks::addresses {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Counts how many of its kind are alive.
struct Counted {
    // Shared by all tests in the program. A copy would lower the count when it goes without having
    // raised it, so these objects must be made from a number and not copied.
    static inline int alive = 0;
    explicit Counted(int v) : value(v) { ++alive; }
    ~Counted() { --alive; }
    int value;
};

// Sorts by the objects' values under key 1, by the strings otherwise, and counts the change
// notifications.
class ValueList : public TSortableList<Counted> {
  public:
    explicit ValueList(bool owns) : TSortableList<Counted>(owns) {
        // The handlers hold this list's address, so a ValueList must not be copied or moved. The
        // counters are declared further down but are initialized before this body runs.
        SetChangeHandlers([this] { ++changing; }, [this] { ++changed; });
    }
    int changing = 0;
    int changed = 0;

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < Count(); ++i) texts.push_back(Strings(i));
        return texts;
    }

  protected:
    // The arguments are positions in the list, and a negative result puts a first. The direction
    // is not considered here, yet descending order works with it, so the base class has to apply
    // it.
    int Compare(int a, int b) const override {
        // Under key 1 each item compared needs an object, as the pointers are used unchecked. The
        // subtraction cannot overflow with the small values used here.
        if (SortKey() == 1) return Objects(a)->value - Objects(b)->value;
        return TSortableList<Counted>::Compare(a, b);
    }
};

class SortableList : public ::testing::Test {
  protected:
    // Runs after the test body, when its lists are gone. A leaked object leaves the count above
    // zero, and one freed twice would bring it below.
    void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};

// Sort leaves these lists alone and raises no notification.
TEST_F(SortableList, SortOfNoneOrOneItemOrASortedListDoesNothing) {
    struct Case {
        std::vector<std::string> texts;
        bool sorted;
    };
    for (const Case& c : {Case{{}, false}, Case{{"b"}, false}, Case{{"b", "a"}, true}}) {
        ValueList list(true);
        for (const std::string& text : c.texts) list.Add(text);
        // The sorted case goes from b, a to a, b, then with c to a, b, c, and the exchange makes
        // it c, b, a. Sort must leave even that alone, because it relies on the sorted state and
        // does not look at the items.
        if (c.sorted) {
            list.SetSorted(true);
            list.Add("c");
            list.Exchange(0, 2);  // out of order again
        }
        const std::vector<std::string> before = list.Texts();
        // Filling the list may have raised notifications; from here on those of Sort alone are
        // counted.
        list.changing = list.changed = 0;
        list.Sort();
        EXPECT_EQ(list.Texts(), before);
        EXPECT_EQ(list.changing, 0);
        EXPECT_EQ(list.changed, 0);
    }
}

TEST_F(SortableList, SortOrdersByLocaleIgnoringCaseAndNotifiesOnce) {
    ValueList list(true);
    // By plain character codes the capitals would come first, with ALPHA2, Bravo and Charlie
    // before alpha, so the expected order proves the comparison by locale.
    for (const char* text : {"delta", "Bravo", "alpha", "Charlie", "ALPHA2"}) list.Add(text);
    list.changing = list.changed = 0;
    list.Sort();
    EXPECT_THAT(list.Texts(), ElementsAre("alpha", "ALPHA2", "Bravo", "Charlie", "delta"));
    // One pair of notifications covers the whole sort, however many items move.
    EXPECT_EQ(list.changing, 1);
    EXPECT_EQ(list.changed, 1);
}

TEST_F(SortableList, SortKeyChangeResortsASortedListAndTheSameKeyDoesNot) {
    ValueList list(true);
    // The values run against the letters, so each key gives its own order: a, b, c by text and c,
    // b, a by value.
    list.AddObject("c", new Counted(1));
    list.AddObject("a", new Counted(3));
    list.AddObject("b", new Counted(2));
    list.SetSorted(true);
    EXPECT_THAT(list.Texts(), ElementsAre("a", "b", "c"));

    list.SetSortKey(1);
    EXPECT_THAT(list.Texts(), ElementsAre("c", "b", "a"));
    EXPECT_TRUE(list.Sorted());

    // Puts the list out of order by value. Setting the same key again must not repair this, which
    // shows that it returns without sorting.
    list.Exchange(0, 2);
    list.changing = 0;
    list.SetSortKey(1);
    EXPECT_THAT(list.Texts(), ElementsAre("a", "b", "c"));
    EXPECT_EQ(list.changing, 0);
}

TEST_F(SortableList, DescendingIsTheExactReverse) {
    // The values are all different, since the reverse of a list with equal items would depend on
    // how ties are kept. By text, 10 would come before 2, so the order also shows that key 1 is in
    // use.
    const std::vector<int> values = {5, 3, 9, 1, 7, 2, 8, 4, 6, 0, 11, 10};
    ValueList up(true);
    ValueList down(true);
    for (int v : values) {
        up.AddObject(std::to_string(v), new Counted(v));
        down.AddObject(std::to_string(v), new Counted(v));
    }
    up.SetSortKey(1);
    down.SetSortKey(1);
    down.SetAscending(false);
    up.Sort();
    down.Sort();
    std::vector<std::string> reversed = up.Texts();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_THAT(down.Texts(), ElementsAreArray(reversed));
    // The comparison above would also hold with both directions swapped; this settles which one is
    // ascending.
    EXPECT_EQ(up.Strings(0), "0");
}

TEST_F(SortableList, SortingOnceKeepsTheOrderAndAddAppendsAgain) {
    ValueList list(true);
    for (const char* text : {"c", "a", "b"}) list.Add(text);
    list.SortOnce();
    EXPECT_FALSE(list.Sorted());
    // The new item belongs first by order but must land at the end, because SortOnce does not turn
    // on the sorted state.
    list.Add("0");
    EXPECT_THAT(list.Texts(), ElementsAre("a", "b", "c", "0"));
}

// Each appended item joins a list in order after the items equal to it; a list out of order
// before the append is sorted whole; the direction holds.
TEST_F(SortableList, SortingOnceAfterAnAppendPlacesTheNewItem) {
    // Key and direction are set before the items are added. For 5, 3, 1 with 4 in descending
    // order, the new item goes between 5 and 3, giving 5, 4, 3, 1.
    const struct {
        std::vector<int> before;
        int added;
        bool ascending;
        std::vector<std::string> after;
    } cases[] = {
        {{}, 4, true, {"4"}},
        {{1, 3, 5}, 0, true, {"0", "1", "3", "5"}},
        {{1, 3, 5}, 4, true, {"1", "3", "4", "5"}},
        {{1, 3, 5}, 9, true, {"1", "3", "5", "9"}},
        {{1, 3, 3, 5}, 3, true, {"1", "3", "3", "3", "5"}},
        {{5, 1, 3}, 4, true, {"1", "3", "4", "5"}},  // out of order before: sorted whole
        {{5, 3, 1}, 4, false, {"5", "4", "3", "1"}},
    };
    for (const auto& c : cases) {
        ValueList list(true);
        list.SetSortKey(1);
        list.SetAscending(c.ascending);
        for (int v : c.before) list.AddObject(std::to_string(v), new Counted(v));
        list.AddObject(std::to_string(c.added), new Counted(c.added));
        list.SortOnceAfterAppend();
        EXPECT_FALSE(list.Sorted());
        EXPECT_THAT(list.Texts(), ElementsAreArray(c.after)) << c.added;
    }
    // Among equal items the new one comes last.
    ValueList list(true);
    // Equal items in the cases above have equal texts and cannot be told apart. Here three items
    // share the value 1 and differ in text, so the order of ties becomes visible.
    list.SetSortKey(1);
    for (const char* text : {"a", "b"}) list.AddObject(text, new Counted(1));
    list.AddObject("c", new Counted(1));
    list.SortOnceAfterAppend();
    EXPECT_THAT(list.Texts(), ElementsAre("a", "b", "c"));
}

// Built one append at a time, the list ends as a whole sort leaves it.
TEST_F(SortableList, AppendsPlacedOneByOneGiveTheSortedOrder) {
    ValueList placed(true);
    ValueList sorted(true);
    placed.SetSortKey(1);
    sorted.SetSortKey(1);
    std::vector<int> values;
    // 211 is prime and does not divide 7919, so the 200 values are all different. They start 0,
    // 112, 13, 125, which sends new items to the middle as well as to the end.
    for (int i = 0; i < 200; ++i) values.push_back((i * 7919) % 211);
    for (int v : values) {
        placed.AddObject(std::to_string(v), new Counted(v));
        placed.SortOnceAfterAppend();
        sorted.AddObject(std::to_string(v), new Counted(v));
    }
    sorted.SortOnce();
    EXPECT_THAT(placed.Texts(), ElementsAreArray(sorted.Texts()));
}

TEST_F(SortableList, SortedAddInsertsInStringOrder) {
    ValueList list(true);
    // Turned on while the list is still empty, so each Add has to find its own place.
    list.SetSorted(true);
    for (const char* text : {"m", "C", "x", "a"}) list.Add(text);
    EXPECT_THAT(list.Texts(), ElementsAre("a", "C", "m", "x"));
    int index = -1;
    // In a sorted list the search ignores case too: c finds C at 1.
    EXPECT_TRUE(list.Find("c", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find("n", index));
    // n belongs between m at 2 and x at 3, so the index is the place for an insertion although
    // nothing was found.
    EXPECT_EQ(index, 3);  // where it would go
}

TEST_F(SortableList, UnsortedFindIsLinearIgnoringCase) {
    ValueList list(true);
    for (const char* text : {"zeta", "Beta", "beta", "alpha"}) list.Add(text);
    struct Case {
        const char* text;
        bool found;
        int index;
    };
    // BETA fits both Beta and beta, and the first one counts. A miss gives -1 here, unlike in a
    // sorted list, since an unsorted one has no place to suggest.
    for (const Case& c : {Case{"BETA", true, 1}, Case{"Zeta", true, 0}, Case{"gamma", false, -1},
                          Case{"", false, -1}}) {
        // Starts at a value no case expects, so a search that left the index unset would be
        // noticed.
        int index = 99;
        EXPECT_EQ(list.Find(c.text, index), c.found) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
}

TEST_F(SortableList, OwningListFreesObjectsItLetsGo) {
    {
        ValueList list(true);
        for (int i = 0; i < 4; ++i) list.AddObject(std::to_string(i), new Counted(i));
        list.Delete(1);
        EXPECT_EQ(Counted::alive, 3);
        // The new object raises the count to 4, and the list must free the one it replaces to come
        // back to 3.
        list.PutObject(0, new Counted(10));
        EXPECT_EQ(Counted::alive, 3);
        EXPECT_EQ(list.Objects(0)->value, 10);
        list.Clear();
        EXPECT_EQ(Counted::alive, 0);
        // Left in the list on purpose, so that the destructor has something to free at the end of
        // the block.
        list.AddObject("left", new Counted(5));
    }
    EXPECT_EQ(Counted::alive, 0);  // freed with the list
}

TEST_F(SortableList, ListThatOwnsNothingLeavesObjectsAlive) {
    // Declared outside the block, so the objects outlive the list that points to them.
    std::vector<std::unique_ptr<Counted>> objects;
    for (int i = 0; i < 4; ++i) objects.push_back(std::make_unique<Counted>(i));
    {
        ValueList list(false);
        for (int i = 0; i < 3; ++i) list.AddObject(std::to_string(i), objects[i].get());
        // Delete lets go of object 0, PutObject then replaces object 1 with object 3, and Clear
        // drops the rest. None of these may free anything.
        list.Delete(0);
        list.PutObject(0, objects[3].get());
        list.Clear();
        list.AddObject("kept", objects[0].get());
        EXPECT_EQ(Counted::alive, 4);
    }
    EXPECT_EQ(Counted::alive, 4);
    // This object was displaced by PutObject; its value must still be readable.
    EXPECT_EQ(objects[1]->value, 1);
}

TEST_F(SortableList, IndexOutsideTheListRaises) {
    ValueList list(true);
    list.Add("a");
    // With one item, index 0 is the only valid one, so 1 and -1 are the nearest wrong indexes on
    // either side.
    EXPECT_THROW(list.Delete(1), std::out_of_range);
    EXPECT_THROW(list.Strings(-1), std::out_of_range);
}

}  // namespace
}  // namespace lks::addresses
