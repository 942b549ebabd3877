#pragma once

// Read-only walks over the B+-tree of one index, for a cursor: descents to a
// key or to a sequence number (the 1-based place of an entry among all keys
// of the index, found from the subtree counts), and steps along the leaves.
// It keeps the page it last read pinned; a leaf found through the cursor's
// hint is used unpinned and checked again on every call, so no reference to
// a page is kept across anything that may evict one. A page that had to be
// read while the walker found the table changed by another user ends the walk with
// IndexNavigator::TableChanged; the caller repositions and walks again.

#include "tablestore/index_file.h"
#include "tablestore/index_walker.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

namespace lks::tablestore {

// One entry of an index: a leaf page, the entry's place in it (1-based) and
// its sequence number. A leaf of 0 stands on no entry.
struct IndexEntry {
    std::int32_t leaf = 0;
    int entry = 0;
    std::int32_t sequence = 0;
    bool Valid() const { return leaf != 0; }
};

// The leaf a navigator last read, kept unpinned between operations. While the
// cache it came from has taken in or let go no page since, it is the page that
// cache holds at its offset, and a navigator uses it without a search or a pin.
struct LeafHint {
    const TIndexFile* file = nullptr;
    int slot = -1;
    const IndexPageCache* cache = nullptr;
    std::uint64_t version = 0;
    std::int32_t offset = 0;
    TPage* page = nullptr;
};

class IndexNavigator {
  public:
    struct TableChanged {};

    // The hint (optional) is consulted and kept up to date; it must outlive
    // the navigator.
    IndexNavigator(TIndexFile& file, IndexWalker& walker, int keySize, LeafHint* hint = nullptr);

    // Keys in the index.
    std::int32_t Count();
    IndexEntry First();
    IndexEntry Last();
    // The first entry at or above the key; invalid when every key lies below.
    IndexEntry LowerBound(const std::uint8_t* key);
    // The last entry at or below the key; invalid when every key lies above.
    IndexEntry LastNotAbove(const std::uint8_t* key);
    // The entry of a sequence number from 1 to Count().
    IndexEntry AtSequence(std::int32_t sequence);
    // One entry on; false (entry unchanged) at the end of the index.
    bool Next(IndexEntry& entry) {
        assert(PointsIntoChain(entry));
        const TPage& page = Page(entry.leaf);
        if (entry.entry < page.Count()) {
            ++entry.entry;
            ++entry.sequence;
            return true;
        }
        return NextLeaf(page, entry);
    }
    bool Prior(IndexEntry& entry);

    // The entry's key (valid until the next call) and record number.
    const std::uint8_t* Key(const IndexEntry& entry);
    std::int32_t Record(const IndexEntry& entry) {
        assert(PointsIntoChain(entry));
        const TPage& page = Page(entry.leaf);
        if (entry.entry < 1 || entry.entry > page.Count()) file_.PagesCorrupt();
        return page.RefAt(entry.entry);
    }
    // The record number of the entry that many places after (before, when
    // negative) the entry, on its leaf or the neighbour leaf when that is
    // cached; 0 when it lies further or is not at hand. For hints only: a
    // cached neighbour may be out of date.
    std::int32_t RecordNear(const IndexEntry& entry, int places) {
        assert(PointsIntoChain(entry));
        const TPage& page = Page(entry.leaf);
        const int at = entry.entry + places;
        if (at >= 1 && at <= page.Count()) return page.RefAt(at);
        return RecordOnNeighbour(page, at);
    }
    // Calls take(record) with the record number of each entry after the
    // entry (before it when backward), up to limit entries and none whose
    // sequence lies beyond bound (below it when backward). A leaf's entries
    // are taken together, with one look for the page.
    template <typename Take>
    void EachRecordAhead(IndexEntry entry, bool forward, int limit, std::int32_t bound,
                         Take&& take) {
        assert(PointsIntoChain(entry));
        while (limit > 0 && (forward ? Next(entry) : Prior(entry))) {
            const TPage& page = Page(entry.leaf);
            if (entry.entry < 1 || entry.entry > page.Count()) file_.PagesCorrupt();
            const std::int64_t inBound = forward ? std::int64_t{bound} - entry.sequence + 1
                                                 : std::int64_t{entry.sequence} - bound + 1;
            const int onLeaf = forward ? page.Count() - entry.entry + 1 : entry.entry;
            const int n = static_cast<int>(std::min<std::int64_t>({limit, onLeaf, inBound}));
            if (n <= 0) return;
            const int step = forward ? 1 : -1;
            for (int k = 0, at = entry.entry; k < n; ++k, at += step) take(page.RefAt(at));
            entry.entry += step * (n - 1);
            entry.sequence += step * (n - 1);
            limit -= n;
        }
    }
    // -1, 0 or 1 as the entry's key lies below, on or above the key.
    int CompareEntry(const IndexEntry& entry, const std::uint8_t* key);
    // Records contiguous from the entry on, as the page counts them.
    int CountContiguous(const IndexEntry& entry, int count, int direction);

    int KeySize() const { return keySize_; }

  private:
    // Deeper trees mean a page leading back up.
    static constexpr int kMaxDepth = 32;
    // Checkers that exist to be asserted. The entry stands on a place of a
    // leaf (its page may still prove it damaged).
    static bool PointsIntoChain(const IndexEntry& entry) {
        return entry.leaf > 0 && entry.entry >= 1 && entry.sequence >= entry.entry;
    }
    // The pinned page is the one at the offset kept beside it.
    bool PinMatches() const { return !pinned_ || pinned_->Offset() == pinnedOffset_; }
    TPage& Page(std::int32_t offset, bool readAhead = false) {
        assert(PinMatches());
        if (pinned_ && pinnedOffset_ == offset) return *pinned_;
        TPage* page = Hinted(offset);
        return page != nullptr ? *page : Load(offset, readAhead);
    }
    // The hinted page when it is still the cached page at that offset.
    TPage* Hinted(std::int32_t offset) const {
        if (hint_ == nullptr || hint_->page == nullptr || hint_->offset != offset) return nullptr;
        if (hint_->file != &file_ || hint_->version != hint_->cache->Version()) return nullptr;
        if (hint_->slot != walker_.IndexSlot()) return nullptr;
        assert(HintStillValid());
        return hint_->page;
    }
    // While its cache's version stands, the hinted page is still the one
    // that cache holds at the hinted offset.
    bool HintStillValid() const {
        return hint_->page->Offset() == hint_->offset &&
               hint_->cache->Peek(static_cast<std::uint32_t>(hint_->offset)) == hint_->page;
    }
    // The first entry of the next leaf; false at the end of the index.
    bool NextLeaf(const TPage& page, IndexEntry& entry);
    // RecordNear past the page, at entry at of its places.
    std::int32_t RecordOnNeighbour(const TPage& page, int at);
    // Finds the page in the cache or reads it, pinned, and hints it.
    TPage& Load(std::int32_t offset, bool readAhead);
    TPage* Root();
    // The last entry of the page whose key is at or below the key; 0 when
    // every entry lies above.
    int LastEntryNotAbove(const TPage& page, const std::uint8_t* key) const;
    // Descends to the leaf whose range holds the key; keysBefore counts the
    // keys of the leaves before it.
    TPage& DescendTo(const std::uint8_t* key, std::int32_t& keysBefore);

    TIndexFile& file_;
    IndexWalker& walker_;
    int keySize_;
    LeafHint* hint_;
    PinnedPage pinned_;
    std::int32_t pinnedOffset_ = 0;
};

}  // namespace lks::tablestore
