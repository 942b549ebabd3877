/*
 * Holds one index page in memory and turns it into and out of its stored bytes. Decode fills two
 * parallel arrays, keys_ and info_, whose element i - 1 belongs to entry i. Searches then set the
 * edit or scan position, and the edits work on the arrays. An edit of the entries notes the
 * earliest touched entry and brings used_, the byte size of a compressed leaf, up to date. Encode
 * lays the arrays out again and uses those notes to answer which bytes differ from the image last
 * read or written, so a change that is not noted would be missing from that answer.
 */
#include "tablestore/index_page.h"

#include "tablestore/engine_error.h"
#include "tablestore/index_walker.h"
#include "tablestore/locale_text.h"
#include "tablestore/records_bitmap.h"

#include <algorithm>
#include <cstring>

namespace lks::tablestore {

using namespace index_page;

// Clear runs before ReleaseLargeRoom because shrink_to_fit gives back only unused room, and Clear
// empties the arrays but keeps their capacity.
void TPage::Configure(std::int32_t offset, const IndexPageSettings& settings) {
    settings_ = settings;
    SetNumberField(static_cast<std::uint32_t>(offset));
    Clear();
    ReleaseLargeRoom();
}

void TPage::ReleaseLargeRoom() {
    // With 12 bytes per EntryInfo, room for 600 entries of 10-byte keys is 6000 + 7200 = 13200
    // bytes and stays. Room for 100 entries of 200-byte keys is 20000 + 1200 = 21200, above 16384,
    // and goes.
    if (keys_.capacity() + info_.capacity() * sizeof(EntryInfo) <= kKeptRoomBytes) return;
    keys_.shrink_to_fit();
    info_.shrink_to_fit();
}

// Settings, pins and detached_ are left alone. The stored image counts as unknown afterwards, so
// the next Encode reports the whole page as changed.
void TPage::Clear() {
    keys_.clear();
    info_.clear();
    count_ = 0;
    edit_ = 1;
    scan_ = 1;
    parent_ = 0;
    type_ = 0;
    used_ = 0;
    previous_ = 0;
    next_ = 0;
    free_ = false;
    lastAdded_ = 0;
    addedOrder_ = 0;
    imageKnown_ = false;
    storedEnd_ = 0;
    ClearChangeNotes();
    SetModifiedField(false);
}

void TPage::ResetForReuse() {
    ClearPins();
    Clear();
    detached_ = false;
}

// The change notes and storedEnd_ travel with the entries, so this page's next Encode answers
// against the same image as the other page's would. Pins and detached_ belong to the object and
// are not copied.
void TPage::Assign(const TPage& other) {
    settings_ = other.settings_;
    SetNumberField(other.Number());
    parent_ = other.parent_;
    type_ = other.type_;
    previous_ = other.previous_;
    next_ = other.next_;
    count_ = other.count_;
    used_ = other.used_;
    edit_ = other.edit_;
    scan_ = other.scan_;
    SetModifiedField(other.Modified());
    free_ = other.free_;
    keys_ = other.keys_;
    info_ = other.info_;
    imageKnown_ = other.imageKnown_;
    headerChanged_ = other.headerChanged_;
    storedEnd_ = other.storedEnd_;
    changedFirst_ = other.changedFirst_;
    changedLast_ = other.changedLast_;
    countSum_ = kSumUnknown;
}

void TPage::SetType(std::uint8_t type) {
    if (type == type_) return;
    // Leaf and page with children store their entries differently, and a
    // compressed leaf restates them all.
    const bool leaf = index_page::IsLeafType(type);
    // This must run while type_ still holds the old type, since IsLeaf reads it. A change between
    // two uncompressed leaf types, or two types with children, leaves the entry bytes as they are
    // and needs only the header.
    if (leaf != IsLeaf() || (leaf && settings_.compression != KeyCompression::None))
        NoteEntriesFrom(1);
    headerChanged_ = true;
    type_ = type;
    MarkModified();
    // Recompute asks IsCompressedLeaf, so it has to follow the new type_. It also sets used_ to 0
    // when the page is no longer a compressed leaf.
    Recompute();
}

void TPage::SetPrevious(std::int32_t offset) {
    if (offset == previous_) return;
    previous_ = offset;
    // Only the header is flagged. If nothing else changed and the image is known, Encode answers
    // an empty entry range.
    headerChanged_ = true;
    MarkModified();
}

void TPage::SetNext(std::int32_t offset) {
    if (offset == next_) return;
    next_ = offset;
    headerChanged_ = true;
    MarkModified();
}

void TPage::SetFree(bool free) {
    if (free == free_) return;
    free_ = free;
    // The entries stay in memory, but Encode writes a free page with a count of 0, so all stored
    // entry bytes change when the flag flips either way.
    NoteEntriesFrom(1);
    MarkModified();
}

void TPage::SetEntryCount(int n) {
    n = std::max(n, 0);
    if (n == count_) return;
    lastAdded_ = 0;
    // Shrinking from 10 to 6 entries and growing from 6 to 10 both note from entry 7. A compressed
    // leaf notes from 1 because Recompute may choose new sizes for all its entries.
    NoteEntriesFrom(IsCompressedLeaf() ? 1 : std::min(n, count_) + 1);
    // The explicit 0 matters: without it DefaultInitAllocator would leave the added key bytes
    // uninitialised.
    keys_.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(KeySize()), 0);
    info_.resize(static_cast<std::size_t>(n));
    count_ = n;
    MarkModified();
    Recompute();
}

