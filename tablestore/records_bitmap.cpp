/*
 * Keeps a set of record numbers as bits in 32-bit words, and counts and steps through the marked
 * ones. Record n is bit (n - 1) % 32 of word (n - 1) / 32. The marked span covers the words below
 * the record count that may be non-zero, and tailWritten_ stands for those past it, so clearing,
 * combining and counting can skip the rest. A bitmap set whole is only a flag until a change needs
 * real words. Whatever changes bits must keep the spans covering them and drop or adjust the rank
 * counts. A locked pool reuses idle bitmaps.
 */
#include "tablestore/records_bitmap.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace lks::tablestore {
namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

}  // namespace

void TRecordsBitmap::ReserveBytes(std::int64_t bytes) {
    rankValid_ = false;
    if (bytes <= 0) {
        bits_.Reserve(bytes, kGranularity);
        markedFirst_ = markedLast_ = 0;
        tailWritten_ = allSet_ = false;
        return;
    }
    // The buffer grows with zero words: a bitmap set whole is written first.
    if (static_cast<std::size_t>(bytes) > BufferSize() && allSet_) WriteAllSet();
    bits_.Reserve(bytes, kGranularity);
}

void TRecordsBitmap::SetCount(std::int32_t n) {
    assert(SpansHold());
    if (n == recordCount_) return;
    // Rounds up to whole words: 32 stays 32, 33 becomes 64.
    const std::int32_t rounded = n % 32 == 0 ? n : (n / 32 + 1) * 32;
    if (rounded <= 0 && BufferSize() > 0) {
        // An emptied bitmap keeps its buffer, cleared as a new one comes, so
        // that a table emptied and filled again does not allocate it anew.
        ClearWritten();
        allSet_ = false;
    } else if (const auto bytes = static_cast<std::int64_t>(rounded / 32) * 4;
               bytes > static_cast<std::int64_t>(BufferSize())) {
        ReserveBytes(bytes);
    }
    const std::int32_t words = std::max(rounded / 32, 0);
    if (words > wordCount_ && tailWritten_) {
        // Words that lay past the records now cover some.
        const std::int32_t from = wordCount_;
        // The word count must move before Widen, which cuts the span there. Going from 2 words to
        // 3 in a 4-word buffer brings word 2 into the span, while the tail flag stays for word 3.
        wordCount_ = words;
        Widen(from, std::min(words, BufferWords()));
    } else if (words < wordCount_) {
        // The bits past the new end are not cleared, only handed to the tail: a span of words 1 to
        // 4 cut to 3 words becomes 1 to 2 with the tail flag set. Growing again brings those marks
        // back.
        if (markedLast_ > words) {
            tailWritten_ = true;
            markedLast_ = std::max(words, markedFirst_);
            if (markedFirst_ >= markedLast_) markedFirst_ = markedLast_ = 0;
        }
    }
    rankValid_ = false;
    recordCount_ = n;
    roundedCount_ = rounded;
    wordCount_ = words;
}

std::uint32_t* TRecordsBitmap::Words() {
    return reinterpret_cast<std::uint32_t*>(bits_.data());
}

const std::uint32_t* TRecordsBitmap::Words() const {
    return reinterpret_cast<const std::uint32_t*>(bits_.data());
}

std::uint32_t TRecordsBitmap::Word(std::int32_t index) const {
    // While allSet_ holds, the buffer still has its older bits, so readers must come through here
    // or test the flag first.
    return allSet_ ? kAllOnes : Words()[index];
}

// Gives a half-open range outside which all words below the limit are zero; words inside it may be
// zero too. With span 2 to 4, 6 words in use, 8 in the buffer and the tail written, the result is
// 2 to 8, or 2 to 6 under a limit of 6.
TRecordsBitmap::WordSpan TRecordsBitmap::MarkedWords(std::int32_t limit) const {
    WordSpan span;
    if (allSet_) {
        span.last = BufferWords();
    } else {
        span.first = markedFirst_;
        span.last = markedLast_;
        if (tailWritten_) {
            if (span.Empty()) span.first = wordCount_;
            span.last = BufferWords();
        }
    }
    span.last = std::min(span.last, limit);
    if (span.Empty()) span = {};
    return span;
}

void TRecordsBitmap::Widen(std::int32_t first, std::int32_t last) {
    // The part past the record count is remembered only as a flag, not as a range.
    if (last > wordCount_) {
        tailWritten_ = true;
        last = wordCount_;
    }
    if (first >= last) return;
    // An empty span is replaced, not merged: taking the minimum with its zero start would stretch
    // it down to word 0.
    if (markedFirst_ >= markedLast_) {
        markedFirst_ = first;
        markedLast_ = last;
        return;
    }
    markedFirst_ = std::min(markedFirst_, first);
    markedLast_ = std::max(markedLast_, last);
}

