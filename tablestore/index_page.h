#pragma once

// One index page in memory: its header, its entries as fixed-size keys with a
// reference (child page offset or record number) and a key count, and two
// positions. It converts between the stored form and the in-memory form,
// searches inside the page with the walking cursor's key order, and offers the
// entry edits that insertion and deletion are made of.

#include "tablestore/index_page_format.h"
#include "tablestore/unit_cache.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace lks::tablestore {

class IndexWalker;
class TRecordsBitmap;

// An allocator whose elements a resize leaves uninitialised (default-initialised):
// a page's key bytes are written over whole when it is decoded.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The edit position serves insertion, deletion and the setters; the scan
// position serves navigation. Positions are 1-based; 0 is before the first entry.
enum class PagePosition { Edit, Scan };

// The bytes of a stored page that may differ from the file's image of it:
// the header when flagged, and the entry bytes from one offset to another
// (none when equal). With whole set the file's image is unknown and every
// byte counts as changed.
struct StoredPageChange {
    bool whole = true;
    bool header = true;
    int from = 0;
    int to = 0;
};

// A cached unit numbered by its offset.
class TPage : public CachedUnit {
  public:
    // tableName names the table in the errors the page raises; it must outlive
    // the page (nullptr: no name).
    explicit TPage(const std::string* tableName = nullptr) : tableName_(tableName) {}
    explicit TPage(const std::string& tableName) : tableName_(&tableName) {}
    TPage(const TPage&) = delete;
    TPage& operator=(const TPage&) = delete;

    // Takes an offset and its index's settings, and clears the page.
    void Configure(std::int32_t offset, const IndexPageSettings& settings);
    const IndexPageSettings& Settings() const { return settings_; }
    int Slot() const { return settings_.slot; }
    int KeySize() const { return settings_.keySize; }
    std::int32_t Offset() const { return static_cast<std::int32_t>(Number()); }
    // Filled in by the descent; 0 for the root or when unknown.
    std::int32_t ParentOffset() const { return parent_; }
    void SetParentOffset(std::int32_t offset) { parent_ = offset; }

    // No entries, positions 1, parent 0, type 0, used 0, links 0, not free,
    // not modified.
    void Clear();
    // Settings, header, positions, entries and the modified flag of another page.
    void Assign(const TPage& other);

    std::uint8_t Type() const { return type_; }
    bool IsLeaf() const { return index_page::IsLeafType(type_); }
    bool HasChildren() const { return !IsLeaf(); }
    bool IsRoot() const { return index_page::IsRootType(type_); }
    bool IsCompressedLeaf() const {
        return IsLeaf() && settings_.compression != KeyCompression::None;
    }
    std::int32_t PreviousPage() const { return previous_; }
    std::int32_t NextPage() const { return next_; }
    // Each marks the page modified when the value differs.
    void SetType(std::uint8_t type);
    void SetPrevious(std::int32_t offset);
    void SetNext(std::int32_t offset);

    int Count() const { return count_; }
    // Resizes the entries, zeroing those beyond n.
    void SetEntryCount(int n);
    // Bytes the entries of a compressed leaf take when stored; 0 otherwise.
    int UsedBytes() const { return used_; }
    // Entries before a split; 0 for a compressed leaf, which is bounded by bytes.
    int Capacity() const;
    // More entries than the capacity, or a compressed leaf above 4083 bytes.
    bool Overflows() const;

    // Marked modified from outside, the page is written whole next time.
    void SetModified(bool modified) {
        if (modified) ForgetStoredImage();
        SetModifiedField(modified);
    }
    // The file's image of the page is not the one last read or written.
    void ForgetStoredImage() { imageKnown_ = false; }
    // The page is on its index's free list.
    bool IsFree() const { return free_; }
    void SetFree(bool free);