// The answer depends on type and settings, so both must be set before the room for entries is
// planned. Callers here read 0 as "no fixed number of entries".
int TPage::Capacity() const {
    if (HasChildren()) return InnerCapacity(KeySize());
    return IsCompressedLeaf() ? 0 : LeafCapacity(KeySize());
}

// A page may stay over its limit in memory between an insertion and the split that follows, but
// Encode raises an error for entries that exceed the room.
bool TPage::Overflows() const {
    if (IsCompressedLeaf()) return used_ > kEntryRoom;
    return count_ > Capacity();
}

const std::uint8_t* TPage::KeyAt(int i) const {
    return keys_.data() + Entry(i) * static_cast<std::size_t>(KeySize());
}

std::uint8_t* TPage::MutableKey(int i) {
    return keys_.data() + Index(i) * static_cast<std::size_t>(KeySize());
}

LeadTrail TPage::LeadTrailAt(int i) const {
    const EntryInfo& e = info_[Entry(i)];
    return {e.lead, e.trail};
}

void TPage::SetCountAt(int i, std::int32_t count) {
    EntryInfo& e = info_[Entry(i)];
    if (e.count == count) return;
    e.count = count;
    NoteEntryChanged(i);
    MarkModified();
}

// The position is not checked. 0 and count + 1 are valid resting places before and after the
// entries, and the methods that read or write at a position test it with ValidPosition.
void TPage::SetPosition(PagePosition which, int position) {
    (which == PagePosition::Edit ? edit_ : scan_) = position;
}

std::int32_t TPage::RefAtPosition(int position) const {
    return ValidPosition(position) ? RefAt(position) : 0;
}

std::int32_t TPage::CountAtPosition(int position) const {
    if (IsLeaf()) return 1;
    return ValidPosition(position) ? info_[Index(position)].count : 0;
}

void TPage::SetRef(std::int32_t ref) {
    if (!ValidPosition(edit_)) return;
    info_[Index(edit_)].ref = ref;
    NoteEntryChanged(edit_);
    MarkModified();
}

void TPage::SetEntryKeyCount(std::int32_t count) {
    if (IsLeaf() || !ValidPosition(edit_)) return;
    info_[Index(edit_)].count = count;
    NoteEntryChanged(edit_);
    MarkModified();
}

void TPage::SetKeyAtPosition(const std::uint8_t* key) {
    if (!ValidPosition(edit_)) return;
    // memmove allows the key to come from this page's own key bytes, even from the same entry.
    std::memmove(MutableKey(edit_), key, static_cast<std::size_t>(KeySize()));
    // A compressed entry's size follows its key, and the next entry's lead too.
    if (IsCompressedLeaf())
        NoteEntriesFrom(edit_);
    else
        NoteEntryChanged(edit_);
    MarkModified();
    // The entry after the edited one is restated too, as its lead is chosen against the key before
    // it.
    Restate(edit_, edit_ + 1, 0);
}

const std::uint8_t* TPage::KeyAtPosition(PagePosition which) const {
    const int position = Position(which);
    return ValidPosition(position) ? KeyAt(position) : nullptr;
}

// The sum is taken once and kept in countSum_ until a change note resets it. Code that alters a
// count in info_ must therefore call NoteEntryChanged or NoteEntriesFrom, or the assert fails in
// debug builds and a stale total is returned in others.
std::int32_t TPage::SubtreeCount() const {
    if (IsLeaf()) return count_;
    if (countSum_ == kSumUnknown) countSum_ = SumOfCounts();
    assert(countSum_ == SumOfCounts());
    return static_cast<std::int32_t>(countSum_);
}

