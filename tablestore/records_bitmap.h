#pragma once

// One bit per physical record (record locks, cursor record sets, filter
// results), and the process-wide pool that recycles bitmaps with their buffers.

#include "tablestore/engine_heap.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lks::tablestore {

// Record n (1-based) is bit (n - 1) mod 32 of 32-bit word (n - 1) div 32, least
// significant bit first. Record 0 reads as not set and marks nothing; so does
// a record past the buffer.
//
// The bitmap knows which of its words may hold marks (a span of the words
// that cover the records, and whether any word past them may), and a bitmap
// set whole is not written until a change needs its words; so clearing,
// copying, combining, counting and walking a bitmap that marks a few records
// of a large table cost the words around those records, not the table.
class TRecordsBitmap {
  public:
    // Bitmap buffers grow in granules of this many bytes.
    static constexpr std::size_t kGranularity = 1024;

    std::size_t BufferSize() const { return bits_.capacity(); }
    std::int32_t RecordCount() const { return recordCount_; }
    std::int32_t RoundedCount() const { return roundedCount_; }
    std::int32_t WordCount() const { return wordCount_; }

    void ReserveBytes(std::int64_t bytes);
    // Covers records 1..n; the buffer only grows, so old bits are kept.
    void SetCount(std::int32_t n);

    bool IsMarked(std::int32_t n) const;
    void Mark(std::int32_t n);
    void Unmark(std::int32_t n);

    void ClearAll();
    // Sets every bit of the buffer, also those past the record count.
    void SetAll();
    void AndWith(const TRecordsBitmap& other);
    void OrWith(const TRecordsBitmap& other);
    void Invert();
    void Assign(const TRecordsBitmap& other);

    std::int32_t CountMarked() const;
    // CountMarked() > 0, without counting.
    bool AnyMarked() const;
    // Marked records among 1..n-1.
    std::int32_t CountMarkedBefore(std::int32_t n) const;
    // The same, from running counts per block of words that this bitmap
    // keeps from the first call until a change other than Mark or Unmark;
    // for an owner that asks often.
    std::int32_t RankBefore(std::int32_t n);

    // Walks forward from after position over the marked records; each one
    // passed becomes the position and adds 1 to counter. True once count
    // records were passed; false when the records run out first.
    bool FindNext(std::int32_t& position, std::int32_t count, std::int32_t& counter) const;
    // The same backward from before position, subtracting 1 from counter.
    bool FindPrior(std::int32_t& position, std::int32_t count, std::int32_t& counter) const;
    // Unmarks each marked record among 1..RecordCount() for which keep(n)
    // answers false, in record order, a word at a time.
    template <typename Keep>
    void KeepMarked(Keep&& keep);
    // Unmarks every record among 1..RecordCount() marked here and in among
    // (every marked record when among is null), a word at a time: taken(w,
    // bits) hears each word's unmarked records, bit i of word w standing for
    // record 32 * w + i + 1.
    template <typename Taken>
    void UnmarkAmong(const TRecordsBitmap* among, Taken&& taken);
    // The marks of records 32 * w + 1 to 32 * w + 32, bit 0 first; none past
    // the buffer.
    std::uint32_t WordMarks(std::int32_t w) const {
        return w >= 0 && static_cast<std::size_t>(w) < BufferSize() / 4 ? Word(w) : 0;
    }

  private:
    // Words [first, last) of the buffer; empty when first >= last.
    struct WordSpan {
        std::int32_t first = 0;
        std::int32_t last = 0;
        bool Empty() const { return first >= last; }
    };

