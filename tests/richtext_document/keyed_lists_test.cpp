/*
 * Checks the keyed lists a document keeps: the general list, number styles, tables, footnotes and
 * the tab stop table. Other parts refer to an entry by its key or index, so the tests look at
 * which key a new entry gets, what a missing key returns and what happens to keys after deletions.
 * The later tests reach the lists through a document, whose paragraphs decide which number style
 * applies and which tab stops are in use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/document/number_styles.h"
#include "richtext/document/rt_list.h"
#include "richtext/document/rtf_text.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

// A new key comes from the largest key present, not from a running counter or the first gap. A gap
// below the largest key is not filled, but a key deleted from the top is given out again.
TEST(RtList, KeysAreOneMoreThanTheLargest) {
    TRtList<int> list;
    EXPECT_EQ(list.AddNamed("same", "", 10), 1);
    EXPECT_EQ(list.AddNamed("same", "", 10), 2);  // nothing is searched
    EXPECT_EQ(list.AddName("third", 30), 3);
    // Keys 1 and 3 are left, so the next key is 4 and the gap at 2 stays open.
    list.Delete(2);
    EXPECT_EQ(list.NextFreeKey(), 4);
    EXPECT_EQ(list.AddName("fourth", 40), 4);
    list.Delete(4);
    list.Delete(3);
    EXPECT_EQ(list.NextFreeKey(), 2);  // the largest key left is 1
    list.Clear();
    EXPECT_EQ(list.NextFreeKey(), 1);
    EXPECT_EQ(list.LastKey(), 0);
    EXPECT_EQ(list.AddName("again", 1), 1);
}

// Keys are found without a walk over the list, also after deletions from either end and from
// the middle; of two items with one key the newer is found until it goes.
TEST(RtList, ItemsAreFoundByKeyAfterEveryKindOfDeletion) {
    TRtList<int> list;
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(list.AddName("n" + std::to_string(i), i), i);
    list.Delete(100);  // the newest
    list.Delete(1);    // the oldest
    list.Delete(50);   // one between
    for (int i = 2; i <= 99; ++i) {
        // Names the key in a failure message, since the same checks run for 98 keys.
        SCOPED_TRACE(i);
        const bool kept = i != 50;
        ASSERT_EQ(list.Find(i) != nullptr, kept);
        if (kept) {
            EXPECT_EQ(list.Find(i)->Data, i);
        }
    }
    // Key 100 was deleted, so 99 is the largest left and 100 is free again.
    EXPECT_EQ(list.NextFreeKey(), 100);
    // The list accepts a second item with key 7; the newer one hides the older until it is
    // deleted.
    list.Add(7, "newer", 700);
    EXPECT_EQ(list.Find(7)->Data, 700);
    list.Delete(7);
    ASSERT_NE(list.Find(7), nullptr);
    EXPECT_EQ(list.Find(7)->Data, 7);
    list.Delete(7);
    EXPECT_EQ(list.Find(7), nullptr);
    // Add takes the caller's key as it is, even a negative one.
    list.Add(-3, "below", 1);
    EXPECT_EQ(list.GetName(-3), "below");
    list.Clear();
    list.Add(-3, "below", 1);
    // The largest key is -3, but the next free key is 1 and not -2, so generated keys stay
    // positive.
    EXPECT_EQ(list.NextFreeKey(), 1);
}

TEST(RtList, FindOrAddDataDoesNotDuplicate) {
    TRtList<int> list;
    const int32_t a = list.FindOrAddData("a", 5);
    const int32_t b = list.FindOrAddData("b", 6);
    // The search compares the data, not the name: 5 is already stored under the name a, so its key
    // comes back and c is not added.
    EXPECT_EQ(list.FindOrAddData("c", 5), a);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(list.LastKey(), b);
}

TEST(RtList, KeyLockedAddsNothing) {
    TRtList<int> list;
    list.AddName("one", 1);
    list.SetKeyLocked(true);
    // A locked list stores nothing and answers with the last key, 1, so the result alone does not
    // show whether an item was added.
    EXPECT_EQ(list.AddNamed("two", "", 2), 1);
    EXPECT_EQ(list.FindOrAddData("three", 3), 1);
    EXPECT_EQ(list.FindOrAddData("one again", 1), 1);  // found items are still found
    EXPECT_EQ(list.Count(), 1);
}

TEST(RtList, ItemsNamesAndTexts) {
    TRtList<int> list;
    list.Add(7, "Seven", 70);
    list.AddWithText(3, "Three", 30, "display");
    EXPECT_EQ(list.Items().front().Key, 3);  // new items go to the head
    std::string name;
    int data = 0;
    EXPECT_TRUE(list.GetItem(&name, &data, 7));
    EXPECT_EQ(name, "Seven");
    EXPECT_EQ(data, 70);
    EXPECT_FALSE(list.GetItem(&name, &data, 99));

    // A null name changes the data and keeps the name, which is how a caller updates one without
    // the other.
    EXPECT_TRUE(list.SetItem(nullptr, 71, 7));
    const std::string renamed = "Sieben";
    EXPECT_TRUE(list.SetItem(&renamed, 72, 7));
    EXPECT_EQ(list.GetName(7), "Sieben");
    EXPECT_FALSE(list.SetItem(nullptr, 1, 99));
    list.SetName(3, "Drei");
    EXPECT_EQ(list.GetName(3), "Drei");
    // A missing key gives an empty name instead of an error.
    EXPECT_EQ(list.GetName(99), "");

    EXPECT_EQ(list.GetText(3), "");  // texts are kept but not handed out
    list.SetTextsEnabled(true);
    EXPECT_EQ(list.GetText(3), "display");
    list.SetText(3, "other");
    EXPECT_EQ(list.GetText(3), "other");
    // Hiding blanks both name and text for callers, while the item itself stays in the list.
    list.Find(3)->Hidden = true;
    EXPECT_EQ(list.GetText(3), "");
    EXPECT_EQ(list.GetName(3), "");

    // The search ignores case and writes the stored spelling back into its argument, so it needs a
    // variable and not a literal.
    std::string search = "sieben";
    int32_t key = 0;
    EXPECT_TRUE(list.FindByName(search, &data, &key));
    EXPECT_EQ(search, "Sieben");
    EXPECT_EQ(key, 7);
    EXPECT_EQ(data, 72);
    EXPECT_EQ(list.FindKeyByName("SIEBEN"), 7);
    // 0 means not found, which is clear for generated keys because they start at 1.
    EXPECT_EQ(list.FindKeyByName("nothing"), 0);
}

TEST(RtList, FreeItemCallbackAndAssign) {
    // Declared outside the block so that it still exists when the lists are destroyed and the
    // callback might write to it.
    std::vector<std::pair<int, int>> freed;
    {
        TRtList<int> list;
        list.SetOnFreeItem([&](int& data, int argument) { freed.emplace_back(data, argument); });
        list.AddName("a", 1);
        list.AddName("b", 2);
        list.AddName("c", 3);
        // The second argument of Delete is handed on to the callback, which receives the item's
        // data 2 together with 42.
        list.Delete(2, 42);
        EXPECT_EQ(freed, (std::vector<std::pair<int, int>>{{2, 42}}));

        TRtList<int> copy;
        copy.AddName("old", 9);
        // Assign replaces the old content and keeps order and keys: c still has key 3, so the next
        // free key is 4.
        copy.Assign(list);
        ASSERT_EQ(copy.Count(), 2);
        EXPECT_EQ(copy.Items()[0].Name, "c");
        EXPECT_EQ(copy.Items()[1].Name, "a");
        EXPECT_EQ(copy.NextFreeKey(), 4);
        // Clear reports the two items left, which with the earlier deletion makes three calls.
        list.Clear();
        EXPECT_EQ(freed.size(), 3u);
    }
    EXPECT_EQ(freed.size(), 3u);  // the callback of a cleared list is not called again
}

TEST(NumberStyles, MissingKeyGivesZeroRecordWithKindKeyModTen) {
    TRtNumberStyleList list;
    // No style is stored under 13, so the list answers with an otherwise empty record whose kind
    // is 13 mod 10 = 3. Callers thus get a usable record for an unknown key.
    const NumberStyleRec& r = list.GetStyle(13);
    EXPECT_EQ(r.Kind, 3);
    EXPECT_EQ(StyleKind(r), TRtNumberStyle::wp_a);
    EXPECT_TRUE(r.TextBefore.empty() && r.TextAfter.empty());
    EXPECT_EQ(r.Indent, 0);
    EXPECT_EQ(list.GetStyle(9).Kind, 9);
}

TEST(NumberStyles, FindOrAddStyleMatchesEveryField) {
    TRtNumberStyleList list;
    const auto bullet = MakeNumberStyle(TRtNumberStyle::wp_bullet, u"", u"", 360, 2);
    const auto numbered = MakeNumberStyle(TRtNumberStyle::wp_1, u"", u".", 360);
    const uint8_t a = list.FindOrAddStyle(bullet);
    const uint8_t b = list.FindOrAddStyle(numbered);
    EXPECT_EQ(list.FindOrAddStyle(bullet), a);
    auto other = numbered;
    // The indent alone makes it a different style, so it gets a key of its own instead of sharing
    // b.
    other.Indent = 720;
    EXPECT_NE(list.FindOrAddStyle(other), b);
    EXPECT_EQ(list.GetStyle(b), numbered);
}

TEST(NumberStyles, AffixesAreCutTo29Characters) {
    // Only the text before the number is too long: 40 characters become 29, and the single
    // character after it is kept.
    const auto r = MakeNumberStyle(TRtNumberStyle::wp_1, std::u16string(40, u'§'), u"»", 0);
    EXPECT_EQ(r.TextBefore.size(), 29u);
    EXPECT_EQ(r.TextAfter, u"»");
}

TEST(NumberStyles, ParagraphNumberStyleChoice) {
    TRtRTFText text;
    // A stored style, so that its key is known to the list, unlike keys 5 and 2 in the cases
    // below.
    const uint8_t custom = text.NumberStyles().FindOrAddStyle(
        MakeNumberStyle(TRtNumberStyle::wp_lg_a, u"Part ", u":", 500));
    struct Case {
        const char* name;
        uint8_t outline, numberStyle;
        TRtNumberStyle kind;
        std::u16string before, after;
    };
    // A stored style comes first, then an outline level from 1 to 9. Without these, an unknown key
    // selects the first level of that kind, and level 1 is the last resort. The level is the low
    // four bits, so 0x24 counts as 4, while 10 is out of range and counts as none.
    const Case cases[] = {
        {"level 1", 1, 0, TRtNumberStyle::wp_lg_i, u"", u"."},
        {"level 2", 2, 0, TRtNumberStyle::wp_lg_a, u"", u"."},
        {"level 3", 3, 0, TRtNumberStyle::wp_1, u"", u"."},
        {"level 4", 4, 0, TRtNumberStyle::wp_a, u"", u")"},
        {"level 5", 5, 0, TRtNumberStyle::wp_1, u"(", u")"},
        {"level 6", 6, 0, TRtNumberStyle::wp_a, u"(", u")"},
        {"level 7", 7, 0, TRtNumberStyle::wp_i, u"(", u")"},
        {"level 8", 8, 0, TRtNumberStyle::wp_a, u"(", u")"},
        {"level 9", 9, 0, TRtNumberStyle::wp_1, u"(", u")"},
        {"level in the low nibble", 0x24, 0, TRtNumberStyle::wp_a, u"", u")"},
        {"own style wins over the level", 3, custom, TRtNumberStyle::wp_lg_a, u"Part ", u":"},
        {"unknown key 5: first level of kind 5", 0, 5, TRtNumberStyle::wp_i, u"(", u")"},
        {"unknown key 2: first level of kind 2", 0, 2, TRtNumberStyle::wp_lg_a, u"", u"."},
        {"nothing matches: level 1", 0, 0, TRtNumberStyle::wp_lg_i, u"", u"."},
        {"level 10 counts as none", 10, 0, TRtNumberStyle::wp_lg_i, u"", u"."},
    };
    for (const auto& c : cases) {
        // The paragraph is never linked into the text; its two fields are enough for the choice.
        TParagraph p;
        p.SetOutlineLevel(c.outline);
        p.SetNumberStyle(c.numberStyle);
        const NumberStyleRec& r = text.GetParNumberStyle(p);
        EXPECT_EQ(StyleKind(r), c.kind) << c.name;
        EXPECT_EQ(r.TextBefore, c.before) << c.name;
        EXPECT_EQ(r.TextAfter, c.after) << c.name;
    }
    for (int level = 1; level <= 9; ++level) {
        EXPECT_EQ(text.OutlineStyles()[level - 1].Indent, 720);
        // Each level starts 720 further in than the one above, from 0 at level 1, so level 3
        // starts at 1440.
        EXPECT_EQ(text.OutlineIndents()[level - 1], (level - 1) * 720);
    }
}

TEST(Tables, AddAndSetTable) {
    TRtRTFText text;
    const int32_t a = text.AddTable("Prices", 108, 50, 60);
    const int32_t b = text.AddTable("", 0, 0, 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(text.TableList().LastKey(), 2);
    TableItem item;
    std::string name;
    ASSERT_TRUE(text.TableList().GetItem(&name, &item, a));
    EXPECT_EQ(name, "Prices");
    // The first number passed to AddTable is the last field of the item: 108, 50, 60 is stored as
    // 50, 60, 108.
    EXPECT_EQ(item, (TableItem{50, 60, 108}));

    std::string longName;
    // The name is 240 bytes long. The limit counts characters and not bytes, so the cut does not
    // fall inside a two-byte character.
    for (int i = 0; i < 120; ++i) longName += "é";
    text.SetTable(b, longName, 10, 20, 30);
    ASSERT_TRUE(text.TableList().GetItem(&name, &item, b));
    EXPECT_EQ(name.size(), 200u);  // 100 characters of two bytes each
    EXPECT_EQ(item, (TableItem{20, 30, 10}));
}

TEST(Footnotes, KeysAndLookup) {
    TRtRTFText text;
    FootnoteRec* a = text.AddFootnote(u'#', 1, "first");
    FootnoteRec* b = text.AddFootnote(u'*', 0, "second");
    // The first record is read after the second was added, so adding must not move earlier
    // records.
    EXPECT_EQ(a->Key, 1);
    EXPECT_EQ(b->Key, 2);
    EXPECT_EQ(text.FindFootnote(2), b);
    EXPECT_EQ(text.FindFootnote(0), nullptr);
    EXPECT_EQ(text.FindFootnote(9), nullptr);
    EXPECT_EQ(text.Footnotes().front().Name, "first");  // creation order
    // The record pointers end here, so only the lookup by key is used afterwards.
    text.ClearFootnotes();
    EXPECT_EQ(text.FindFootnote(1), nullptr);
}

TEST(Footnotes, KeysDoNotWrapPastSixteenBits) {
    TRtRTFText text;
    text.AddFootnote(u'#', 1, "a");
    FootnoteRec* top = text.AddFootnote(u'#', 2, "b");
    // One more than 0xFFFF does not fit in sixteen bits and would wrap to 0, the key that finds
    // nothing. Keys 1 and 0xFFFF are taken, so the search for a gap gives 2.
    top->Key = 0xFFFF;
    EXPECT_EQ(text.AddFootnote(u'#', 3, "c")->Key, 2);  // the smallest free key
}

// Starts each test with a full tab table, so one more stop forces a search for entries that no
// paragraph uses.
class TabCompaction : public ::testing::Test {
  protected:
    TabCompaction() {
        text.Header().SetResolutionX(96);
        text.Events().OnError = [this](int code) { errors.push_back(code); };
        for (int i = 0; i < kTabTableSize; ++i) {
            // Set before each stop so that the positions go in as given: entry 0 is 100, entry 1
            // is 110 and so on.
            text.Header().SetNoTabRounding(true);
            text.Header().AddTabStop(100 + i * 10, tkLeft);
        }
    }
    TRtRTFText text;
    std::vector<int> errors;
};

TEST_F(TabCompaction, AllEntriesInUseReportsError2) {
    TParagraph* p = testing::AddParagraph(text, u"a");
    for (int i = 0; i < 32; ++i) p->TabSet().Include(i);
    TParagraph* q = testing::AddParagraph(text, u"b");
    // Cleared first so that this paragraph holds just the upper half, whatever set a new paragraph
    // starts with.
    q->TabSet().Clear();
    for (int i = 32; i < 64; ++i) q->TabSet().Include(i);
    // The two paragraphs together use entries 0 to 63, so nothing can be freed. The caller gets
    // -1, and the error handler is told once.
    EXPECT_EQ(text.Header().AddTabStop(5000, tkLeft), -1);
    EXPECT_EQ(errors, std::vector<int>{kErrorTabTableFull});
}

TEST_F(TabCompaction, UnusedEntriesAreFreedForTheNewStop) {
    TParagraph* p = testing::AddParagraph(text, u"a");
    // Uses the even entries only, which leaves the 32 odd ones free to be reclaimed.
    for (int i = 0; i < 64; i += 2) p->TabSet().Include(i);
    text.Header().SetNoTabRounding(true);
    const int entry = text.Header().AddTabStop(5000, tkLeft);
    EXPECT_EQ(entry, 1);  // the first entry no paragraph used
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(text.Header().TabPositions()[0], 100);  // used entries stay
    // Entry 3 held 130 and was cleared in the same pass, although only one place was needed.
    EXPECT_EQ(text.Header().TabPositions()[3], 0);    // unused ones are freed
}

TEST_F(TabCompaction, WorksBeforeAnyLayout) {
    text.Header().TabLayoutPositions().fill(0);  // no layout resolution yet
    text.Header().SetNoTabRounding(true);
    // There are no paragraphs, so no entry is in use and the new stop takes entry 0, even though
    // the layout positions are all zero.
    EXPECT_EQ(text.Header().AddTabStop(5000, tkLeft), 0);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace lks::richtext