std::int64_t TPage::SumOfCounts() const {
    std::int64_t sum = 0;
    for (const EntryInfo& e : info_) sum += e.count;
    return sum;
}

// A position past the end counts as count + 1. With entry counts 5, 3 and 7, position 3 gives 8,
// and position 9 is taken as 4 and gives 15. Position 0 gives 0.
std::int32_t TPage::KeysBefore(PagePosition which) const {
    const int position = std::min(Position(which), count_ + 1);
    if (IsLeaf()) return std::max(position - 1, 0);
    std::int64_t sum = 0;
    for (int i = 1; i < position; ++i) sum += info_[Index(i)].count;
    return static_cast<std::int32_t>(sum);
}

void TPage::Corrupt() const {
    SignalEngineError(err::IndexBuffersCorrupt, tableName_ == nullptr ? "" : *tableName_);
}

void TPage::RequireEntries() const {
    if (count_ == 0) Corrupt();
}

// The key order is looked up once for the whole search. Keys whose order is plain byte order, up
// or down, are compared directly, and the others go through the walker for each comparison.
int TPage::BinarySearch(const IndexWalker& walker, const std::uint8_t* key, bool& found) const {
    const auto length = static_cast<std::size_t>(KeySize());
    switch (walker.KeysByteOrder()) {
        case KeyByteOrder::Ascending:
            return BinarySearch(key, found, [length](const std::uint8_t* a, const std::uint8_t* b) {
                return CompareBytes(a, b, length, false);
            });
        case KeyByteOrder::Descending:
            return BinarySearch(key, found, [length](const std::uint8_t* a, const std::uint8_t* b) {
                return CompareBytes(a, b, length, true);
            });
        case KeyByteOrder::NotBytes:
            break;
    }
    return BinarySearch(key, found,
                        [&walker, length](const std::uint8_t* a, const std::uint8_t* b) {
                            return walker.CompareIndexKeys(a, b, length);
                        });
}

