// Index pages: compression rules, stored form, damaged pages and searches.

#include "tablestore/index_page.h"
#include "index_support.h"
#include "tablestore/engine_error.h"
#include "tablestore/records_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace lks::tablestore {
namespace {

using namespace index_page;
using testing::ByteWalker;
using testing::Key;

using Stored = std::array<std::uint8_t, kPageSize>;

Key KeyFrom(const std::string& text, int size) {
    // Text longer than the key is cut and shorter text is followed by zeros; those zeros are what
    // the trailing compression drops.
    Key key(static_cast<std::size_t>(size), 0);
    std::memcpy(key.data(), text.data(), std::min<std::size_t>(text.size(), key.size()));
    return key;
}

// A non-unique key: the text, zero padded, then a 4-byte record ID.
Key KeyWithId(const std::string& text, int size, std::uint32_t id) {
    Key key = KeyFrom(text, size);
    // High byte first, so IDs compare in numeric order as bytes: 0x0100 is stored as 00 00 01 00.
    // The ID overwrites the end of the key, so at most size - 4 bytes of the text remain.
    for (std::size_t i = 0; i < 4; ++i)
        key[key.size() - 4 + i] = static_cast<std::uint8_t>(id >> (24 - 8 * i));
    return key;
}

IndexPageSettings Settings(int keySize, bool unique, KeyCompression compression) {
    IndexPageSettings s;
    s.slot = 1;
    s.keySize = keySize;
    s.unique = unique;
    s.compression = compression;
    return s;
}

// Runs the action and gives the code of the engine error it throws, or 0 when it returns normally.
// Exceptions of other types pass through and fail the test.
int CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

// ---- Compression rules ----

struct LeadTrailCase {
    const char* what;
    KeyCompression compression;
    bool unique;
    Key key;
    Key previous;  // empty: the first entry
    LeadTrail expected;
    int storedSize;
};

TEST(IndexPageFormat, LeadAndTrailFollowEachModesRule) {
    // Full keeps each count in one byte, so of the 300 shared bytes only 255 can be left out.
    // After the 301 bytes of text, 9 zeros remain of 310, so the entry takes 310 - 255 - 9 + 6 =
    // 52 bytes.
    const Key shared300 = KeyFrom(std::string(300, 'x') + "a", 310);
    const Key shared300b = KeyFrom(std::string(300, 'x') + "b", 310);
    // In a non-unique key the record ID at the end is not counted as trailing zeros, even if it is
    // 0. In the last row the keys share eight letters and two ID bytes, which leaves 2 of 12, too
    // few for a trail: the entry takes 2 + 6 = 8 bytes.
    const LeadTrailCase cases[] = {
        {"none stores whole keys",
         KeyCompression::None,
         true,
         KeyFrom("abce", 8),
         KeyFrom("abcd", 8),
         {0, 0},
         12},
        {"duplicate bytes: common prefix",
         KeyCompression::DuplicateBytes,
         true,
         KeyFrom("abce", 8),
         KeyFrom("abcd", 8),
         {3, 0},
         8 - 3 + 6},
        {"duplicate bytes: first entry has no lead",
         KeyCompression::DuplicateBytes,
         true,
         KeyFrom("abce", 8),
         {},
         {0, 0},
         14},
        {"duplicate bytes: equal keys lead over all",
         KeyCompression::DuplicateBytes,
         true,
         KeyFrom("ab", 8),
         KeyFrom("ab", 8),
         {8, 0},
         6},
        {"trailing: zeros at the end of a unique key",
         KeyCompression::TrailingBytes,
         true,
         KeyFrom("ab", 8),
         {},
         {0, 6},
         8 - 6 + 6},
        {"trailing: zeros before the suffix",
         KeyCompression::TrailingBytes,
         false,
         KeyWithId("ab", 12, 1),
         {},
         {0, 6},
         12 - 6 + 6},
        {"trailing: a suffix of zeros is kept",
         KeyCompression::TrailingBytes,
         false,
         KeyWithId("abcdefgh", 12, 0),
         {},
         {0, 0},
         18},
        {"full: lead and trail",
         KeyCompression::Full,
         true,
         KeyFrom("abcx", 10),
         KeyFrom("abcd", 10),
         {3, 6},
         10 - 3 - 6 + 6},
        {"full: 300 shared bytes store a lead of 255",
         KeyCompression::Full,
         true,
         shared300b,
         shared300,
         {255, 9},
         310 - 255 - 9 + 6},
        {"full: suffix kept apart when 5 or more bytes follow the lead",
         KeyCompression::Full,
         false,
         KeyWithId("abcx", 14, 7),
         KeyWithId("abcd", 14, 3),
         {3, 6},
         14 - 3 - 6 + 6},
        {"full: no trail when fewer than 5 bytes follow the lead",
         KeyCompression::Full,
         false,
         KeyWithId("abcdefgh", 12, 0x0100),
         KeyWithId("abcdefgh", 12, 0x0200),
         {10, 0},
         8},
    };
    for (const LeadTrailCase& c : cases) {
        SCOPED_TRACE(c.what);
        const IndexPageSettings s =
            Settings(static_cast<int>(c.key.size()), c.unique, c.compression);
        const LeadTrail lt =
            ChooseLeadTrail(s, c.key.data(), c.previous.empty() ? nullptr : c.previous.data());
        EXPECT_EQ(lt, c.expected);
        EXPECT_EQ(StoredLeafEntrySize(s, lt), c.storedSize);

        // The entry is then stored and loaded again. The counts are read back from the stored
        // bytes, and the lead itself is not stored, so loading needs the same previous key that
        // the lead was chosen against.
        std::vector<std::uint8_t> stored(static_cast<std::size_t>(StoredLeafEntrySize(s, lt)));
        StoreLeafEntry(s, c.key.data(), 4711, lt, stored.data());
        Key back(c.key.size());
        EXPECT_EQ(LoadLeafEntry(s, stored.data(), ReadLeadTrail(s, stored.data()),
                                c.previous.empty() ? nullptr : c.previous.data(), back.data()),
                  4711);
        EXPECT_EQ(back, c.key);
    }
}

TEST(IndexPageFormat, CapacitiesOfKeySizeFiveAndTheLargestKey) {
    EXPECT_EQ(LeafCapacity(5), 371);
    EXPECT_EQ(InnerCapacity(5), 272);
    EXPECT_EQ(LeafCapacity(kMaxKeySize), 7);
    EXPECT_EQ(InnerCapacity(kMaxKeySize), 7);
}

// ---- Stored form ----

class StoredPage : public ::testing::TestWithParam<KeyCompression> {};

TEST_P(StoredPage, LeafEntriesComeBackInEveryMode) {
    for (const bool unique : {true, false}) {
        SCOPED_TRACE(unique ? "unique" : "not unique");
        const int k = 40;
        TPage page;
        page.Configure(8192, Settings(k, unique, GetParam()));
        page.SetType(kLeaf);
        page.SetPrevious(4096);
        page.SetNext(12288);
        std::vector<Key> keys;
        for (int i = 0; i < 60; ++i) {
            // Three entries in a row share a text, so neighbours have long common leads, and texts
            // this short in 40 bytes leave zeros to drop. Unique keys are told apart by a letter,
            // the others by the record ID.
            const std::string text = "Street " + std::to_string(1000 + i / 3);
            keys.push_back(unique ? KeyFrom(text + char('a' + i % 3), k)
                                  : KeyWithId(text, k, static_cast<std::uint32_t>(i)));
            page.InsertAt(i + 1, keys.back().data(), 100 + i, 0);
        }
        Stored stored{};
        page.Encode(stored);
        EXPECT_FALSE(page.Modified());
        EXPECT_EQ(stored[kTypeOffset], kLeaf);
        EXPECT_EQ(ReadUInt16(stored.data() + kCountOffset), 60);
        EXPECT_EQ(ReadInt32(stored.data() + kPreviousOffset), 4096);
        EXPECT_EQ(ReadInt32(stored.data() + kNextOffset), 12288);
        const int used = ReadUInt16(stored.data() + kUsedOffset);
        // Without compression the length follows from the count, so the used field stays 0.
        // Compressed pages record it, here less than the 60 * 44 = 2640 bytes of plain entries,
        // and Decode refuses a page where it does not match the entries.
        if (GetParam() == KeyCompression::None) {
            EXPECT_EQ(used, 0);
        } else {
            EXPECT_EQ(used, page.UsedBytes());
            EXPECT_LT(used, 60 * (k + 4)) << "compression saves room";
        }

        TPage back;
        back.Configure(8192, Settings(k, unique, GetParam()));
        back.Decode(stored, false);
        ASSERT_EQ(back.Count(), 60);
        for (int i = 1; i <= 60; ++i) {
            EXPECT_EQ(Key(back.KeyAt(i), back.KeyAt(i) + k), keys[static_cast<std::size_t>(i - 1)]);
            EXPECT_EQ(back.RefAt(i), 99 + i);
        }
        // Every byte is written, over whatever the buffer held.
        Stored again;
        again.fill(0xAB);
        back.Encode(again);
        EXPECT_EQ(again, stored);
    }
}

TEST_P(StoredPage, PagesWithChildrenAreNeverCompressed) {
    TPage page;
    page.Configure(4096, Settings(12, true, GetParam()));
    page.SetType(kRoot);
    // With 12 bytes of key, 4 of child offset and 4 of key count an entry is 20 bytes, so the
    // second begins 20 bytes after the first. The counts 17 + 25 give the 42 keys below the page.
    page.InsertAt(1, KeyFrom("a", 12).data(), 8192, 17);
    page.InsertAt(2, KeyFrom("m", 12).data(), 12288, 25);
    Stored stored{};
    page.Encode(stored);
    EXPECT_EQ(ReadUInt16(stored.data() + kUsedOffset), 0);
    EXPECT_EQ(ReadInt32(stored.data() + kHeaderSize + 12), 8192);
    EXPECT_EQ(ReadInt32(stored.data() + kHeaderSize + 16), 17);
    EXPECT_EQ(ReadInt32(stored.data() + kHeaderSize + 20 + 12), 12288);
    EXPECT_EQ(page.SubtreeCount(), 42);
    Stored again;
    again.fill(0xAB);
    page.Encode(again);
    EXPECT_EQ(again, stored);
}

// An inner page keeps the sum of its key counts between uses: every kind of
// change gives the new sum at the next use.
TEST(IndexPage, TheKeyCountOfAnInnerPageFollowsEveryChange) {
    TPage page;
    page.Configure(4096, Settings(12, false, KeyCompression::None));
    page.SetType(kRoot);
    for (int i = 1; i <= 4; ++i)
        page.InsertAt(i, KeyFrom(std::string(1, static_cast<char>('a' + i)), 12).data(),
                      4096 * (i + 1), 10 * i);
    struct Step {
        const char* what;
        std::function<void(TPage&)> change;
        std::int32_t count;
    };
    TPage other;
    // The steps build on one another, so their order is fixed. From 10 + 20 + 30 + 40 = 100,
    // setting the second to 5 gives 85, the first to 1 gives 76, and a new entry of 24 gives 100.
    // Removing the first leaves 99, and keeping the second and third leaves 30 + 40 = 70.
    const Step steps[] = {
        {"as built", [](TPage&) {}, 100},
        {"an entry's count set",
         [](TPage& p) {
             p.SetPosition(PagePosition::Edit, 2);
             p.SetEntryKeyCount(5);
         },
         85},
        {"a count set at a place", [](TPage& p) { p.SetCountAt(1, 1); }, 76},
        {"an entry inserted", [](TPage& p) { p.InsertAt(5, KeyFrom("z", 12).data(), 40960, 24); },
         100},
        {"an entry removed", [](TPage& p) { p.RemoveAt(1); }, 99},
        {"a range kept", [](TPage& p) { p.KeepRange(2, 3); }, 70},
        {"entries moved in", [&](TPage& p) { p.AppendFrom(other, 1, 2); }, 77},
        {"the stored page read again",
         [](TPage& p) {
             Stored stored{};
             TPage source;
             source.Configure(4096, Settings(12, false, KeyCompression::None));
             source.SetType(kRoot);
             source.InsertAt(1, KeyFrom("q", 12).data(), 8192, 33);
             source.Encode(stored);
             p.Decode(stored, false);
         },
         33},
        {"cleared",
         [](TPage& p) {
             p.Clear();
             p.SetType(kRoot);
         },
         0},
    };
    // The step that moves entries holds other by reference, so it may be filled after the table is
    // built but has to be ready before the loop runs; its 3 + 4 raise 70 to 77.
    other.Configure(8192, Settings(12, false, KeyCompression::None));
    other.SetType(kInner);
    other.InsertAt(1, KeyFrom("x", 12).data(), 12288, 3);
    other.InsertAt(2, KeyFrom("y", 12).data(), 16384, 4);
    for (const Step& step : steps) {
        step.change(page);
        // The first call after a change may have to add up the counts; the second one can answer
        // from the kept sum, and a copy must arrive at the same number.
        EXPECT_EQ(page.SubtreeCount(), step.count) << step.what;
        EXPECT_EQ(page.SubtreeCount(), step.count) << step.what << ", asked again";
        TPage copy;
        copy.Assign(page);
        EXPECT_EQ(copy.SubtreeCount(), step.count) << step.what << ", copied";
    }
}

// The stored page a page read from base is written as, and the bytes that
// differ from base lie inside what Encode reports as changed.
void ExpectChangeCovers(TPage& page, const Stored& base, Stored& out, StoredPageChange& change) {
    change = page.Encode(out);
    for (int i = 0; i < kPageSize; ++i) {
        if (out[static_cast<std::size_t>(i)] == base[static_cast<std::size_t>(i)]) continue;
        // A byte is covered if the whole page is written, if it is in the header and the header is
        // reported, or if it lies in from..to, where to is the first byte after the range.
        const bool covered = change.whole || (change.header && i < kHeaderSize) ||
                             (i >= change.from && i < change.to);
        // The assertion leaves only this helper, so a caller that goes on with the page has to ask
        // HasFatalFailure.
        ASSERT_TRUE(covered) << "byte " << i << " changed outside " << change.from << ".."
                             << change.to;
    }
}

// A page of 60 entries (key size 40) read from its stored form.
Stored FilledPage(TPage& page, std::uint8_t type, KeyCompression compression) {
    const bool leaf = IsLeafType(type);
    page.Configure(8192, Settings(40, false, compression));
    page.SetType(type);
    for (int i = 0; i < 60; ++i)
        page.InsertAt(i + 1, KeyWithId("Street " + std::to_string(100 + i / 4), 40, i).data(),
                      leaf ? 100 + i : 4096 * (i + 3), leaf ? 0 : 7);
    Stored stored{};
    page.Encode(stored);
    // Configuring again drops what the page knew, so the entries and the image that later changes
    // are measured against both come from the stored bytes.
    page.Configure(8192, Settings(40, false, compression));
    page.Decode(stored, false);
    return stored;
}

struct ChangeCase {
    const char* what;
    std::uint8_t type;
    void (*edit)(TPage&);
    bool header;
    int from;  // entry bytes changed, for key size 40 without compression
    int to;
};

TEST(IndexPage, AWriteCoversTheHeaderAndTheEntriesThatChanged) {
    // Key size 40 plus a 4-byte reference, and on an inner page 4 more for the key count.
    constexpr int leafEntry = 44;
    constexpr int innerEntry = 48;
    // An insert at 31 shifts entries 31 to 60, so the change runs from entry 31 to the new entry
    // 61. Changes at entries 5 and 9 are reported as one range that spans the untouched ones
    // between. Entries that drop out count as changed too, because their bytes are cleared in the
    // stored page. In these cases the header is reported when the count or a link changes, not for
    // an edit in place.
    const ChangeCase cases[] = {
        {"nothing changed", kLeaf, [](TPage&) {}, false, 0, 0},
        {"a link", kLeaf, [](TPage& p) { p.SetNext(40960); }, true, 0, 0},
        {"an insert moves the entries after it", kLeaf,
         [](TPage& p) { p.InsertAt(31, KeyWithId("Street 107", 40, 999).data(), 5, 0); }, true,
         kHeaderSize + 30 * leafEntry, kHeaderSize + 61 * leafEntry},
        {"removing the last entry clears its bytes", kLeaf, [](TPage& p) { p.RemoveAt(60); }, true,
         kHeaderSize + 59 * leafEntry, kHeaderSize + 60 * leafEntry},
        {"a record number in place", kLeaf,
         [](TPage& p) {
             p.SetPosition(PagePosition::Edit, 10);
             p.SetRef(77);
         },
         false, kHeaderSize + 9 * leafEntry, kHeaderSize + 10 * leafEntry},
        {"two key counts in place", kInner,
         [](TPage& p) {
             p.SetCountAt(5, 8);
             p.SetCountAt(9, 8);
         },
         false, kHeaderSize + 4 * innerEntry, kHeaderSize + 9 * innerEntry},
        {"a count set to what it was", kInner, [](TPage& p) { p.SetCountAt(5, 7); }, false, 0, 0},
        {"keeping the first half", kInner, [](TPage& p) { p.KeepRange(1, 30); }, true,
         kHeaderSize + 30 * innerEntry, kHeaderSize + 60 * innerEntry},
        {"freeing the page", kLeaf, [](TPage& p) { p.SetFree(true); }, true, kHeaderSize,
         kHeaderSize + 60 * leafEntry},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPage page;
        const Stored base = FilledPage(page, c.type, KeyCompression::None);
        c.edit(page);
        Stored out{};
        StoredPageChange change;
        ExpectChangeCovers(page, base, out, change);
        EXPECT_FALSE(change.whole);
        EXPECT_EQ(change.header, c.header);
        EXPECT_EQ(change.to - change.from, c.to - c.from);
        if (c.to > c.from) {
            EXPECT_EQ(change.from, c.from);
        }
    }
}

TEST(IndexPage, APageNotReadFromItsImageIsWrittenWhole) {
    TPage page;
    const Stored base = FilledPage(page, kLeaf, KeyCompression::None);
    Stored out{};
    // Reading a page gives it an image, and so does writing it, so neither of these two calls
    // reports a whole write.
    EXPECT_FALSE(page.Encode(out).whole) << "read from its image";
    EXPECT_FALSE(page.Encode(out).whole) << "written as its image";
    // A mark set from outside does not say which bytes changed, so the page cannot name a range
    // and is written whole. The cases below each take the image away in another way: entries
    // discarded, page configured anew, image forgotten.
    page.SetModified(true);
    EXPECT_TRUE(page.Encode(out).whole) << "marked changed from outside";
    page.Decode(base, true);
    EXPECT_TRUE(page.Encode(out).whole) << "taken from a free list";
    page.Configure(8192, Settings(40, false, KeyCompression::None));
    EXPECT_TRUE(page.Encode(out).whole) << "new";
    page.Decode(base, false);
    page.ForgetStoredImage();
    EXPECT_TRUE(page.Encode(out).whole) << "read short";
}

// Random edits, each round written over the last one's image: no byte
// changes outside what the write covers, in every mode and page kind.
TEST_P(StoredPage, RandomEditsChangeNoByteOutsideTheWrite) {
    std::mt19937 random(20261213u);
    for (const std::uint8_t type : {kLeaf, kInner}) {
        SCOPED_TRACE(type == kLeaf ? "leaf" : "inner");
        TPage page;
        Stored image = FilledPage(page, type, GetParam());
        int nextId = 1000;
        for (int round = 0; round < 300; ++round) {
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                const int count = page.Count();
                const int at = 1 + static_cast<int>(random() % static_cast<unsigned>(count));
                const Key key = KeyWithId(std::string(1 + random() % 12, char('a' + random() % 3)),
                                          40, ++nextId);
                // The limits hold the count between 20 and 70. That keeps the modulo above from
                // dividing by zero and the page within its room: 70 inner entries of 48 bytes take
                // 3360, and going over the room would make Encode throw.
                switch (random() % 7) {
                    case 0:
                        if (count < 70) page.InsertAt(at, key.data(), nextId, 3);
                        break;
                    case 1:
                        if (count > 20) page.RemoveAt(at);
                        break;
                    case 2:
                        page.SetPosition(PagePosition::Edit, at);
                        page.SetKeyAtPosition(key.data());
                        break;
                    case 3:
                        page.SetPosition(PagePosition::Edit, at);
                        page.SetRef(nextId);
                        break;
                    case 4:
                        if (type == kInner) page.SetCountAt(at, nextId);
                        break;
                    case 5:
                        page.SetNext(4096 * (nextId % 50));
                        break;
                    default:
                        if (count > 40)
                            page.KeepRange(1 + static_cast<int>(random() % 3), count - 3);
                        break;
                }
            }
            Stored out{};
            StoredPageChange change;
            ExpectChangeCovers(page, image, out, change);
            if (HasFatalFailure()) return;
            ASSERT_FALSE(change.whole);
            // This write is the base for the next round. Comparing with the first image instead
            // would blame a round for changes that earlier rounds had already written.
            image = out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachMode, StoredPage,
                         ::testing::Values(KeyCompression::None, KeyCompression::DuplicateBytes,
                                           KeyCompression::TrailingBytes, KeyCompression::Full));

TEST(IndexPage, AFreePageIsWrittenWithoutEntriesKeepingTypeAndLinks) {
    TPage page;
    page.Configure(4096, Settings(8, true, KeyCompression::Full));
    page.SetType(kLeaf);
    page.SetPrevious(8192);
    page.InsertAt(1, KeyFrom("abc", 8).data(), 5, 0);
    page.SetNext(16384);
    page.SetFree(true);
    Stored stored{};
    page.Encode(stored);
    EXPECT_EQ(stored[kTypeOffset], kLeaf);
    EXPECT_EQ(ReadUInt16(stored.data() + kCountOffset), 0);
    EXPECT_EQ(ReadInt32(stored.data() + kPreviousOffset), 8192);
    EXPECT_EQ(ReadInt32(stored.data() + kNextOffset), 16384);
    EXPECT_EQ(ReadUInt16(stored.data() + kUsedOffset), 0);
    EXPECT_TRUE(std::all_of(stored.begin() + kHeaderSize, stored.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(IndexPage, DiscardingEntriesKeepsTheHeaderLinks) {
    TPage page;
    page.Configure(4096, Settings(8, true, KeyCompression::None));
    page.SetType(kLeaf);
    page.SetNext(20480);
    page.InsertAt(1, KeyFrom("abc", 8).data(), 5, 0);
    Stored stored{};
    page.Encode(stored);
    TPage back;
    back.Configure(4096, Settings(8, true, KeyCompression::None));
    // With true, Decode takes the header and discards the entries, as for a page taken from a free
    // list, whose next link is still wanted.
    back.Decode(stored, true);
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(back.NextPage(), 20480);
}

// ---- Damaged pages ----

struct DamageCase {
    const char* what;
    KeyCompression compression;
    bool unique;
    void (*damage)(Stored&);
};

TEST(IndexPage, DamagedPagesAreRefusedWith8965) {
    const int k = 16;
    // Plain leaf entries take 20 bytes here, so 300 need 6000. 200 of them would fit at 4000, but
    // as inner entries of 24 bytes they need 4800, which is why that case changes the type. The
    // offset 2 + 16 + 4 skips the first compressed entry to reach the lead count of the second. A
    // trail of 13 would run into the record ID, as only 12 bytes come before it.
    const DamageCase cases[] = {
        {"unknown page type", KeyCompression::None, true, [](Stored& s) { s[kTypeOffset] = 4; }},
        {"more entries than the page holds", KeyCompression::None, true,
         [](Stored& s) { WriteUInt16(s.data() + kCountOffset, 300); }},
        {"inner entries beyond the page", KeyCompression::None, true,
         [](Stored& s) {
             s[kTypeOffset] = kInner;
             WriteUInt16(s.data() + kCountOffset, 200);
         }},
        {"used bytes that differ from the entries", KeyCompression::TrailingBytes, true,
         [](Stored& s) {
             WriteUInt16(s.data() + kUsedOffset, ReadUInt16(s.data() + kUsedOffset) + 1);
         }},
        {"used bytes above the room", KeyCompression::DuplicateBytes, true,
         [](Stored& s) { WriteUInt16(s.data() + kUsedOffset, 5000); }},
        {"a lead on the first entry", KeyCompression::DuplicateBytes, true,
         [](Stored& s) { WriteUInt16(s.data() + kHeaderSize, 2); }},
        {"a lead longer than the key", KeyCompression::DuplicateBytes, true,
         [](Stored& s) { WriteUInt16(s.data() + kHeaderSize + 2 + 16 + 4, 17); }},
        {"a trail into the suffix", KeyCompression::TrailingBytes, false,
         [](Stored& s) { WriteUInt16(s.data() + kHeaderSize, 13); }},
        {"lead and trail beyond the key", KeyCompression::Full, true,
         [](Stored& s) { s[kHeaderSize + 1] = 200; }},
        {"entries running past the page", KeyCompression::Full, true,
         [](Stored& s) { WriteUInt16(s.data() + kCountOffset, 2000); }},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string table = "PEOPLE.DAT";
        // The name is handed over by pointer and turns up in the error text; declared before the
        // page, it outlives it.
        TPage page(&table);
        page.Configure(4096, Settings(k, c.unique, c.compression));
        page.SetType(kLeaf);
        page.InsertAt(1, KeyWithId("abc", k, 1).data(), 1, 0);
        page.InsertAt(2, KeyWithId("abd", k, 2).data(), 2, 0);
        Stored stored{};
        page.Encode(stored);
        c.damage(stored);
        try {
            page.Decode(stored, false);
            ADD_FAILURE() << "no error";
        } catch (const ELksEngineError& e) {
            EXPECT_EQ(e.Code(), err::IndexBuffersCorrupt);
            EXPECT_STREQ(e.what(),
                         "Table Engine Error # 8965 Index page buffers corrupt in table "
                         "'PEOPLE.DAT'");
        }
    }
}

TEST(IndexPage, EncodingAPageBeyondItsRoomIs8965) {
    TPage compressed;
    compressed.Configure(4096, Settings(200, true, KeyCompression::DuplicateBytes));
    compressed.SetType(kLeaf);
    for (int i = 0; i < 20; ++i) {
        // Each entry takes 200 + 6 bytes as no first byte is shared, and 20 * 206 = 4120 is more
        // than the 4084 that fit. Inserting at 1 with falling values leaves the keys in ascending
        // order. The inserts are accepted all the same; it is Encode that refuses.
        Key key(200, static_cast<std::uint8_t>(20 - i));  // no shared lead
        compressed.InsertAt(1, key.data(), i + 1, 0);
    }
    ASSERT_GE(compressed.UsedBytes(), 4084);
    EXPECT_TRUE(compressed.Overflows());
    Stored stored{};
    EXPECT_EQ(CodeOf([&] { compressed.Encode(stored); }), err::IndexBuffersCorrupt);
}

// ---- Searches ----

class PageSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        leaf_.Configure(4096, Settings(4, true, KeyCompression::None));
        leaf_.SetType(kLeaf);
        inner_.Configure(8192, Settings(4, true, KeyCompression::None));
        inner_.SetType(kInner);
        // Both pages hold the same keys, with gaps between the letters so that a search can fall
        // between two entries. The child count of 3 differs from the 1 that a leaf entry stands
        // for, so the sums show which kind was counted.
        for (int i = 0; i < 5; ++i) {
            // Keys "b", "d", "f", "h", "j"; records 10..14; child counts 3 each.
            const Key key = KeyFrom(std::string(1, char('b' + 2 * i)), 4);
            leaf_.InsertAt(i + 1, key.data(), 10 + i, 0);
            inner_.InsertAt(i + 1, key.data(), 4096 * (i + 3), 3);
        }
    }
    static Key K(char c) { return KeyFrom(std::string(1, c), 4); }

    ByteWalker walker_;
    TPage leaf_;
    TPage inner_;
};

TEST_F(PageSearch, BinarySearchesLandAsTheRulesSay) {
    struct Case {
        char key;
        bool found;
        int entry;      // FindEntry's edit position
        int insertion;  // FindInsertPosition
        int after;      // SeekKey with after, on the leaf
    };
    // With b, d, f, h, j as entries 1 to 5, "c" falls between 1 and 2. FindEntry stays on the last
    // entry not above it, 1; the insert position, the number of entries not above it, is also 1;
    // SeekKey goes to the first entry not below it, 2. Outside the keys, the entry positions are
    // held to 1 and 5, while the insert position may be 0.
    const Case cases[] = {
        {'a', false, 1, 0, 1}, {'b', true, 1, 1, 1}, {'c', false, 1, 1, 2}, {'f', true, 3, 3, 3},
        {'i', false, 4, 4, 5}, {'j', true, 5, 5, 5}, {'k', false, 5, 5, 5}, {'z', false, 5, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.key));
        const Key key = K(c.key);
        EXPECT_EQ(leaf_.FindEntry(walker_, key.data()), c.found);
        EXPECT_EQ(leaf_.Position(PagePosition::Edit), c.entry);
        EXPECT_FALSE(inner_.FindEntry(walker_, key.data())) << "only a leaf answers found";
        EXPECT_EQ(leaf_.FindInsertPosition(walker_, key.data()), c.insertion);
        // Starting from the opposite of the answer shows that the call sets the flag in both
        // outcomes.
        bool found = !c.found;
        EXPECT_EQ(leaf_.FindInsertPosition(walker_, key.data(), found), c.insertion);
        EXPECT_EQ(found, c.found);
        std::int32_t count = 0;
        EXPECT_EQ(leaf_.SeekKey(walker_, key.data(), true, count), c.found);
        EXPECT_EQ(leaf_.Position(PagePosition::Scan), c.after);
        EXPECT_EQ(count, c.after - 1);
        // A starting value of 100 shows that the search adds to the count and does not replace it:
        // each entry passed adds 3.
        count = 100;
        inner_.SeekLastNotAbove(walker_, key.data(), count);
        EXPECT_EQ(count, 100 + 3 * (inner_.Position(PagePosition::Scan) - 1));
    }
}

TEST_F(PageSearch, EmptyPagesRefuseSearches) {
    TPage empty;
    empty.Configure(4096, Settings(4, true, KeyCompression::None));
    const Key key = K('a');
    std::int32_t count = 0;
    // A search has to end on an entry, and an empty page has none; the caller gets the code for
    // corrupt buffers and not a plain miss.
    EXPECT_EQ(CodeOf([&] { empty.FindEntry(walker_, key.data()); }), err::IndexBuffersCorrupt);
    EXPECT_EQ(CodeOf([&] { empty.FindInsertPosition(walker_, key.data()); }),
              err::IndexBuffersCorrupt);
    EXPECT_EQ(CodeOf([&] { empty.SeekKey(walker_, key.data(), false, count); }),
              err::IndexBuffersCorrupt);
    EXPECT_EQ(CodeOf([&] { empty.CountContiguous(3, 1); }), err::IndexBuffersCorrupt);
}

TEST_F(PageSearch, RangeSeekStepsBackFromAnEntryAboveTheKey) {
    const Key end = K('z');
    struct Case {
        char key;
        bool exact;
        bool answer;
        int position;
        std::int32_t count;
    };
    // On the inner page each passed entry adds its 3 keys.
    const Case innerCases[] = {{'f', false, false, 3, 6},
                               {'g', false, false, 3, 6},
                               {'a', false, false, 1, 0},
                               {'z', false, false, 5, 12}};
    for (const Case& c : innerCases) {
        SCOPED_TRACE(std::string("inner ") + c.key);
        std::int32_t count = 0;
        EXPECT_EQ(inner_.SeekKeyInRange(walker_, K(c.key).data(), c.exact, count, end.data()),
                  c.answer);
        EXPECT_EQ(inner_.Position(PagePosition::Scan), c.position);
        EXPECT_EQ(count, c.count);
    }
    // On the leaf each passed entry adds 1, so reaching "f" at 3 gives 2. The count is reset
    // between the calls because the search adds to it.
    std::int32_t count = 0;
    EXPECT_TRUE(leaf_.SeekKeyInRange(walker_, K('f').data(), true, count, end.data()));
    EXPECT_EQ(count, 2);
    count = 0;
    EXPECT_FALSE(leaf_.SeekKeyInRange(walker_, K('g').data(), true, count, end.data()));
    count = 0;
    // "h" is entry 4, but the end key "d" is entry 2, so the scan position goes back to the last
    // entry within the range.
    const Key endAtD = K('d');
    leaf_.SeekKeyInRange(walker_, K('h').data(), false, count, endAtD.data());
    EXPECT_EQ(leaf_.Position(PagePosition::Scan), 2) << "stops before entries past the end key";
}

TEST_F(PageSearch, RecordSetWalksAndContiguousRuns) {
    TRecordsBitmap bitmap;
    bitmap.SetCount(100);
    bitmap.Mark(12);
    bitmap.Mark(14);
    // Entries 3 and 5 of the leaf hold records 12 and 14. The count goes with the position: from
    // entry 1 with count 1, the walk moves on two entries and arrives with 3.
    std::int32_t count = 1;
    leaf_.SetPosition(PagePosition::Scan, 1);
    ASSERT_TRUE(leaf_.NextInSet(count, bitmap));
    EXPECT_EQ(leaf_.GetScanRef(), 12);
    EXPECT_EQ(count, 3);
    ASSERT_TRUE(leaf_.NextInSet(count, bitmap));
    EXPECT_EQ(leaf_.GetScanRef(), 14);
    EXPECT_FALSE(leaf_.NextInSet(count, bitmap));
    ASSERT_TRUE(leaf_.PriorInSet(count, bitmap));
    EXPECT_EQ(leaf_.GetScanRef(), 12);
    leaf_.SetPosition(PagePosition::Scan, 2);
    EXPECT_FALSE(leaf_.NextInSetBefore(walker_, count, bitmap, K('e').data()));

    TRecordsBitmap marked;
    marked.SetCount(100);
    leaf_.SetPosition(PagePosition::Scan, 2);
    // False means that the walk met a key past the end key, here "h". True, as further down, means
    // that the entries ran out first, so keys up to the end key may go on in the next page.
    EXPECT_FALSE(leaf_.MarkUpTo(walker_, K('g').data(), marked));
    EXPECT_EQ(marked.CountMarked(), 2);  // records 11 and 12
    EXPECT_TRUE(marked.IsMarked(11) && marked.IsMarked(12));
    leaf_.SetPosition(PagePosition::Scan, 4);
    EXPECT_TRUE(leaf_.MarkUpTo(walker_, K('z').data(), marked));
    EXPECT_EQ(marked.CountMarked(), 4);

    leaf_.SetPosition(PagePosition::Edit, 2);
    EXPECT_EQ(leaf_.CountContiguous(10, 1), 4);  // 11, 12, 13, 14
    EXPECT_EQ(leaf_.CountContiguous(2, 1), 2);
    EXPECT_EQ(leaf_.CountContiguous(10, -1), 2);  // 11, 10
    // Entry 2 now holds 40 and the entry after it 12, not 41, so the run is the entry alone. The
    // fixture builds new pages for each test, so the change does not spread.
    leaf_.SetRef(40);
    EXPECT_EQ(leaf_.CountContiguous(10, 1), 1);
}

TEST_F(PageSearch, CountsBeforeAPositionAndAtIt) {
    inner_.SetPosition(PagePosition::Scan, 4);
    EXPECT_EQ(inner_.KeysBefore(PagePosition::Scan), 9);
    EXPECT_EQ(inner_.GetScanEntryCount(), 3);
    leaf_.SetPosition(PagePosition::Scan, 4);
    EXPECT_EQ(leaf_.KeysBefore(PagePosition::Scan), 3);
    EXPECT_EQ(leaf_.GetScanEntryCount(), 1);
    std::int32_t count = 0;
    // Four entries of 3 keys lie before the last, giving 12. SeekFirst then leaves 1, without
    // adding to the 12 already there.
    inner_.SeekLast(count);
    EXPECT_EQ(count, 12);
    inner_.SeekFirst(count);
    EXPECT_EQ(count, 1);
    TPage copy;
    copy.Assign(inner_);
    EXPECT_EQ(copy.SubtreeCount(), 15);
    EXPECT_EQ(copy.Offset(), 8192);
}

}  // namespace
}  // namespace lks::tablestore