    // Entry i (1-based).
    const std::uint8_t* KeyAt(int i) const;
    std::int32_t RefAt(int i) const { return info_[Entry(i)].ref; }
    // Keys below entry i: 1 on a leaf.
    std::int32_t CountAt(int i) const { return IsLeaf() ? 1 : info_[Entry(i)].count; }
    LeadTrail LeadTrailAt(int i) const;
    void SetCountAt(int i, std::int32_t count);

    int Position(PagePosition which) const { return which == PagePosition::Edit ? edit_ : scan_; }
    void SetPosition(PagePosition which, int position);
    void First(PagePosition which) { SetPosition(which, 1); }
    void Last(PagePosition which) { SetPosition(which, count_); }
    void Next(PagePosition which) { SetPosition(which, Position(which) + 1); }
    void Prior(PagePosition which) { SetPosition(which, Position(which) - 1); }
    void ScanToEdit() { edit_ = scan_; }

    // The reference at the edit or scan position; 0 on an empty page.
    std::int32_t GetRef() const { return RefAtPosition(edit_); }
    std::int32_t GetScanRef() const { return RefAtPosition(scan_); }
    void SetRef(std::int32_t ref);
    // The key count at the edit or scan position: 1 on a leaf, 0 on an empty
    // page with children.
    std::int32_t GetEntryCount() const { return CountAtPosition(edit_); }
    std::int32_t GetScanEntryCount() const { return CountAtPosition(scan_); }
    // Pages with children only.
    void SetEntryKeyCount(std::int32_t count);
    // Copies a whole key into the entry at the edit position.
    void SetKeyAtPosition(const std::uint8_t* key);
    // The key at the edit or scan position; nullptr when there is none.
    const std::uint8_t* KeyAtPosition(PagePosition which) const;

    // Keys in the page's subtree: its entry count on a leaf, else the sum of
    // its entries' counts.
    std::int32_t SubtreeCount() const;
    // Keys before the position: position - 1 on a leaf, else the counts of
    // the entries before it.
    std::int32_t KeysBefore(PagePosition which) const;

    // Searches by binary search over the key size; an empty page raises err::IndexBuffersCorrupt.
    // FindEntry: an equal entry, else the last entry below the key (at least
    // 1), at the edit position; true when an equal entry was found on a leaf.
    bool FindEntry(const IndexWalker& walker, const std::uint8_t* key);
    // An equal entry, else the last entry below the key, 0 when every entry
    // is above it; the answer is the edit position.
    int FindInsertPosition(const IndexWalker& walker, const std::uint8_t* key);
    // The same, found telling whether the entry is an equal one.
    int FindInsertPosition(const IndexWalker& walker, const std::uint8_t* key, bool& found);
    void FindDeletePosition(const IndexWalker& walker, const std::uint8_t* key);
    // At the scan position: an equal entry (true); otherwise on a leaf with
    // after the first entry above the key (at most the last entry), else the
    // last entry below it (at least 1). Adds the keys before the position.
    bool SeekKey(const IndexWalker& walker, const std::uint8_t* key, bool after,
                 std::int32_t& count);
    void SeekLowerBound(const IndexWalker& walker, const std::uint8_t* key, std::int32_t& count);
    // An equal entry or the last entry below the key, at least 1.
    void SeekLastNotAbove(const IndexWalker& walker, const std::uint8_t* key, std::int32_t& count);
    // Walks from the first entry while entries are not above the end key: an
    // equal entry stops it (true on a leaf); an entry above the key stops it
    // (on a leaf with exact: false at once); the last entry stops it (false).
    // Passed entries add their counts; a stop after stepping on an entry above
    // the key or the end key steps back one entry.
    bool SeekKeyInRange(const IndexWalker& walker, const std::uint8_t* key, bool exact,
                        std::int32_t& count, const std::uint8_t* endKey);
    // Scan position 1 and count 1.
    void SeekFirst(std::int32_t& count);
    // Scan position on the last entry; adds the keys before it.
    void SeekLast(std::int32_t& count);