template <typename Compare>
int TPage::BinarySearch(const std::uint8_t* key, bool& found, Compare compare) const {
    // Keys 10, 20, 30, 40 and key 25: middle 2 is below, so below = 2 and low = 3; middle 3 is
    // above, so high = 2 and the loop ends with 2. Key 5 never sets below and gives 0. Among
    // several equal entries the answer is whichever the halving meets first, not necessarily the
    // first of them.
    int low = 1;
    int high = count_;
    int below = 0;
    found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = compare(KeyAt(middle), key);
        if (c == 0) {
            found = true;
            return middle;
        }
        if (c < 0) {
            below = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return below;
}

bool TPage::FindEntry(const IndexWalker& walker, const std::uint8_t* key) {
    RequireEntries();
    bool found = false;
    // A key below every entry is moved up to entry 1, so that a descent always has a child to
    // enter. On a page with children an equal key still answers false, as the match has to be
    // settled on a leaf.
    edit_ = std::max(BinarySearch(walker, key, found), 1);
    return found && IsLeaf();
}

int TPage::FindInsertPosition(const IndexWalker& walker, const std::uint8_t* key) {
    bool found = false;
    return FindInsertPosition(walker, key, found);
}

// The answer is the entry the new one goes after, so an insertion belongs at the answer plus 1.
// With keys 10, 20, 30, key 35 gives 3 after one comparison, and key 5 gives 0. A key equal to the
// last entry fails the shortcut and is found by the search.
int TPage::FindInsertPosition(const IndexWalker& walker, const std::uint8_t* key, bool& found) {
    RequireEntries();
    // Keys that only grow (record IDs, counters) land after the last entry:
    // one comparison finds that place.
    if (count_ > 0 &&
        walker.CompareIndexKeys(KeyAt(count_), key, static_cast<std::size_t>(KeySize())) < 0) {
        found = false;
        edit_ = count_;
        return edit_;
    }
    edit_ = BinarySearch(walker, key, found);
    return edit_;
}

// Whether an equal entry exists is not reported. Only the edit position moves, and it may rest on
// a lower entry.
void TPage::FindDeletePosition(const IndexWalker& walker, const std::uint8_t* key) {
    FindEntry(walker, key);
}

// count is added to, not set, so calls from the root down to a leaf build up the number of keys
// before the final position. On a page with children, after has no effect, because the child that
// may hold the key is under the last entry not above it.
bool TPage::SeekKey(const IndexWalker& walker, const std::uint8_t* key, bool after,
                    std::int32_t& count) {
    RequireEntries();
    bool found = false;
    const int below = BinarySearch(walker, key, found);
    if (found)
        scan_ = below;
    else if (IsLeaf() && after)
        scan_ = std::min(below + 1, count_);
    else
        scan_ = std::max(below, 1);
    count += KeysBefore(PagePosition::Scan);
    return found;
}

void TPage::SeekLowerBound(const IndexWalker& walker, const std::uint8_t* key,
                           std::int32_t& count) {
    SeekKey(walker, key, true, count);
}

void TPage::SeekLastNotAbove(const IndexWalker& walker, const std::uint8_t* key,
                             std::int32_t& count) {
    RequireEntries();
    bool found = false;
    scan_ = std::max(BinarySearch(walker, key, found), 1);
    count += KeysBefore(PagePosition::Scan);
}

// Entries 10, 20, 30 with counts 4, 5, 6, key 25 and a higher end key: 10 and 20 are passed,
// adding 9, then 30 is above the key. The step back lands on 20 and takes its 5 off again, leaving
// 4 added.
bool TPage::SeekKeyInRange(const IndexWalker& walker, const std::uint8_t* key, bool exact,
                           std::int32_t& count, const std::uint8_t* endKey) {
    RequireEntries();
    const auto length = static_cast<std::size_t>(KeySize());
    scan_ = 1;
    bool stepBack = false;
    bool answer = false;
    while (true) {
        const std::uint8_t* entry = KeyAt(scan_);
        // The end key is tested first, so an entry above it stops the walk even when it equals the
        // key. An entry equal to the end key is still within the range.
        if (walker.CompareIndexKeys(entry, endKey, length) > 0) {
            stepBack = scan_ > 1;
            break;
        }
        const int c = walker.CompareIndexKeys(entry, key, length);
        if (c == 0) {
            answer = IsLeaf();
            break;
        }
        if (c > 0) {
            // This exit skips the step back: the scan position stays on the entry above the key,
            // and count includes all the entries passed.
            if (IsLeaf() && exact) return false;
            stepBack = scan_ > 1;
            break;
        }
        if (scan_ == count_) break;
        count += CountAt(scan_);
        ++scan_;
    }
    if (stepBack) {
        // count_ is at least 1 and scan_ above 1 here, so the step back always lands on an entry
        // that was passed and whose count was added.
        --scan_;
        count -= CountAt(scan_);
    }
    return answer;
}

void TPage::SeekFirst(std::int32_t& count) {
    scan_ = 1;
    count = 1;
}

void TPage::SeekLast(std::int32_t& count) {
    scan_ = count_;
    count += KeysBefore(PagePosition::Scan);
}

// The entry under the scan position is not tested, only those after it. From position 2 with only
// entry 4 marked, it ends on 4 with count raised by 2. On false the position rests on the last
// entry and count has followed it there.
bool TPage::NextInSet(std::int32_t& count, const TRecordsBitmap& bitmap) {
    while (scan_ < count_) {
        ++scan_;
        ++count;
        if (bitmap.IsMarked(RefAt(scan_))) return true;
    }
    return false;
}

bool TPage::PriorInSet(std::int32_t& count, const TRecordsBitmap& bitmap) {
    while (scan_ > 1) {
        --scan_;
        --count;
        if (bitmap.IsMarked(RefAt(scan_))) return true;
    }
    return false;
}

bool TPage::NextInSetBefore(const IndexWalker& walker, std::int32_t& count,
                            const TRecordsBitmap& bitmap, const std::uint8_t* endKey) {
    const auto length = static_cast<std::size_t>(KeySize());
    while (scan_ < count_) {
        ++scan_;
        ++count;
        // The entry above the end key has already been stepped on and counted when this returns
        // false, so position and count still agree with each other.
        if (walker.CompareIndexKeys(KeyAt(scan_), endKey, length) > 0) return false;
        if (bitmap.IsMarked(RefAt(scan_))) return true;
    }
    return false;
}

bool TPage::PriorInSetAfter(const IndexWalker& walker, std::int32_t& count,
                            const TRecordsBitmap& bitmap, const std::uint8_t* startKey) {
    const auto length = static_cast<std::size_t>(KeySize());
    while (scan_ > 1) {
        --scan_;
        --count;
        if (walker.CompareIndexKeys(KeyAt(scan_), startKey, length) < 0) return false;
        if (bitmap.IsMarked(RefAt(scan_))) return true;
    }
    return false;
}

// Entries are in key order, so comparing the last one tells whether the whole page lies within the
// range, and then the loop needs no further comparisons. The scan position itself does not move.
// An empty page answers true, so the walk goes on to the next page.
bool TPage::MarkUpTo(const IndexWalker& walker, const std::uint8_t* endKey,
                     TRecordsBitmap& bitmap) {
    if (count_ == 0) return true;
    const auto length = static_cast<std::size_t>(KeySize());
    const bool pastEnd = walker.CompareIndexKeys(KeyAt(count_), endKey, length) > 0;
    for (int i = std::max(scan_, 1); i <= count_; ++i) {
        if (pastEnd && walker.CompareIndexKeys(KeyAt(i), endKey, length) > 0) break;
        bitmap.Mark(RefAt(i));
    }
    return !pastEnd;
}

// References 7, 8, 9, 12 from entry 1 with direction 1 give 3. The run never leaves this page, so
// a longer one has to be continued by the caller.
int TPage::CountContiguous(int count, int direction) const {
    RequireEntries();
    if (count <= 0 || !ValidPosition(edit_)) return 0;
    const int step = direction < 0 ? -1 : 1;
    int n = 1;
    for (int i = edit_; n < count; i += step, ++n) {
        const int following = i + step;
        if (!ValidPosition(following)) break;
        // Widening to 64 bits keeps the step from overflowing at the largest or smallest record
        // number.
        if (static_cast<std::int64_t>(RefAt(following)) !=
            static_cast<std::int64_t>(RefAt(i)) + step)
            break;
    }
    return n;
}

// The key must not point into this page's own key bytes, since growing or shifting the array would
// move them. The edit and scan positions keep their numbers and may name a different entry
// afterwards.
void TPage::InsertAt(int position, const std::uint8_t* key, std::int32_t ref, std::int32_t count) {
    position = std::clamp(position, 1, count_ + 1);
    const auto k = static_cast<std::size_t>(KeySize());
    if (info_.size() == info_.capacity()) {
        // Doubling, but the full room once the page is half full. A compressed
        // leaf has no fixed room and may hold hundreds of keys at their full
        // size: it grows by a quarter, so that little of its memory lies idle.
        const int capacity = Capacity();
        // With a capacity of 100, a full array of 20 entries grows to 40, and one of 50 grows
        // straight to 101. A compressed leaf with 40 entries grows to 40 + 10 + 8 = 58.
        Reserve(capacity > 0 && 2 * count_ >= capacity ? FullRoom(count_ + 1)
                : capacity > 0                         ? std::max(2 * count_, 8)
                                                       : count_ + count_ / 4 + 8);
    }
    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(Index(position) * k), key, key + k);
    info_.insert(info_.begin() + static_cast<std::ptrdiff_t>(Index(position)),
                 EntryInfo{ref, count, 0, 0});
    ++count_;
    // This compares with the previous insertion, so it must precede the update of lastAdded_.
    // Inserting at 5 and then 6 gives 1. Inserting at 5 twice gives -1, because the second entry
    // pushed the first to 6.
    addedOrder_ = lastAdded_ == 0              ? 0
                  : position == lastAdded_ + 1 ? 1
                  : position == lastAdded_     ? -1
                                               : 0;
    lastAdded_ = position;
    NoteEntriesFrom(position);
    MarkModified();
    // The new entry is passed as fresh because its bytes are not in used_ yet. The entry after it
    // now has a different key before it and is restated as well.
    Restate(position, position + 1, position);
}

