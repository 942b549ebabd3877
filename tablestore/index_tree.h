#pragma once

// The B+-tree of one index as a cursor changes it. Leaves hold the keys in
// order with their record numbers; a page with children holds, per child, the
// child's first key, its offset and the number of keys below it. Pages of one
// level are chained both ways. Insertion splits full pages and grows a new
// root; deletion merges or rebalances pages that fall below half their
// capacity (compressed leaves only go when empty) and shrinks the root. Every
// page but the root stays at least half full (compressed leaves not empty):
// keys arriving in order fill the page behind them before a split.
//
// The changes run under the table's write lock (or on an exclusive table),
// where the walker never finds the table changed; a page that cannot be had
// is err::IndexBuffersCorrupt.

#include "tablestore/index_file.h"
#include "tablestore/index_walker.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lks::tablestore {

class IndexTree {
  public:
    // Deeper descents mean a damaged tree (a page leading back up).
    static constexpr int kMaxDepth = 32;

    IndexTree(TIndexFile& file, IndexWalker& walker) : file_(file), walker_(walker) {}
    IndexTree(const IndexTree&) = delete;
    IndexTree& operator=(const IndexTree&) = delete;

    // Adds a key that points at a record, raising the key counts on its path.
    void InsertKey(const std::uint8_t* key, std::int32_t record);
    // The same for a unique index, in one descent: false, with nothing
    // changed, when a leaf already holds a key equal to the given one.
    bool InsertUniqueKey(const std::uint8_t* key, std::int32_t record);
    // Removes a key equal to the given one over the key size; false, with
    // nothing changed, when the index does not hold it.
    bool DeleteKey(const std::uint8_t* key);
    // DeleteKey for a run of removals in ascending key order through this
    // tree: a key the leaf of the removal before it holds is removed there,
    // without a descent from the root. Nothing else may change the index
    // between the removals of the run.
    bool DeleteNextKey(const std::uint8_t* key);
    // Whether a leaf holds a key equal to the given one; record gets its
    // record number.
    bool FindKey(const std::uint8_t* key, std::int32_t* record = nullptr);
    // Frees every page of the index, children before their parents, onto the
    // index's free list; the index is then empty.
    void FreeAllPages();
    // Fills an empty index whose leaves are not compressed with keys in
    // ascending order (key size apart) pointing at the records, level by
    // level from the leaves up, each page filled as far as an even share of
    // its level allows: no descent and no split per key.
    void BuildFromSorted(std::span<const std::uint8_t> keys, std::span<const std::int32_t> records);

    // The page steps, for a cursor that descended itself: every page of the
    // path pinned, with its parent offset and its edit position on the entry
    // followed (the leaf's on the entry after which the key belongs, or on the
    // entry to remove), and the counts on the path already raised or lowered.
    void InsertEntry(TPage& page, const std::uint8_t* key, std::int32_t keyCount, std::int32_t ref);
    void DeleteEntry(TPage& page);
    // A new first key of a page travels up while it is the first of its parent.
    void PropagateFirstKey(TPage& page, const std::uint8_t* key);

  private:
    // The pages above the one a descent reached, pinned until the change is
    // done; only the levels the descent passed are given back.
    class PagePath {
      public:
        explicit PagePath(TIndexFile& file) : file_(file) {}
        ~PagePath() { Clear(); }
        PagePath(const PagePath&) = delete;
        PagePath& operator=(const PagePath&) = delete;
        int Depth() const { return static_cast<int>(depth_); }
        void Push(PinnedPage page) { pages_[depth_++] = page.Detach(); }
        std::span<TPage* const> Pages() const { return {pages_.data(), depth_}; }
        void Clear() {
            for (; depth_ > 0; --depth_) file_.ReleasePage(pages_[depth_ - 1]);
        }

      private:
        TIndexFile& file_;
        std::array<TPage*, kMaxDepth> pages_{};
        std::size_t depth_ = 0;
    };

    // The descent to the leaf that holds a key equal to the given one, the
    // pages passed in path; an empty page when no leaf does.
    PinnedPage DescendToKey(const std::uint8_t* key, PagePath& path);
    // Removes the entry at the leaf's edit position, lowering the counts on
    // the path above it; false when that changed the tree's shape (pages
    // merged, rebalanced or freed).
    bool RemoveFromLeaf(TPage& leaf, const PagePath& path);
    PinnedPage Fetch(std::int32_t offset);
    // Descents: the root must be a root page, a child must not be one; each
    // gets its parent's offset.
    PinnedPage FetchRoot(std::int32_t offset);
    PinnedPage FetchChild(const TPage& parent, std::int32_t offset);
    PinnedPage Allocate();
    // The parent of a page, checked to have its edit position on the page.
    PinnedPage FetchParent(const TPage& page);
    void Split(TPage& page, TPage& newPage);
    // An overflowing page of keys arriving in order hands entries to the
    // sibling they came from, under the same parent, while it has room;
    // false when it has none (the page is then split).
    bool ShiftToNeighbour(TPage& page);
    // The fill every page but the root keeps: half its capacity (a
    // compressed leaf, bounded by bytes, one entry).
    static int LeastFill(const TPage& page);
    static bool FillKept(const TPage& page);
    void RebalanceWithLeft(TPage& page, TPage& parent, int position);
    void RebalanceWithRight(TPage& page, TPage& parent, int position);
    void FreeSubtree(std::int32_t offset, int depth);
    int Slot() const { return walker_.IndexSlot(); }

    TIndexFile& file_;
    IndexWalker& walker_;
    // Where the last DeleteNextKey left off; empty after a change of shape.
    PinnedPage fingerLeaf_;
    PagePath fingerPath_{file_};
};

}  // namespace lks::tablestore