    // Record-set walks over a leaf from the scan position: each steps one entry
    // (count + 1 forward, - 1 backward) and tests it; true on an entry whose
    // record is in the bitmap; false when the page ends (or, for the bounded
    // forms, on an entry above the end key or below the start key).
    bool NextInSet(std::int32_t& count, const TRecordsBitmap& bitmap);
    bool PriorInSet(std::int32_t& count, const TRecordsBitmap& bitmap);
    bool NextInSetBefore(const IndexWalker& walker, std::int32_t& count,
                         const TRecordsBitmap& bitmap, const std::uint8_t* endKey);
    bool PriorInSetAfter(const IndexWalker& walker, std::int32_t& count,
                         const TRecordsBitmap& bitmap, const std::uint8_t* startKey);
    // Marks the records from the scan position on, up to the last entry not
    // above the end key (false) or to the page's end (true: the next page follows).
    bool MarkUpTo(const IndexWalker& walker, const std::uint8_t* endKey, TRecordsBitmap& bitmap);
    // From the edit position, how many entries (at most count) hold record
    // numbers following each other by +1 (direction 1) or -1 (direction -1).
    int CountContiguous(int count, int direction) const;

    // Entry edits; each keeps the stored sizes current.
    // Inserts an entry so that it becomes entry position (1..count + 1).
    void InsertAt(int position, const std::uint8_t* key, std::int32_t ref, std::int32_t count);
    void RemoveAt(int position);
    // An entry to append: its key, its reference and the keys below it.
    struct NewEntry {
        const std::uint8_t* key;
        std::int32_t ref;
        std::int32_t count;
    };
    // Appends the entries after the last one, in their order.
    void AppendEntries(std::span<const NewEntry> entries);
    // Appends entries first..last of another page (or prepends them).
    void AppendFrom(const TPage& source, int first, int last);
    void PrependFrom(const TPage& source, int first, int last);
    // Keeps entries first..last only.
    void KeepRange(int first, int last);
    // Where InsertAt last put an entry (0: unknown, or other edits moved the
    // entries since), and whether that entry went right after the one added
    // before it (1) or right before it (-1), as keys arriving in ascending or
    // descending order do; 0 otherwise.
    int LastAdded() const { return lastAdded_; }
    int AddedOrder() const { return addedOrder_; }
    // A split moved the entry last added to that position of this page.
    void SetLastAdded(int position) { lastAdded_ = position; }

    // Reads the stored page (already unscrambled); with discardEntries the
    // header's links and type are kept and the entries dropped. Raises err::IndexBuffersCorrupt for
    // a page that does not fit the index's layout.
    void Decode(std::span<const std::uint8_t, index_page::kPageSize> stored, bool discardEntries);
    // Writes the stored page and clears the modified flag; a free page is
    // written without entries. Answers which bytes differ from the image
    // last read or written, which the file is then taken to hold. Raises
    // err::IndexBuffersCorrupt when the entries do not fit.
    StoredPageChange Encode(std::span<std::uint8_t, index_page::kPageSize> stored);

    // Raises err::IndexBuffersCorrupt naming the page's table.
    [[noreturn]] void Corrupt() const;

    // For the pool: cleared, no pins, not detached.
    void ResetForReuse();
    // Entry room past kKeptRoomBytes, more than any page of whole keys
    // takes, goes back to the heap: a compressed leaf of padded keys holds
    // hundreds of entries at their full key size, and its room should not
    // stay with a page that waits in the pool or takes another index's keys.
    void ReleaseLargeRoom();
    static constexpr std::size_t kKeptRoomBytes = std::size_t{16} << 10;

    // When the page was last used, by its index file's count of uses.
    std::uint64_t LastUse() const { return lastUse_; }
    // The memory the page holds: itself and the room of its entries.
    std::size_t MemoryBytes() const {
        return sizeof(TPage) + keys_.capacity() + info_.capacity() * sizeof(EntryInfo);
    }

  private:
    friend class TIndexFile;
    friend class IndexPageBudget;