void TPage::RemoveAt(int position) {
    if (!ValidPosition(position)) return;
    lastAdded_ = 0;
    // The size has to be taken off before the erase, while the entry's lead and trail can still be
    // read.
    if (IsCompressedLeaf()) used_ -= StoredLeafEntrySize(settings_, LeadTrailAt(position));
    const auto k = static_cast<std::size_t>(KeySize());
    const auto at = static_cast<std::ptrdiff_t>(Index(position) * k);
    keys_.erase(keys_.begin() + at, keys_.begin() + at + static_cast<std::ptrdiff_t>(k));
    info_.erase(info_.begin() + static_cast<std::ptrdiff_t>(Index(position)));
    --count_;
    NoteEntriesFrom(position);
    MarkModified();
    // The entry that slid into this position has a new predecessor. When the last entry was
    // removed, position exceeds count_ and nothing is restated.
    Restate(position, position, 0);
}

void TPage::AppendEntries(std::span<const NewEntry> entries) {
    if (entries.empty()) return;
    lastAdded_ = 0;
    const int first = count_ + 1;
    Reserve(FullRoom(count_ + static_cast<int>(entries.size())));
    const auto k = static_cast<std::size_t>(KeySize());
    for (const NewEntry& entry : entries) {
        keys_.insert(keys_.end(), entry.key, entry.key + k);
        info_.push_back(EntryInfo{entry.ref, entry.count, 0, 0});
    }
    NoteEntriesFrom(IsCompressedLeaf() ? 1 : first);
    count_ += static_cast<int>(entries.size());
    MarkModified();
    // Recompute runs up to count_, so the count must be raised first.
    Recompute();
}