    std::int32_t BufferWords() const { return static_cast<std::int32_t>(BufferSize() / 4); }
    // The span of marked words lies inside the records' words and the buffer.
    bool SpansHold() const {
        return 0 <= markedFirst_ && markedFirst_ <= markedLast_ && markedLast_ <= wordCount_ &&
               markedLast_ <= BufferWords() && (!allSet_ || BufferWords() > 0);
    }
    // The words below limit that may hold marks (all of them for a bitmap set whole).
    WordSpan MarkedWords(std::int32_t limit) const;
    // The words [first, last) below the record count may hold marks from now on.
    void Widen(std::int32_t first, std::int32_t last);
    // Clears the words that may hold marks; the buffer is all zero after.
    void ClearWritten();
    // Writes the words of a bitmap set whole.
    void WriteAllSet();
    // A bitmap set whole keeps only its words past the records set: none of its records is
    // marked.
    void KeepOnlyTailSet();
    // Sets (0xFF) or clears (0) the words [first, last).
    void FillWords(std::int32_t first, std::int32_t last, int value);
    // Whether record n has a bit in the buffer (0 and numbers past it do not).
    bool InBuffer(std::int32_t n) const;
    std::uint32_t Word(std::int32_t index) const;
    std::uint32_t* Words();
    const std::uint32_t* Words() const;
    // Marked bits in words [from, to).
    std::int32_t CountWords(std::int32_t from, std::int32_t to) const;
    void BuildRank();
    // A bit of word index went from clear to set (delta 1) or back (-1).
    void AdjustRank(std::int32_t word, std::int32_t delta);

    // Words per block of the running counts.
    static constexpr std::int32_t kRankWords = 32;

    EngineBuffer bits_;
    // rank_[b]: marked bits in the words before block b.
    std::vector<std::int32_t> rank_;
    bool rankValid_ = false;
    // Every word below the record count outside [markedFirst_, markedLast_)
    // is zero, and so is every word past it unless tailWritten_.
    std::int32_t markedFirst_ = 0;
    std::int32_t markedLast_ = 0;
    bool tailWritten_ = false;
    // Every bit of the buffer reads as set, whatever its words hold.
    bool allSet_ = false;
    std::int32_t recordCount_ = 0;
    std::int32_t roundedCount_ = 0;
    std::int32_t wordCount_ = 0;
};

template <typename Keep>
void TRecordsBitmap::KeepMarked(Keep&& keep) {
    assert(SpansHold());
    rankValid_ = false;
    if (allSet_) WriteAllSet();
    for (std::int32_t w = markedFirst_; w < std::min(markedLast_, wordCount_); ++w) {
        std::uint32_t left = Words()[w];
        const std::int32_t past = recordCount_ - w * 32;
        if (past < 32) left &= (1u << past) - 1;
        std::uint32_t dropped = 0;
        while (left != 0) {
            const int bit = std::countr_zero(left);
            left &= left - 1;
            if (!keep(w * 32 + bit + 1)) dropped |= 1u << bit;
        }
        // The buffer is read again after the calls, which may have grown it.
        if (dropped != 0) Words()[w] &= ~dropped;
    }
}

template <typename Taken>
void TRecordsBitmap::UnmarkAmong(const TRecordsBitmap* among, Taken&& taken) {
    assert(SpansHold());
    rankValid_ = false;
    if (allSet_) WriteAllSet();
    for (std::int32_t w = markedFirst_; w < std::min(markedLast_, wordCount_); ++w) {
        std::uint32_t bits = Words()[w];
        if (bits == 0) continue;
        if (among != nullptr) bits &= among->WordMarks(w);
        const std::int32_t past = recordCount_ - w * 32;
        if (past < 32) bits &= (1u << past) - 1;
        if (bits == 0) continue;
        Words()[w] &= ~bits;
        taken(w, bits);
    }
}

class TRecordsBitmapStack;

// Gives a bitmap back to the process pool.
struct RecordsBitmapRelease {
    void operator()(TRecordsBitmap* bitmap) const;
};

// A bitmap taken from the pool; it goes back when released or destroyed.
using PooledRecordsBitmap = std::unique_ptr<TRecordsBitmap, RecordsBitmapRelease>;

// The process's pool of idle bitmaps.
class TRecordsBitmapStack {
  public:
    static TRecordsBitmapStack& Instance();

    // The last idle bitmap, cleared (its record count left as it was), or a new one.
    PooledRecordsBitmap Acquire();
    void Release(std::unique_ptr<TRecordsBitmap> bitmap);
    int IdleCount() const;
    // Engine shut-down: frees every idle bitmap, last first.
    void FreeIdle();

  private:
    TRecordsBitmapStack();

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<TRecordsBitmap>> idle_;
};

PooledRecordsBitmap AllocRecordsBitmap();
// Returns the bitmap to the pool; the variable becomes empty.
void ReleaseRecordsBitmap(PooledRecordsBitmap& bitmap);

}  // namespace lks::tablestore
