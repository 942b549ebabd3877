/*
 * Checks a bitmap that marks records by number, first with small hand-worked cases and then
 * against simpler models. Records count from 1 and sit 32 to a word, and the buffer grows in steps
 * of 1024 bytes, so marks can exist past the record count; many tests check which calls see those
 * marks and which must ignore them. Counting, ranking and walking stop at the count, while
 * IsMarked reads whatever the buffer holds. The random tests apply the same changes to a bitmap
 * and to a plain word array and compare both after each step. The last test covers the pool that
 * hands out reused bitmaps.
 */
#include "tablestore/records_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace lks::tablestore {
namespace {

TRecordsBitmap WithMarks(std::int32_t count, const std::vector<std::int32_t>& marks) {
    TRecordsBitmap bitmap;
    // The count has to be set before marking, because it provides the buffer and a mark outside
    // the buffer is dropped.
    bitmap.SetCount(count);
    for (auto n : marks) bitmap.Mark(n);
    return bitmap;
}

TEST(RecordsBitmap, CountsRoundUpToWholeWords) {
    TRecordsBitmap bitmap;
    // 33 records need two words, which cover 64 records. Those 8 bytes still take a whole
    // 1024-byte granule.
    bitmap.SetCount(33);
    EXPECT_EQ(bitmap.RoundedCount(), 64);
    EXPECT_EQ(bitmap.WordCount(), 2);
    EXPECT_EQ(bitmap.BufferSize(), 1024u);
    bitmap.SetCount(32);
    EXPECT_EQ(bitmap.RoundedCount(), 32);
    EXPECT_EQ(bitmap.WordCount(), 1);
    bitmap.Mark(32);
    // 9000 records need 282 words, or 1128 bytes, and so a second granule. Record 32 must stay
    // marked through the growth, and the added room must come up clear.
    bitmap.SetCount(9000);  // grows in 1024-byte granules and keeps the bits
    EXPECT_EQ(bitmap.BufferSize(), 2048u);
    EXPECT_TRUE(bitmap.IsMarked(32));
    EXPECT_FALSE(bitmap.IsMarked(9000));
}

TEST(RecordsBitmap, AnyMarkedLooksOnlyAtTheRecordsCovered) {
    const struct {
        std::int32_t count;
        std::initializer_list<std::int32_t> marks;
        std::int32_t shrinkTo;
        bool any;
    } cases[] = {
        {0, {}, 0, false},
        {100000, {}, 100000, false},
        {100000, {1}, 100000, true},
        {100000, {99999}, 100000, true},
        {100000, {100000}, 100000, true},
        {100000, {50000}, 49999, false},  // marked past the count
        {70, {65, 70}, 64, false},        // past the count in the last word
        {70, {64}, 64, true},
    };
    for (const auto& c : cases) {
        TRecordsBitmap bitmap = WithMarks(c.count, c.marks);
        // Cutting the count leaves the old marks in the buffer. Record 50000 shares a word with
        // record 49999, the one covering 49985 to 50016, so the last word has to be masked to keep
        // it out of the answer.
        bitmap.SetCount(c.shrinkTo);
        EXPECT_EQ(bitmap.AnyMarked(), c.any) << c.count << " " << c.shrinkTo;
        EXPECT_EQ(bitmap.AnyMarked(), bitmap.CountMarked() > 0) << c.count << " " << c.shrinkTo;
    }
}

TEST(RecordsBitmap, AnEmptiedBitmapKeepsItsBufferAndGrowsAgainClear) {
    TRecordsBitmap bitmap = WithMarks(9000, {1, 4000, 9000});
    bitmap.SetAll();
    // A count of zero clears the bits, unlike a cut to a smaller positive count, but it keeps the
    // 2048 bytes. Growing back to 9000 must not bring the old marks back.
    bitmap.SetCount(0);
    EXPECT_EQ(bitmap.WordCount(), 0);
    EXPECT_EQ(bitmap.BufferSize(), 2048u);
    EXPECT_FALSE(bitmap.IsMarked(1));
    bitmap.SetCount(9000);
    EXPECT_EQ(bitmap.CountMarked(), 0);
}

TEST(RecordsBitmap, RecordZeroIsNeverMarked) {
    // Numbers start at 1, so marking 0 has no bit to set and is ignored instead of touching a
    // neighbour.
    TRecordsBitmap bitmap = WithMarks(10, {0, 1});
    EXPECT_FALSE(bitmap.IsMarked(0));
    EXPECT_EQ(bitmap.CountMarked(), 1);
    bitmap.Unmark(1);
    EXPECT_EQ(bitmap.CountMarked(), 0);
    TRecordsBitmap empty;
    // A bitmap without a buffer answers false for a record number it has no room for.
    EXPECT_FALSE(empty.IsMarked(1));
}

// The record asked about is not counted itself: before 40 there are two marks, 1 and 2, and before
// 41 there are three.
TEST(RecordsBitmap, CountMarkedBefore) {
    const TRecordsBitmap bitmap = WithMarks(64, {1, 2, 40});
    EXPECT_EQ(bitmap.CountMarkedBefore(1), 0);
    EXPECT_EQ(bitmap.CountMarkedBefore(2), 1);
    EXPECT_EQ(bitmap.CountMarkedBefore(40), 2);
    EXPECT_EQ(bitmap.CountMarkedBefore(41), 3);
    EXPECT_EQ(bitmap.CountMarked(), 3);
}

// The running counts follow marks, unmarks and whole-bitmap changes.
TEST(RecordsBitmap, RankBeforeMatchesTheCountAfterEveryChange) {
    constexpr std::int32_t kRecords = 100'000;
    TRecordsBitmap bitmap;
    bitmap.SetCount(kRecords);
    bitmap.ClearAll();
    TRecordsBitmap other;
    other.SetCount(kRecords);
    other.ClearAll();
    // A fixed seed gives the same sequence in each run, so a failure can be repeated and found by
    // its round number.
    std::mt19937 random(7);
    // Yields 0 to kRecords + 1, so the numbers just outside the table at both ends are tried as
    // well.
    const auto any = [&] { return static_cast<std::int32_t>(random() % (kRecords + 2)); };
    for (int i = 0; i < 3000; ++i) other.Mark(any());
    for (int round = 0; round < 4000; ++round) {
        const std::int32_t n = any();
        switch (random() % 8) {
            case 0:
            case 1:
            case 2:
                bitmap.Mark(n);
                break;
            case 3:
            case 4:
                bitmap.Unmark(n);
                break;
            case 5:
                // Whole-bitmap changes are kept rare, so that long stretches of single marks and
                // unmarks run between them and the running counts must follow both kinds.
                if (round % 97 == 0) bitmap.OrWith(other);
                if (round % 89 == 0) bitmap.Invert();
                if (round % 83 == 0) bitmap.AndWith(other);
                break;
            default:
                break;
        }
        // The fixed probes cover the edges: nothing lies before 1, everything lies before kRecords
        // + 1, and before 2049 lie exactly 64 whole words.
        for (const std::int32_t at : {n, any(), std::int32_t{1}, kRecords + 1, std::int32_t{2049}})
            ASSERT_EQ(bitmap.RankBefore(at), bitmap.CountMarkedBefore(at)) << "round " << round;
    }
    // Growing the table after ranks have been asked for makes the running counts cover words they
    // did not have before. The mark in the new part must show up in the rank at the end.
    bitmap.SetCount(kRecords * 2);
    bitmap.Mark(kRecords + 5000);
    EXPECT_EQ(bitmap.RankBefore(kRecords * 2 + 1), bitmap.CountMarkedBefore(kRecords * 2 + 1));
}

TEST(RecordsBitmap, SetAllCountsOnlyRecordsWithinTheCount) {
    TRecordsBitmap bitmap;
    bitmap.SetCount(40);
    // SetAll fills whole words, so with 40 records the bits for 41 to 64 are set too. CountMarked
    // masks them out, while IsMarked reports them.
    bitmap.SetAll();
    EXPECT_EQ(bitmap.CountMarked(), 40);
    EXPECT_TRUE(bitmap.IsMarked(41));  // bits past the count are set too
    bitmap.Invert();
    EXPECT_EQ(bitmap.CountMarked(), 0);
}

TEST(RecordsBitmap, WordWiseSetOperations) {
    TRecordsBitmap a = WithMarks(70, {1, 33, 70});
    const TRecordsBitmap b = WithMarks(70, {33, 34});
    TRecordsBitmap both;
    // The intersection is built in a copy so that a keeps its three marks for the union below,
    // which adds 34 to 1, 33 and 70.
    both.Assign(a);
    both.AndWith(b);
    EXPECT_EQ(both.RecordCount(), 70);
    EXPECT_EQ(both.CountMarked(), 1);
    EXPECT_TRUE(both.IsMarked(33));
    a.OrWith(b);
    EXPECT_EQ(a.CountMarked(), 4);
}

// One walk with its expected result. The walk leaves out the start itself and looks for a given
// number of marks in one direction.
struct WalkCase {
    const char* name;
    std::int32_t recordCount;
    std::initializer_list<std::int32_t> marks;
    bool all;  // mark every record instead
    bool forward;
    std::int32_t start;
    // The number of marks to pass, not a distance in records.
    std::int32_t count;
    bool found;
    // The last mark passed, even when the walk runs out early; with no mark passed it equals
    // start.
    std::int32_t position;
    // The change of the counter: plus one for each mark passed going forward, minus one going
    // backward.
    std::int32_t counterStep;
};

TEST(RecordsBitmap, WalksOverMarkedRecords) {
    // In "next runs out" five marks are wanted after 0 but only 2, 5, 9 and 11 exist, so the walk
    // fails at 11 with a step of 4. In "prior whole words" the walk starts at 65 so that 64
    // counts: 64 down to 33 makes 32 marks, and 32 is the thirty-third.
    const WalkCase cases[] = {
        {"next three", 20, {2, 5, 9, 11}, false, true, 0, 3, true, 9, 3},
        {"next runs out", 20, {2, 5, 9, 11}, false, true, 0, 5, false, 11, 4},
        {"next from a mark", 20, {2, 5, 9, 11}, false, true, 5, 1, true, 9, 1},
        {"next none passed", 20, {2, 5}, false, true, 5, 1, false, 5, 0},
        {"next empty tail", 20, {2}, false, true, 20, 1, false, 20, 0},
        {"whole word", 64, {}, true, true, 0, 32, true, 32, 32},
        {"word and one", 64, {}, true, true, 0, 33, true, 33, 33},
        {"two words", 64, {}, true, true, 0, 64, true, 64, 64},
        {"ones past count", 40, {}, true, true, 0, 100, false, 40, 40},
        {"skips zero words", 200, {3, 190}, false, true, 3, 1, true, 190, 1},
        {"prior two", 20, {2, 5, 9, 11}, false, false, 11, 2, true, 5, -2},
        {"prior runs out", 20, {2, 5, 9, 11}, false, false, 11, 4, false, 2, -3},
        {"prior at one", 20, {1}, false, false, 1, 1, false, 1, 0},
        {"prior whole words", 64, {}, true, false, 65, 33, true, 32, -33},
        {"prior exact word", 64, {}, true, false, 65, 32, true, 33, -32},
        {"prior over zeros", 200, {3, 190}, false, false, 190, 1, true, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordsBitmap bitmap = WithMarks(c.recordCount, c.marks);
        if (c.all) bitmap.SetAll();
        std::int32_t position = c.start;
        // Starting at 100 shows that the walk adds to the caller's counter and does not overwrite
        // it.
        std::int32_t counter = 100;
        const bool found = c.forward ? bitmap.FindNext(position, c.count, counter)
                                     : bitmap.FindPrior(position, c.count, counter);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(counter, 100 + c.counterStep);
    }
}

TEST(RecordsBitmap, NextMarksMatchAWalkRecordByRecord) {
    // Sparse, dense and full words, the last word cut short with its bits past
    // the count set, walked from every start with steps of one to a word and more.
    std::mt19937 random(3);
    for (const std::int32_t records : {1, 31, 32, 33, 95, 200}) {
        for (const int density : {0, 5, 50, 95, 100}) {
            TRecordsBitmap bitmap;
            bitmap.SetCount(records);
            // Marking runs 31 records past the end, which reaches the unused bits of the last
            // word. They fit in the 1024-byte buffer, so they are really set and the walk has to
            // ignore them.
            for (std::int32_t n = 1; n <= records + 31; ++n)
                if (static_cast<int>(random() % 100) < density) bitmap.Mark(n);
            // Starts at -1 and 0 both begin with record 1, and a start at the last record leaves
            // nothing to find.
            for (std::int32_t start = -1; start <= records; ++start) {
                for (const std::int32_t count : {1, 2, 7, 32, 33, 300}) {
                    std::int32_t expected = start;
                    std::int32_t steps = 0;
                    // The reference walk tests one record at a time. It leaves expected at the
                    // start when no mark follows, which is also what FindNext must do.
                    for (std::int32_t n = std::max(start + 1, 1); n <= records && steps < count;
                         ++n)
                        if (bitmap.IsMarked(n)) {
                            expected = n;
                            ++steps;
                        }
                    std::int32_t position = start;
                    std::int32_t counter = 0;
                    const bool found = bitmap.FindNext(position, count, counter);
                    SCOPED_TRACE(testing::Message() << records << " records, " << density
                                                    << "%, from " << start << " by " << count);
                    EXPECT_EQ(found, steps == count);
                    EXPECT_EQ(position, expected);
                    EXPECT_EQ(counter, steps);
                }
            }
        }
    }
}

TEST(RecordsBitmap, KeepMarkedAsksForEachMarkedRecordInOrderAndUnmarksTheRefused) {
    // 70 records: a full word, one with a gap, and a partial last word whose
    // bits past the count are set and must stay out of the walk.
    TRecordsBitmap bitmap = WithMarks(70, {1, 2, 31, 32, 33, 40, 64, 65, 70});
    bitmap.Mark(75);
    // Asking for the rank before KeepMarked and again after it checks that the running counts drop
    // along with the refused marks, from 9 to 5.
    ASSERT_EQ(bitmap.RankBefore(71), 9);
    std::vector<std::int32_t> asked;
    bitmap.KeepMarked([&](std::int32_t n) {
        asked.push_back(n);
        return n % 2 == 0;
    });
    EXPECT_EQ(asked, (std::vector<std::int32_t>{1, 2, 31, 32, 33, 40, 64, 65, 70}));
    for (std::int32_t n = 1; n <= 70; ++n)
        EXPECT_EQ(bitmap.IsMarked(n), n == 2 || n == 32 || n == 40 || n == 64 || n == 70) << n;
    // Record 75 is odd and would have been refused, so its mark surviving shows that the walk did
    // not reach past the count.
    EXPECT_TRUE(bitmap.IsMarked(75));
    EXPECT_EQ(bitmap.RankBefore(71), 5);
    EXPECT_EQ(bitmap.CountMarked(), 5);

    TRecordsBitmap all;
    all.SetCount(40);
    // All 64 bits of the two words are set here, yet the function may be called for the 40 records
    // alone.
    all.SetAll();
    int calls = 0;
    all.KeepMarked([&](std::int32_t) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 40);
    EXPECT_EQ(all.CountMarked(), 0);
}

TEST(RecordsBitmap, UnmarkAmongTakesTheRecordsMarkedInBothAWordAtATime) {
    // 70 records as above, bits past the count set in the last word.
    struct Case {
        const char* name;
        std::vector<std::int32_t> among;  // empty: no bitmap given
        std::vector<std::int32_t> taken;
    };
    const std::vector<std::int32_t> marked{1, 2, 31, 32, 33, 40, 64, 65, 70};
    const std::vector<Case> cases{
        {"every marked record", {}, marked},
        {"the marks of both", {2, 3, 32, 33, 64, 69, 70, 75}, {2, 32, 33, 64, 70}},
        {"none in common", {3, 4, 66}, {}},
    };
    for (const Case& c : cases) {
        TRecordsBitmap bitmap = WithMarks(70, marked);
        bitmap.Mark(75);
        ASSERT_EQ(bitmap.RankBefore(71), 9);
        // Record 75 is marked on both sides but lies past the count of 70, so it must be neither
        // taken nor cleared.
        TRecordsBitmap among = WithMarks(70, c.among);
        std::vector<std::int32_t> taken;
        // A null pointer takes every marked record within the count. An empty list stands for null
        // here and not for a bitmap without marks, which would take nothing.
        bitmap.UnmarkAmong(c.among.empty() ? nullptr : &among,
                           [&](std::int32_t word, std::uint32_t bits) {
                               // Takes the lowest set bit and then clears it, until none is left.
                               // Words and bits count from 0 and records from 1, so bit 5 of word
                               // 2 is record 2 * 32 + 5 + 1 = 70.
                               for (; bits != 0; bits &= bits - 1)
                                   taken.push_back(word * 32 + std::countr_zero(bits) + 1);
                           });
        EXPECT_EQ(taken, c.taken) << c.name;
        for (const std::int32_t n : marked) {
            const bool gone = std::find(c.taken.begin(), c.taken.end(), n) != c.taken.end();
            EXPECT_EQ(bitmap.IsMarked(n), !gone) << c.name << " " << n;
        }
        EXPECT_TRUE(bitmap.IsMarked(75)) << c.name;
        EXPECT_EQ(bitmap.RankBefore(71), static_cast<std::int32_t>(9 - c.taken.size())) << c.name;
    }
    EXPECT_EQ(TRecordsBitmap{}.WordMarks(0), 0u);
    // Word 1 covers records 33 to 64, which puts its two marks in the lowest and the highest bit.
    EXPECT_EQ(WithMarks(70, {33, 64}).WordMarks(1), 1u | (1u << 31));
}

// Every bit of a buffer as a plain word array: the bitmap's rules without
// any knowledge of where its marks lie.
class PlainBitmap {
  public:
    std::size_t BufferSize() const { return words_.size() * 4; }
    std::int32_t RecordCount() const { return count_; }

    // The buffer grows but does not shrink, except that a request for nothing frees it. Sizes
    // round up to 1024 bytes, so 1028 becomes 2048, and added words start at zero.
    void Reserve(std::int64_t bytes) {
        if (bytes <= 0) {
            words_.clear();
            return;
        }
        const auto rounded = (static_cast<std::size_t>(bytes) + 1023) / 1024 * 1024;
        if (rounded > BufferSize()) words_.resize(rounded / 4, 0);
    }
    // A cut to a positive count leaves the marks past it in place, while a count of zero clears
    // all words and keeps the buffer. Setting the same count again changes nothing.
    void SetCount(std::int32_t n) {
        if (n == count_) return;
        const std::int32_t rounded = (n + 31) / 32 * 32;
        if (rounded <= 0)
            std::fill(words_.begin(), words_.end(), 0u);
        else
            Reserve(static_cast<std::int64_t>(rounded / 32) * 4);
        count_ = n;
    }
    bool IsMarked(std::int32_t n) const {
        // The limit is the buffer and not the record count, so marks left past the count still
        // read as set. The test for n >= 1 comes first because n - 1 would otherwise turn negative
        // and convert to a huge index.
        return n >= 1 && static_cast<std::size_t>(n - 1) / 32 < words_.size() &&
               (words_[static_cast<std::size_t>(n - 1) / 32] >> ((n - 1) % 32) & 1u) != 0;
    }
    void Set(std::int32_t n, bool on) {
        // Marks outside the buffer are dropped; marking does not make the buffer grow.
        if (n < 1 || static_cast<std::size_t>(n - 1) / 32 >= words_.size()) return;
        const std::uint32_t bit = 1u << ((n - 1) % 32);
        std::uint32_t& word = words_[static_cast<std::size_t>(n - 1) / 32];
        word = on ? word | bit : word & ~bit;
    }
    // Covers the whole buffer, including the words past the record count.
    void Fill(std::uint32_t value) { std::fill(words_.begin(), words_.end(), value); }
    // Words below the record count, through op(own, theirs).
    template <typename Op>
    void Combine(const PlainBitmap& other, Op op) {
        // The other bitmap must have at least as many words as this one covers, since its words
        // are read without a check. The last word is combined whole, with its bits past the count.
        for (std::size_t i = 0; i < Covered(); ++i) words_[i] = op(words_[i], other.words_[i]);
    }
    void Assign(const PlainBitmap& other) {
        // Room is made before the copy so that the source's words fit. If this buffer is the
        // larger one, its words past the copied part are not overwritten.
        Reserve(static_cast<std::int64_t>(other.BufferSize()));
        SetCount(other.count_);
        std::copy(other.words_.begin(), other.words_.end(), words_.begin());
    }
    std::size_t Covered() const { return static_cast<std::size_t>((count_ + 31) / 32); }

  private:
    std::vector<std::uint32_t> words_;
    std::int32_t count_ = 0;
};

// Compares everything that can be read from the bitmap with answers worked out record by record
// from the plain words. A failed ASSERT leaves this helper alone, so the caller has to look for
// failures itself.
void ExpectSame(TRecordsBitmap& bitmap, const PlainBitmap& plain, std::mt19937& random) {
    ASSERT_EQ(bitmap.BufferSize(), plain.BufferSize());
    ASSERT_EQ(bitmap.RecordCount(), plain.RecordCount());
    const auto bits = static_cast<std::int32_t>(plain.BufferSize() * 8);
    std::int32_t count = 0;
    // Goes from 0 to one past the last bit of the buffer, so both numbers without a bit are
    // checked to read as unmarked.
    for (std::int32_t n = 0; n <= bits + 1; ++n) {
        ASSERT_EQ(bitmap.IsMarked(n), plain.IsMarked(n)) << "record " << n;
        if (n >= 1 && n <= plain.RecordCount() && plain.IsMarked(n)) ++count;
    }
    // Looks at every seventh word, since the loop above has already compared each bit through
    // IsMarked.
    for (std::int32_t w = 0; w < bits / 32; w += 7)
        for (std::int32_t i = 0; i < 32; ++i)
            ASSERT_EQ((bitmap.WordMarks(w) >> i & 1u) != 0, plain.IsMarked(w * 32 + i + 1));
    if (plain.RecordCount() <= 0) return;
    EXPECT_EQ(bitmap.CountMarked(), count);
    EXPECT_EQ(bitmap.AnyMarked(), count > 0);
    for (int probe = 0; probe < 6; ++probe) {
        // Gives 1 to the record count plus one, so a probe may stand just past the last record.
        const auto n = static_cast<std::int32_t>(random() % (plain.RecordCount() + 1)) + 1;
        std::int32_t before = 0;
        for (std::int32_t r = 1; r < n; ++r) before += plain.IsMarked(r) ? 1 : 0;
        EXPECT_EQ(bitmap.CountMarkedBefore(n), before) << n;
        EXPECT_EQ(bitmap.RankBefore(n), before) << n;
        const std::int32_t step = 1 + static_cast<std::int32_t>(random() % 40);
        // FindNext leaves out its starting position, so starting at n - 1 makes n the first
        // candidate.
        std::int32_t expected = n - 1;
        std::int32_t passed = 0;
        for (std::int32_t r = n; r <= plain.RecordCount() && passed < step; ++r)
            if (plain.IsMarked(r)) expected = r, ++passed;
        std::int32_t position = n - 1;
        std::int32_t counter = 0;
        EXPECT_EQ(bitmap.FindNext(position, step, counter), passed == step);
        EXPECT_EQ(position, expected);
        EXPECT_EQ(counter, passed);
        expected = n;
        passed = 0;
        // FindPrior starts at n and looks at n - 1 first. Its counter runs downward, hence the
        // negated number of marks below.
        for (std::int32_t r = std::min(n - 1, plain.RecordCount()); r >= 1 && passed < step; --r)
            if (plain.IsMarked(r)) expected = r, ++passed;
        position = n;
        counter = 0;
        EXPECT_EQ(bitmap.FindPrior(position, step, counter), passed == step);
        EXPECT_EQ(position, expected);
        EXPECT_EQ(counter, -passed);
    }
}

TEST(RecordsBitmap, AnyRunOfChangesReadsAsOnAPlainWordArray) {
    // Two bitmaps of tables from empty to several buffer granules, changed at
    // random: marks in a few words, set whole, combined, copied, inverted,
    // counts grown and cut (leaving marks past the records), emptied; each
    // must read exactly as the plain words do after every change.
    std::mt19937 random(17);
    for (int run = 0; run < 40; ++run) {
        TRecordsBitmap bitmaps[2];
        PlainBitmap plains[2];
        for (int step = 0; step < 60; ++step) {
            const int i = static_cast<int>(random() % 2);
            TRecordsBitmap& bitmap = bitmaps[i];
            PlainBitmap& plain = plains[i];
            const TRecordsBitmap& other = bitmaps[1 - i];
            const PlainBitmap& otherPlain = plains[1 - i];
            const int op = static_cast<int>(random() % 13);
            const auto someRecord = [&] {
                // The range reaches up to 39 numbers past the buffer and includes 0, so marks
                // without a bit are tried on both sides and must be dropped by both.
                const auto top = static_cast<std::int32_t>(plain.BufferSize() * 8) + 40;
                return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(top));
            };
            SCOPED_TRACE(testing::Message() << "run " << run << " step " << step << " op " << op);
            if (op == 0) {
                // The sizes lie around the edges of words and granules: 8192 records fill exactly
                // 1024 bytes, and 8193 need a second granule. Adding 0 to 2 moves the count across
                // these edges.
                const std::int32_t sizes[] = {0, 1, 31, 100, 4000, 8191, 8192, 8193, 20000};
                const std::int32_t n =
                    sizes[random() % 9] + static_cast<std::int32_t>(random() % 3);
                bitmap.SetCount(n);
                plain.SetCount(n);
            } else if (op <= 3) {
                // A run of marks around one place, as a key range gives.
                const std::int32_t from = someRecord();
                const std::int32_t length = static_cast<std::int32_t>(random() % 90);
                for (std::int32_t n = from; n < from + length; n += 1 + random() % 3) {
                    bitmap.Mark(n);
                    plain.Set(n, true);
                }
            } else if (op == 4) {
                for (int k = 0; k < 20; ++k) {
                    const std::int32_t n = someRecord();
                    bitmap.Unmark(n);
                    plain.Set(n, false);
                }
            } else if (op == 5) {
                bitmap.ClearAll();
                plain.Fill(0);
            } else if (op == 6) {
                bitmap.SetAll();
                plain.Fill(0xFFFFFFFFu);
            } else if (op == 7 && other.BufferSize() >= bitmap.BufferSize()) {
                bitmap.AndWith(other);
                plain.Combine(otherPlain, [](std::uint32_t a, std::uint32_t b) { return a & b; });
            } else if (op == 8 && other.BufferSize() >= bitmap.BufferSize()) {
                bitmap.OrWith(other);
                plain.Combine(otherPlain, [](std::uint32_t a, std::uint32_t b) { return a | b; });
            } else if (op == 9) {
                bitmap.Invert();
                // The plain bitmap is passed as its own partner because Combine wants two
                // operands; the second one is not used.
                plain.Combine(plain, [](std::uint32_t a, std::uint32_t) { return ~a; });
            } else if (op == 10) {
                bitmap.Assign(other);
                plain.Assign(otherPlain);
            } else if (op == 11) {
                const std::uint32_t modulo = 2 + random() % 5;
                bitmap.KeepMarked([&](std::int32_t n) { return n % modulo != 0; });
                // KeepMarked works within the record count, so the model clears refused records up
                // to that count and leaves marks past it alone.
                for (std::int32_t n = 1; n <= plain.RecordCount(); ++n)
                    if (n % static_cast<std::int32_t>(modulo) == 0) plain.Set(n, false);
            } else if (op == 12 && other.BufferSize() >= bitmap.BufferSize()) {
                // The taken words are ignored here because the effect on the bitmap is what gets
                // compared.
                bitmap.UnmarkAmong(&other, [](std::int32_t, std::uint32_t) {});
                for (std::int32_t n = 1; n <= plain.RecordCount(); ++n)
                    if (otherPlain.IsMarked(n)) plain.Set(n, false);
            }
            ExpectSame(bitmap, plain, random);
            // Stops at the first difference. The two sides would stay apart from then on, and each
            // later step would report the same fault again.
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
}

TEST(RecordsBitmapPool, ReusedBitmapsComeBackCleared) {
    PooledRecordsBitmap bitmap = AllocRecordsBitmap();
    bitmap->SetCount(100);
    bitmap->SetAll();
    TRecordsBitmap* raw = bitmap.get();
    // The pool is shared by the whole process and may already hold idle bitmaps, so the test
    // compares with this count and not with zero.
    const int idle = TRecordsBitmapStack::Instance().IdleCount();
    ReleaseRecordsBitmap(bitmap);
    // Releasing also empties the caller's handle, so the bitmap cannot be used through it after
    // going back to the pool.
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(TRecordsBitmapStack::Instance().IdleCount(), idle + 1);
    PooledRecordsBitmap again = AllocRecordsBitmap();
    // The bitmap returned last is handed out first, which makes it possible to check the very
    // object that was filled before.
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(again->RecordCount(), 100);  // the count stays; the bits do not
    EXPECT_EQ(again->CountMarked(), 0);
    // 100 records need 16 bytes, so the buffer is the single granule from before; clearing a
    // bitmap for reuse does not free it.
    EXPECT_EQ(again->BufferSize(), 1024u);
}

}  // namespace
}  // namespace lks::tablestore