// Both pages need the same key size, because this page's size is used to measure the source's
// bytes. The source keeps its entries, so a move also needs them taken out there.
void TPage::AppendFrom(const TPage& source, int first, int last) {
    if (first > last) return;
    lastAdded_ = 0;
    Reserve(FullRoom(count_ + last - first + 1));
    const auto k = static_cast<std::size_t>(KeySize());
    keys_.insert(keys_.end(), source.KeyAt(first), source.KeyAt(last) + k);
    // The range is half open: entries 2 to 4 are elements 1 up to but not including 4. The copied
    // lead and trail are those of the source page and are replaced by Recompute.
    info_.insert(info_.end(), source.info_.begin() + static_cast<std::ptrdiff_t>(Index(first)),
                 source.info_.begin() + static_cast<std::ptrdiff_t>(last));
    NoteEntriesFrom(IsCompressedLeaf() ? 1 : count_ + 1);
    count_ += last - first + 1;
    MarkModified();
    Recompute();
}

void TPage::PrependFrom(const TPage& source, int first, int last) {
    if (first > last) return;
    lastAdded_ = 0;
    Reserve(FullRoom(count_ + last - first + 1));
    const auto k = static_cast<std::size_t>(KeySize());
    keys_.insert(keys_.begin(), source.KeyAt(first), source.KeyAt(last) + k);
    info_.insert(info_.begin(), source.info_.begin() + static_cast<std::ptrdiff_t>(Index(first)),
                 source.info_.begin() + static_cast<std::ptrdiff_t>(last));
    // All the old entries move up, so the whole entry area counts as changed.
    NoteEntriesFrom(1);
    count_ += last - first + 1;
    MarkModified();
    Recompute();
}

int TPage::FullRoom(int entries) const {
    // A page holds at most one entry over its capacity before it splits.
    const int capacity = Capacity();
    return capacity > 0 ? std::max(entries, capacity + 1) : entries;
}

void TPage::Reserve(int entries) {
    const auto room = static_cast<std::size_t>(std::max(entries, 0));
    if (info_.capacity() >= room) return;
    keys_.reserve(room * static_cast<std::size_t>(KeySize()));
    info_.reserve(room);
}

void TPage::KeepRange(int first, int last) {
    lastAdded_ = 0;
    first = std::max(first, 1);
    last = std::min(last, count_);
    // Cutting only the tail leaves the kept entries in place, so the change starts after last.
    // Dropping entries in front moves the rest, and a compressed leaf may restate them.
    NoteEntriesFrom(first > 1 || IsCompressedLeaf() ? 1 : last + 1);
    const auto k = static_cast<std::size_t>(KeySize());
    if (first > last) {
        keys_.clear();
        info_.clear();
        count_ = 0;
    } else {
        // The tail goes first, while last still matches the element numbers. Keeping 3 to 5 of 8
        // drops elements 5 to 7, then 0 and 1, which leaves 3 entries.
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(Index(last + 1) * k), keys_.end());
        keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(Index(first) * k));
        info_.erase(info_.begin() + static_cast<std::ptrdiff_t>(last), info_.end());
        info_.erase(info_.begin(), info_.begin() + static_cast<std::ptrdiff_t>(Index(first)));
        count_ = last - first + 1;
    }
    MarkModified();
    Recompute();
}

// Works by difference: each entry's old size, taken from its stored lead and trail, leaves used_
// and the new size is added. That holds only if used_ already counts each entry in the range
// except fresh. Two entries are enough after an edit, as a lead and trail are chosen from the
// entry's key and the one before it.
void TPage::Restate(int first, int last, int fresh) {
    if (!IsCompressedLeaf()) {
        used_ = 0;
        return;
    }
    for (int i = std::max(first, 1); i <= std::min(last, count_); ++i) {
        EntryInfo& e = info_[Index(i)];
        if (i != fresh) used_ -= StoredLeafEntrySize(settings_, {e.lead, e.trail});
        const LeadTrail lt = ChooseLeadTrail(settings_, KeyAt(i), i > 1 ? KeyAt(i - 1) : nullptr);
        e.lead = static_cast<std::uint16_t>(lt.lead);
        e.trail = static_cast<std::uint16_t>(lt.trail);
        used_ += StoredLeafEntrySize(settings_, lt);
    }
}