// Sets every byte to the value, so only 0 and 0xFF give uniform words; the end is clipped to the
// buffer.
void TRecordsBitmap::FillWords(std::int32_t first, std::int32_t last, int value) {
    last = std::min(last, BufferWords());
    if (first < last)
        std::memset(Words() + first, value, static_cast<std::size_t>(last - first) * 4);
}

// Zeroes just the words that may hold bits. It touches neither allSet_ nor the rank counts;
// callers see to those.
void TRecordsBitmap::ClearWritten() {
    FillWords(markedFirst_, markedLast_, 0);
    if (tailWritten_) FillWords(wordCount_, BufferWords(), 0);
    markedFirst_ = markedLast_ = 0;
    tailWritten_ = false;
}

// Turns the flag into real words. The marks read the same before and after, so rank counts stay
// valid.
void TRecordsBitmap::WriteAllSet() {
    allSet_ = false;
    FillWords(0, BufferWords(), 0xFF);
    markedFirst_ = 0;
    markedLast_ = std::min(wordCount_, BufferWords());
    if (markedLast_ == 0) markedFirst_ = 0;
    tailWritten_ = BufferWords() > wordCount_;
}

// Empties the words under the record count while those past it go on reading as ones. The buffer
// may still hold bits from before SetAll, so they are cleared first.
void TRecordsBitmap::KeepOnlyTailSet() {
    assert(allSet_);
    allSet_ = false;
    ClearWritten();
    FillWords(wordCount_, BufferWords(), 0xFF);
    tailWritten_ = BufferWords() > wordCount_;
}

bool TRecordsBitmap::InBuffer(std::int32_t n) const {
    // The bound is the buffer, not the record count: an 8-byte buffer takes records 1 to 64.
    return n >= 1 && static_cast<std::size_t>(n - 1) / 32 < BufferSize() / 4;
}

bool TRecordsBitmap::IsMarked(std::int32_t n) const {
    if (!InBuffer(n)) return false;
    return (Word((n - 1) / 32) >> ((n - 1) % 32) & 1u) != 0;
}

void TRecordsBitmap::Mark(std::int32_t n) {
    assert(SpansHold());
    if (!InBuffer(n) || allSet_) return;
    const std::int32_t word = (n - 1) / 32;
    const std::uint32_t bit = 1u << ((n - 1) % 32);
    // Adjusts only when the bit changes, so marking a record twice counts it once; it must run
    // before the bit is set.
    if (rankValid_ && (Words()[word] & bit) == 0) AdjustRank(word, 1);
    Words()[word] |= bit;
    if (word < markedFirst_ || word >= markedLast_) Widen(word, word + 1);
}

void TRecordsBitmap::Unmark(std::int32_t n) {
    assert(SpansHold());
    if (!InBuffer(n)) return;
    // One bit can be cleared only in real words, so a bitmap set whole is written out first.
    if (allSet_) WriteAllSet();
    const std::int32_t word = (n - 1) / 32;
    const std::uint32_t bit = 1u << ((n - 1) % 32);
    if (rankValid_ && (Words()[word] & bit) != 0) AdjustRank(word, -1);
    // The span is not narrowed: it promises zeros outside it, not marks inside.
    Words()[word] &= ~bit;
}

void TRecordsBitmap::ClearAll() {
    assert(SpansHold());
    rankValid_ = false;
    allSet_ = false;
    ClearWritten();
}

void TRecordsBitmap::SetAll() {
    assert(SpansHold());
    rankValid_ = false;
    // Leaves the buffer and its spans alone; they go on describing the older bits, which
    // ClearWritten needs later to find them.
    if (BufferSize() > 0) allSet_ = true;
}

void TRecordsBitmap::AndWith(const TRecordsBitmap& other) {
    assert(SpansHold() && other.SpansHold());
    rankValid_ = false;
    if (other.allSet_) return;
    const WordSpan theirs = other.MarkedWords(wordCount_);
    if (allSet_) {
        // The other's words below the record count, and set words past it.
        KeepOnlyTailSet();
        if (!theirs.Empty())
            std::memcpy(Words() + theirs.first, other.Words() + theirs.first,
                        static_cast<std::size_t>(theirs.last - theirs.first) * 4);
        markedFirst_ = theirs.first;
        markedLast_ = theirs.last;
        return;
    }
    const std::int32_t first = markedFirst_;
    const std::int32_t last = std::min(markedLast_, wordCount_);
    // Words outside the other's span are zero there, so they become zero here without being read.
    // With words 2 to 5 here and 4 to 8 there, 2 and 3 are zeroed, 4 and 5 are combined, and the
    // span becomes 4 to 5.
    for (std::int32_t i = first; i < last; ++i)
        Words()[i] = i >= theirs.first && i < theirs.last ? Words()[i] & other.Words()[i] : 0;
    markedFirst_ = std::max(first, theirs.first);
    markedLast_ = std::min(last, theirs.last);
    if (markedFirst_ >= markedLast_) markedFirst_ = markedLast_ = 0;
}

