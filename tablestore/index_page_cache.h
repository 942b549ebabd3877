#pragma once

// The cached pages of one index: a list sorted by page offset for binary
// search, and a recency chain from the newest to the oldest page. Modified and
// pinned pages are never taken for reuse.

#include "tablestore/index_page.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lks::tablestore {

class IndexPageCache {
  public:
    static constexpr int kInitialCapacity = 15;
    static constexpr int kGrowth = 64;

    IndexPageCache() = default;
    IndexPageCache(IndexPageCache&&) = default;
    IndexPageCache& operator=(IndexPageCache&&) = default;

    int Size() const { return static_cast<int>(pages_.size()); }
    int Capacity() const { return capacity_; }
    bool Full() const { return Size() >= capacity_; }
    void Grow() { capacity_ += kGrowth; }

    // The cached page of that offset, moved to the newest end; the two newest
    // pages are looked at before the sorted list.
    TPage* Find(std::int32_t offset);
    // Adds a page at its place in the sorted list and at the newest end.
    TPage* Insert(std::unique_ptr<TPage> page);
    // Takes the oldest page that is neither modified nor pinned out of the
    // cache; empty when there is none.
    std::unique_ptr<TPage> TakeOldestIdle();
    // Takes one cached page out of the cache.
    std::unique_ptr<TPage> Take(TPage* page);
    // Takes every page out of the cache.
    std::vector<std::unique_ptr<TPage>> TakeAll();
    // Takes out the unmodified, unpinned pages beyond the first kInitialCapacity
    // (highest offsets first) and resets the capacity.
    std::vector<std::unique_ptr<TPage>> Trim();
    // The pages in offset order.
    const std::vector<std::unique_ptr<TPage>>& Pages() const { return pages_; }
    // Tells every cached page the slot its index now has.
    void Renumber(int slot);

  private:
    void LinkNewest(TPage* page);
    void Unlink(TPage* page);
    std::unique_ptr<TPage> Remove(std::size_t index);

    std::vector<std::unique_ptr<TPage>> pages_;
    TPage* newest_ = nullptr;
    TPage* oldest_ = nullptr;
    int capacity_ = kInitialCapacity;
};

}  // namespace lks::tablestore