void TPage::Recompute() {
    used_ = 0;
    if (!IsCompressedLeaf()) return;
    for (int i = 1; i <= count_; ++i) {
        const LeadTrail lt = ChooseLeadTrail(settings_, KeyAt(i), i > 1 ? KeyAt(i - 1) : nullptr);
        EntryInfo& e = info_[Index(i)];
        e.lead = static_cast<std::uint16_t>(lt.lead);
        e.trail = static_cast<std::uint16_t>(lt.trail);
        used_ += StoredLeafEntrySize(settings_, lt);
    }
}

void TPage::Decode(std::span<const std::uint8_t, kPageSize> stored, bool discardEntries) {
    const std::uint8_t* s = stored.data();
    const std::uint8_t type = s[kTypeOffset];
    if (type > kRootLeaf || !settings_.Valid()) Corrupt();
    keys_.clear();
    info_.clear();
    count_ = 0;
    lastAdded_ = 0;
    type_ = type;
    previous_ = ReadInt32(s + kPreviousOffset);
    next_ = ReadInt32(s + kNextOffset);
    used_ = 0;
    edit_ = 1;
    scan_ = 1;
    parent_ = 0;
    free_ = false;
    ClearChangeNotes();
    SetModifiedField(false);
    // A page taken from a free list is written whole: only its header is known.
    imageKnown_ = !discardEntries;
    // A page decoded without entries keeps count 0 and an unknown image, so its next Encode
    // reports a whole write.
    storedEnd_ = kHeaderSize;
    if (discardEntries) return;

    const int count = ReadUInt16(s + kCountOffset);
    const int used = ReadUInt16(s + kUsedOffset);
    const int k = KeySize();
    const auto kz = static_cast<std::size_t>(k);
    Reserve(FullRoom(count));
    keys_.resize(static_cast<std::size_t>(count) * kz);
    info_.resize(static_cast<std::size_t>(count));
    const std::uint8_t* p = s + kHeaderSize;
    const std::uint8_t* const end = s + kPageSize;
    if (!IsLeaf()) {
        // With 10-byte keys an entry takes 18 bytes: 226 entries fill 4068 of the 4083 bytes and
        // pass, while 227 would need 4086 and raise the error. The check comes before the loop, so
        // the reads stay within the page.
        if (count * (k + 8) > kEntryRoom) Corrupt();
        for (int i = 0; i < count; ++i, p += k + 8) {
            std::memcpy(keys_.data() + static_cast<std::size_t>(i) * kz, p, kz);
            info_[static_cast<std::size_t>(i)] = {ReadInt32(p + k), ReadInt32(p + k + 4), 0, 0};
        }
    } else if (settings_.compression == KeyCompression::None) {
        if (count * (k + 4) > kEntryRoom) Corrupt();
        for (int i = 0; i < count; ++i, p += k + 4) {
            std::memcpy(keys_.data() + static_cast<std::size_t>(i) * kz, p, kz);
            info_[static_cast<std::size_t>(i)] = {ReadInt32(p + k), 0, 0, 0};
        }
    } else {
        if (used > kEntryRoom) Corrupt();
        for (int i = 0; i < count; ++i) {
            // Room is checked in two steps: two bytes before the lead and trail are read, then the
            // entry's full size before its contents are loaded.
            if (end - p < 2) Corrupt();
            LeadTrail lt = ReadLeadTrail(settings_, p);
            // No key precedes the first entry, so under Full its lead is set to 0 whatever the
            // page holds, before the validity check sees it.
            if (i == 0 && settings_.compression == KeyCompression::Full) lt.lead = 0;
            if (!ValidLeadTrail(settings_, lt, i == 0)) Corrupt();
            const int size = StoredLeafEntrySize(settings_, lt);
            if (end - p < size) Corrupt();
            std::uint8_t* key = keys_.data() + static_cast<std::size_t>(i) * kz;
            // Entries must be loaded in order, because each is given the full key just rebuilt
            // before it.
            const std::int32_t record =
                LoadLeafEntry(settings_, p, lt, i == 0 ? nullptr : key - k, key);
            info_[static_cast<std::size_t>(i)] = {record, 0, static_cast<std::uint16_t>(lt.lead),
                                                  static_cast<std::uint16_t>(lt.trail)};
            p += size;
        }
        // The walk must end exactly where the header's used count says, otherwise count and bytes
        // disagree and the page is refused.
        if (p - (s + kHeaderSize) != used) Corrupt();
        used_ = used;
    }
    // Set last: an error raised while the entries are read leaves a count of 0. StoredEnd needs
    // the final count_ and used_, so it follows.
    count_ = count;
    storedEnd_ = StoredEnd();
}