void TRecordsBitmap::OrWith(const TRecordsBitmap& other) {
    assert(SpansHold() && other.SpansHold());
    rankValid_ = false;
    if (allSet_) return;
    if (other.allSet_) {
        FillWords(0, wordCount_, 0xFF);
        Widen(0, std::min(wordCount_, BufferWords()));
        return;
    }
    // Limited to this bitmap's word count, so words past its records are not changed.
    const WordSpan theirs = other.MarkedWords(wordCount_);
    for (std::int32_t i = theirs.first; i < theirs.last; ++i) Words()[i] |= other.Words()[i];
    Widen(theirs.first, theirs.last);
}

void TRecordsBitmap::Invert() {
    assert(SpansHold());
    rankValid_ = false;
    if (allSet_) {
        KeepOnlyTailSet();
        return;
    }
    // Flips whole words, including bits past the record count: with 40 records, the bits for 41 to
    // 64 flip as well. Counting and searching mask them off.
    for (std::int32_t i = 0; i < wordCount_; ++i) Words()[i] = ~Words()[i];
    Widen(0, std::min(wordCount_, BufferWords()));
}

void TRecordsBitmap::Assign(const TRecordsBitmap& other) {
    assert(SpansHold() && other.SpansHold());
    ReserveBytes(static_cast<std::int64_t>(other.BufferSize()));
    SetCount(other.recordCount_);
    rankValid_ = false;
    const std::int32_t copied = other.BufferWords();
    if (copied == 0) return;
    // With buffers of equal length the flag alone carries the copy, and no words are written.
    if (other.allSet_ && copied == BufferWords()) {
        allSet_ = true;
        return;
    }
    // The words past the other's buffer keep their marks.
    if (allSet_) WriteAllSet();
    // Zeroing the words that may hold old marks lets the copy below bring over just the other's
    // span; what lies between is then zero in both.
    const WordSpan mine = MarkedWords(copied);
    FillWords(mine.first, mine.last, 0);
    if (other.allSet_) {
        FillWords(0, copied, 0xFF);
        Widen(0, copied);
        return;
    }
    const WordSpan theirs = other.MarkedWords(copied);
    if (!theirs.Empty())
        std::memcpy(Words() + theirs.first, other.Words() + theirs.first,
                    static_cast<std::size_t>(theirs.last - theirs.first) * 4);
    // The record counts are equal now: the other's spans are this one's.
    const bool tailBeyond = tailWritten_ && BufferWords() > copied;
    markedFirst_ = other.markedFirst_;
    markedLast_ = other.markedLast_;
    tailWritten_ = other.tailWritten_ || tailBeyond;
}

std::int32_t TRecordsBitmap::CountMarked() const {
    return CountMarkedBefore(recordCount_ + 1);
}

bool TRecordsBitmap::AnyMarked() const {
    const std::int32_t fullWords = recordCount_ / 32;
    std::uint32_t any = 0;
    const WordSpan span = MarkedWords(fullWords);
    for (std::int32_t i = span.first; i < span.last; ++i) any |= Word(i);
    // Masks the last, partly used word: 40 records give one full word and the low 8 bits of the
    // next.
    if (const std::int32_t rest = recordCount_ % 32; rest > 0)
        any |= Word(fullWords) & ((1u << rest) - 1);
    return any != 0;
}

