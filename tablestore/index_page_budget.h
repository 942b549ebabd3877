#pragma once

// How much the indexes of one index file keep cached together, and which
// page gives way once they hold that much: the idle page of any index used
// longest ago. One budget for the table rather than one per index, so that a
// table with many indexes takes no more memory than one with few, and the
// index whose keys arrive in random order gets the pages that those filled in
// order leave behind.
//
// The budget counts pages and the memory they hold: a page in memory keeps
// every key at its index's full key size, so a page of a wide compressed
// index takes many times the 4096 bytes it is stored in. A page's memory is
// taken again whenever it is used, so that one that grew while its changes
// were made counts as it is now.

#include "tablestore/index_page.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lks::tablestore {

class IndexPageBudget {
  public:
    IndexPageBudget(int pages, std::size_t bytes) { Set(pages, bytes); }

    // The pages and bytes all caches hold before one gives way.
    int Pages() const { return pages_; }
    std::size_t Bytes() const { return bytes_; }
    void Set(int pages, std::size_t bytes) {
        basePages_ = pages_ = std::max(pages, 1);
        baseBytes_ = bytes_ = std::max<std::size_t>(bytes, 1);
    }
    // Whether that many cached pages, with the memory the budget knows of,
    // fill it.
    bool Full(int cached) const { return cached >= pages_ || held_ >= bytes_; }
    // Every cached page is pinned or holds changes not to be written yet:
    // the budget grows by half, at least by the step, so that growth stays rare.
    void Grow(int step) {
        pages_ += std::max(step, pages_ / 2);
        bytes_ = std::min(std::max(bytes_ + bytes_ / 2, held_ + held_ / 2), kMostBytes);
    }
    void Reset() {
        pages_ = basePages_;
        bytes_ = baseBytes_;
    }

    // The memory of the cached pages, as last taken.
    std::size_t Held() const { return held_; }

    // The page joined a cache, or was used: it is the newest used, and its
    // memory is taken again.
    void Use(TPage& page) {
        page.lastUse_ = ++clock_;
        const std::size_t bytes = page.MemoryBytes();
        held_ += bytes - page.heldBytes_;
        page.heldBytes_ = bytes;
    }
    // The page left its cache.
    void Left(TPage& page) {
        held_ -= page.heldBytes_;
        page.heldBytes_ = 0;
    }

    // Of the caches, the index of the one whose oldest idle page was used
    // longest ago; -1 when no cache holds an idle page. skip names a cache
    // not to look at (-1: none).
    template <typename Cache>
    static int OldestIdleCache(std::span<Cache> caches, int skip = -1) {
        int oldest = -1;
        std::uint64_t oldestUse = 0;
        for (std::size_t i = 0; i < caches.size(); ++i) {
            if (static_cast<int>(i) == skip || caches[i].Size() == 0) continue;
            const TPage* page = caches[i].OldestIdle();
            if (page == nullptr) continue;
            if (oldest < 0 || page->lastUse_ < oldestUse) {
                oldest = static_cast<int>(i);
                oldestUse = page->lastUse_;
            }
        }
        return oldest;
    }

  private:
    static constexpr std::size_t kMostBytes = std::size_t{1} << 60;
    int basePages_ = 1;
    int pages_ = 1;
    std::size_t baseBytes_ = 1;
    std::size_t bytes_ = 1;
    std::size_t held_ = 0;
    std::uint64_t clock_ = 0;
};

}  // namespace lks::tablestore