    struct EntryInfo {
        std::int32_t ref = 0;
        std::int32_t count = 0;
        std::uint16_t lead = 0;
        std::uint16_t trail = 0;
    };

    std::size_t Index(int i) const { return static_cast<std::size_t>(i - 1); }
    // The index of an existing entry.
    std::size_t Entry(int i) const {
        assert(ValidPosition(i));
        return Index(i);
    }
    std::uint8_t* MutableKey(int i);
    std::int32_t RefAtPosition(int position) const;
    std::int32_t CountAtPosition(int position) const;
    bool ValidPosition(int position) const { return position >= 1 && position <= count_; }
    // Last entry below the key (0 when none); found is set on an equal entry,
    // which the answer then names.
    int BinarySearch(const IndexWalker& walker, const std::uint8_t* key, bool& found) const;
    template <typename Compare>
    int BinarySearch(const std::uint8_t* key, bool& found, Compare compare) const;
    void RequireEntries() const;
    // Room for at least this many entries.
    void Reserve(int entries);
    // At least entries, and for a page with a capacity as many as it holds
    // before it splits, so that its edits move entries in place.
    int FullRoom(int entries) const;
    // Lead, trail and used bytes after a change of the entries: all of them,
    // or entries first..last only (fresh: a new entry not yet counted).
    void Recompute();
    void Restate(int first, int last, int fresh);
    // Entry i (1-based) changed in place, its size and place kept.
    // Every change of the entries notes itself here, and forgets their sum.
    void NoteEntryChanged(int i) {
        changedFirst_ = std::min(changedFirst_, i - 1);
        changedLast_ = std::max(changedLast_, i - 1);
        countSum_ = kSumUnknown;
    }
    // Entries from i (1-based) on may have changed, moved or gone, and the
    // header with them.
    void NoteEntriesFrom(int i) {
        changedFirst_ = std::min(changedFirst_, std::max(i, 1) - 1);
        changedLast_ = kToEnd;
        headerChanged_ = true;
        countSum_ = kSumUnknown;
    }
    void ClearChangeNotes() {
        changedFirst_ = kToEnd;
        changedLast_ = -1;
        headerChanged_ = false;
        countSum_ = kSumUnknown;
    }
    // The entries' key counts added up.
    std::int64_t SumOfCounts() const;
    // Bytes of the stored page up to the end of its entries.
    int StoredEnd() const;

    const std::string* tableName_;
    IndexPageSettings settings_;
    std::int32_t parent_ = 0;
    std::uint8_t type_ = 0;
    std::int32_t previous_ = 0;
    std::int32_t next_ = 0;
    int count_ = 0;
    int used_ = 0;
    int edit_ = 1;
    int scan_ = 1;
    bool free_ = false;
    int lastAdded_ = 0;
    int addedOrder_ = 0;
    // count_ keys of KeySize() bytes
    std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> keys_;
    std::vector<EntryInfo> info_;
    // SumOfCounts, kept from its last use until the entries change: a range
    // over a whole index asks its root page for it at every open.
    static constexpr std::int64_t kSumUnknown = -1;
    mutable std::int64_t countSum_ = kSumUnknown;

    // The page left its cache while pinned.
    bool detached_ = false;
    // Its index file's budget: when it was last used, and its memory as
    // the budget last took it.
    std::uint64_t lastUse_ = 0;
    std::size_t heldBytes_ = 0;

    // What changed since the stored page was last read or written: entries
    // changedFirst_ to changedLast_ (0-based; kToEnd: all after the first)
    // and the header. imageKnown_: the file holds that stored page, whose
    // entries end at storedEnd_.
    static constexpr int kToEnd = 1 << 30;
    bool imageKnown_ = false;
    bool headerChanged_ = false;
    int storedEnd_ = 0;
    int changedFirst_ = kToEnd;
    int changedLast_ = -1;
};

}  // namespace lks::tablestore