// Repeats the entry sizes that Decode and Encode use, so a change of the stored layout has to be
// made in all three.
int TPage::StoredEnd() const {
    const int count = free_ ? 0 : count_;
    if (!IsLeaf()) return kHeaderSize + count * (KeySize() + 8);
    if (IsCompressedLeaf()) return kHeaderSize + (count > 0 ? used_ : 0);
    return kHeaderSize + count * (KeySize() + 4);
}

StoredPageChange TPage::Encode(std::span<std::uint8_t, kPageSize> stored) {
    std::uint8_t* s = stored.data();
    std::memset(s, 0, kHeaderSize);
    const int count = free_ ? 0 : count_;
    const bool compressed = IsCompressedLeaf();
    const int k = KeySize();
    if (count > 0) {
        const int size = !IsLeaf() ? count * (k + 8) : compressed ? used_ : count * (k + 4);
        // Checked before entries are written, so they cannot run past the buffer. The change notes
        // and the modified flag are still intact when this raises the error.
        if (size > kEntryRoom) Corrupt();
    }
    s[kTypeOffset] = type_;
    WriteUInt16(s + kCountOffset, static_cast<std::uint16_t>(count));
    WriteInt32(s + kPreviousOffset, previous_);
    WriteInt32(s + kNextOffset, next_);
    WriteUInt16(s + kUsedOffset, static_cast<std::uint16_t>(count > 0 && compressed ? used_ : 0));
    std::uint8_t* p = s + kHeaderSize;
    const auto kz = static_cast<std::size_t>(k);
    // Where the changed entries start and end, found on the way.
    const int firstChanged = changedFirst_;
    // With changes up to the end, afterChanged matches no entry and to stays -1, which is resolved
    // once the final size is known.
    const int afterChanged = changedLast_ == kToEnd ? kToEnd : changedLast_ + 1;
    int from = -1;
    int to = -1;
    const auto mark = [&](int i) {
        if (i == firstChanged) from = static_cast<int>(p - s);
        if (i == afterChanged) to = static_cast<int>(p - s);
    };
    // Keys lie one after another in entry order.
    const std::uint8_t* key = keys_.data();
    if (!IsLeaf()) {
        for (int i = 0; i < count; ++i, key += kz) {
            mark(i);
            const EntryInfo& e = info_[static_cast<std::size_t>(i)];
            std::memcpy(p, key, kz);
            WriteInt32(p + k, e.ref);
            WriteInt32(p + k + 4, e.count);
            p += k + 8;
        }
    } else if (!compressed) {
        for (int i = 0; i < count; ++i, key += kz) {
            mark(i);
            std::memcpy(p, key, kz);
            WriteInt32(p + k, info_[static_cast<std::size_t>(i)].ref);
            p += k + 4;
        }
    } else {
        for (int i = 0; i < count; ++i, key += kz) {
            mark(i);
            const EntryInfo& e = info_[static_cast<std::size_t>(i)];
            // Stored sizes come from the lead and trail kept in memory, so these must match the
            // current keys. Restate and Recompute see to that after each edit.
            const LeadTrail lt{e.lead, e.trail};
            StoreLeafEntry(settings_, key, e.ref, lt, p);
            p += StoredLeafEntrySize(settings_, lt);
        }
    }
    if (p > s + kPageSize) Corrupt();
    // Zeroing the rest keeps bytes of removed entries out of the stored page.
    std::memset(p, 0, static_cast<std::size_t>(s + kPageSize - p));
    const int end = static_cast<int>(p - s);

    StoredPageChange change;
    if (imageKnown_) {
        change.whole = false;
        change.header = headerChanged_;
        if (firstChanged != kToEnd) {
            // Removing the last of 5 entries of 8 bytes notes element 4, which the loop never
            // reaches, so from is the new end, 32 bytes after the header. The old image ended at
            // 40, so to becomes 40 and the zeros over the removed entry are reported too.
            change.from = from < 0 ? end : from;
            // Entries that moved or went reach to the end of the longer image.
            change.to = to < 0 || end != storedEnd_ ? std::max(end, storedEnd_) : to;
        }
    } else {
        // header and whole keep their default of true here, so the answer covers the complete
        // page.
        change.from = kHeaderSize;
        change.to = kPageSize;
    }
    // From here on the file is taken to hold these bytes. A caller whose write does not succeed
    // has to call ForgetStoredImage or SetModified(true), or the next answer is measured against
    // an image the file never got.
    imageKnown_ = true;
    storedEnd_ = end;
    ClearChangeNotes();
    SetModifiedField(false);
    return change;
}

}  // namespace lks::tablestore