namespace {

// Bits set in 64 bits, without a call per word where the processor's own
// count is not compiled in.
int CountBits(std::uint64_t v) {
    // Adds neighbouring bits into 2-bit, 4-bit and then 8-bit counts; the multiplication sums the
    // eight byte counts into the top byte. For 0xFF the steps give 0xAA, 0x44 and 0x08, so 8.
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

}  // namespace

std::int32_t TRecordsBitmap::CountMarkedBefore(std::int32_t n) const {
    if (n < 2) return 0;
    // Record n itself is not counted: n = 40 takes word 0 whole and the low 7 bits of word 1. That
    // partial word is read directly, so it must lie in the buffer.
    const std::int32_t records = n - 1;  // records 1..n-1
    const std::int32_t fullWords = records / 32;
    std::int32_t total = CountWords(0, fullWords);
    if (const std::int32_t rest = records % 32; rest > 0)
        total += std::popcount(Word(fullWords) & ((1u << rest) - 1));
    return total;
}

std::int32_t TRecordsBitmap::CountWords(std::int32_t from, std::int32_t to) const {
    if (allSet_) return std::max(to - from, 0) * 32;
    const WordSpan span = MarkedWords(to);
    std::int32_t total = 0;
    // Both ends are cut to the words that may hold marks; an empty span ends at 0, so neither loop
    // runs.
    std::int32_t i = std::max(from, span.first);
    to = span.last;
    // Takes two words at a time, copied with memcpy so the pair needs no 8-byte alignment; an odd
    // last word is left to the loop below.
    for (; i + 1 < to; i += 2) {
        std::uint64_t pair = 0;
        std::memcpy(&pair, Words() + i, sizeof pair);
        total += CountBits(pair);
    }
    for (; i < to; ++i) total += std::popcount(Word(i));
    return total;
}

void TRecordsBitmap::BuildRank() {
    const auto words = static_cast<std::int32_t>(BufferSize() / 4);
    // Entry b holds the marks in all words before block b. Blocks with 10 and 4 marks give 0, 10,
    // 14; the extra entry serves a partly filled last block.
    const std::int32_t blocks = words / kRankWords + 1;
    rank_.assign(static_cast<std::size_t>(blocks), 0);
    for (std::int32_t b = 1; b < blocks; ++b)
        rank_[static_cast<std::size_t>(b)] = rank_[static_cast<std::size_t>(b - 1)] +
                                             CountWords((b - 1) * kRankWords, b * kRankWords);
    rankValid_ = true;
}

void TRecordsBitmap::AdjustRank(std::int32_t word, std::int32_t delta) {
    // Only blocks that start after this word include it in their count.
    for (std::size_t b = static_cast<std::size_t>(word / kRankWords) + 1; b < rank_.size(); ++b)
        rank_[b] += delta;
}

// Gives the same result as CountMarkedBefore, but adds a stored block count to fewer than
// kRankWords whole words. The stored counts are built on first need after a change dropped them,
// which is why this method is not const.
std::int32_t TRecordsBitmap::RankBefore(std::int32_t n) {
    if (n < 2) return 0;
    const std::int32_t records = n - 1;
    const std::int32_t fullWords = records / 32;
    // Short counts need no blocks.
    if (fullWords < 2 * kRankWords) return CountMarkedBefore(n);
    if (!rankValid_) BuildRank();
    const std::int32_t block = fullWords / kRankWords;
    if (block >= static_cast<std::int32_t>(rank_.size())) return CountMarkedBefore(n);
    std::int32_t total =
        rank_[static_cast<std::size_t>(block)] + CountWords(block * kRankWords, fullWords);
    if (const std::int32_t rest = records % 32; rest > 0)
        total += std::popcount(Word(fullWords) & ((1u << rest) - 1));
    return total;
}

bool TRecordsBitmap::FindNext(std::int32_t& position, std::int32_t count,
                              std::int32_t& counter) const {
    // The search starts after position; 0 or a negative position starts at record 1.
    const std::int32_t n = position < 0 ? 1 : position + 1;
    if (n > recordCount_) return false;
    if (count < 1) return true;
    // Bits past the record count (or the buffer) never count as marks.
    const std::int32_t end = static_cast<std::int32_t>(
        std::min<std::int64_t>(recordCount_, static_cast<std::int64_t>(BufferSize() / 4) * 32));
    if (n > end) return false;
    if (count == 1) {
        // A step to the next mark, most often in the same word.
        const std::uint32_t rest = Word((n - 1) / 32) & (kAllOnes << ((n - 1) % 32));
        if (rest != 0) {
            const std::int32_t next = (n - 1) / 32 * 32 + std::countr_zero(rest) + 1;
            if (next > end) return false;
            position = next;
            ++counter;
            return true;
        }
    }
    // No marks lie outside the words that may hold them.
    const WordSpan span = MarkedWords(BufferWords());
    if (span.Empty()) return false;
    const std::int32_t lastIndex = std::min((end - 1) / 32, span.last - 1);
    // With end = 40 the last word keeps its low 8 bits. A full last word needs its own case,
    // because the shift by 0 would give an empty mask; a span ending earlier needs no cut.
    const std::uint32_t lastMask =
        lastIndex != (end - 1) / 32 || end % 32 == 0 ? kAllOnes : (1u << (end % 32)) - 1;
    std::int32_t index = (n - 1) / 32;
    if (index > lastIndex) return false;
    std::uint32_t word = Word(index) & (kAllOnes << ((n - 1) % 32));
    // Starting ahead of the span, the search jumps to its first word and takes it whole, since the
    // mask for n belongs to another word.
    if (index < span.first) {
        index = span.first;
        if (index > lastIndex) return false;
        word = Word(index);
    }
    std::int32_t passed = 0;
    // A word at a time: its marks from the lowest bit up.
    for (;;) {
        if (index == lastIndex) word &= lastMask;
        while (word != 0) {
            ++passed;
            ++counter;
            position = index * 32 + std::countr_zero(word) + 1;
            if (passed == count) return true;
            // Drops the lowest set bit, so the next pass finds the next mark.
            word &= word - 1;
        }
        // Fewer than count marks remained: position is left on the last one passed, and counter
        // includes them.
        if (index == lastIndex) return false;
        word = Word(++index);
    }
}

bool TRecordsBitmap::FindPrior(std::int32_t& position, std::int32_t count,
                               std::int32_t& counter) const {
    if (position < 2) return false;
    // Starts just before position, or at the last record when position lies past the end.
    std::int32_t n = std::min(position - 1, recordCount_);
    if (n < 1) return false;
    if (count < 1) return true;
    // No marks lie outside the words that may hold them.
    const WordSpan span = MarkedWords(BufferWords());
    if (span.Empty()) return false;
    // Skips the stretch above the last word that may hold marks; the loop likewise stops below the
    // first such word.
    n = std::min(n, span.last * 32);
    const std::int32_t lowest = span.first * 32;
    std::int32_t passed = 0;
    while (n > lowest) {
        // When n is the top record of a word, the whole word can be judged at once.
        const bool wordEnd = n % 32 == 0;
        if (wordEnd) {
            const std::uint32_t word = Word((n - 1) / 32);
            if (word == 0) {
                n -= 32;
                continue;
            }
            // A full word is taken in one step only if all 32 marks are still wanted. From n = 64
            // with count 40, position becomes 33 and 8 marks remain to be found from 32 down.
            if (word == kAllOnes && passed + 32 <= count) {
                passed += 32;
                counter -= 32;
                position = n - 31;
                if (passed == count) return true;
                n -= 32;
                continue;
            }
        }
        if (IsMarked(n)) {
            ++passed;
            --counter;
            position = n;
            if (passed == count) return true;
        }
        --n;
    }
    return false;
}

void RecordsBitmapRelease::operator()(TRecordsBitmap* bitmap) const {
    // Letting go of a pooled pointer puts the bitmap back in the pool instead of freeing it.
    TRecordsBitmapStack::Instance().Release(std::unique_ptr<TRecordsBitmap>(bitmap));
}

TRecordsBitmapStack::TRecordsBitmapStack() {
    idle_.reserve(512);
}

TRecordsBitmapStack& TRecordsBitmapStack::Instance() {
    static TRecordsBitmapStack pool;
    return pool;
}

PooledRecordsBitmap TRecordsBitmapStack::Acquire() {
    std::lock_guard lock(mutex_);
    if (idle_.empty()) return PooledRecordsBitmap(std::make_unique<TRecordsBitmap>().release());
    std::unique_ptr<TRecordsBitmap> bitmap = std::move(idle_.back());
    idle_.pop_back();
    // Clearing happens on reuse, not on return. The buffer and record count of the last use stay,
    // so a caller needing another count sets it.
    bitmap->ClearAll();
    return PooledRecordsBitmap(bitmap.release());
}

void TRecordsBitmapStack::Release(std::unique_ptr<TRecordsBitmap> bitmap) {
    if (!bitmap) return;
    std::lock_guard lock(mutex_);
    // Nothing limits the idle list here; bitmaps leave it through Acquire or FreeIdle.
    idle_.push_back(std::move(bitmap));
}

int TRecordsBitmapStack::IdleCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(idle_.size());
}

void TRecordsBitmapStack::FreeIdle() {
    std::lock_guard lock(mutex_);
    while (!idle_.empty()) idle_.pop_back();
}

PooledRecordsBitmap AllocRecordsBitmap() {
    return TRecordsBitmapStack::Instance().Acquire();
}

void ReleaseRecordsBitmap(PooledRecordsBitmap& bitmap) {
    // The pointer is null afterwards, so a second call does nothing.
    bitmap.reset();
}

}  // namespace lks::tablestore
