/*
 * Keeps each cached page in two structures at once: a vector sorted by offset, which owns the
 * pages, and a chain of raw older_ and newer_ pointers through them. Insert enters a page in both
 * and Remove takes it out of both; Take, TakeOldestIdle and Trim go through Remove, so ownership
 * passes to the caller. Find only reorders the chain. Capacity is not enforced here: Insert adds a
 * page even when Full() holds.
 */
#include "tablestore/index_page_cache.h"

#include <algorithm>

namespace lks::tablestore {
namespace {

auto LowerBound(std::vector<std::unique_ptr<TPage>>& pages, std::int32_t offset) {
    return std::lower_bound(
        pages.begin(), pages.end(), offset,
        [](const std::unique_ptr<TPage>& page, std::int32_t o) { return page->Offset() < o; });
}

}  // namespace

void IndexPageCache::LinkNewest(TPage* page) {
    page->older_ = newest_;
    page->newer_ = nullptr;
    if (newest_ != nullptr) newest_->newer_ = page;
    newest_ = page;
    if (oldest_ == nullptr) oldest_ = page;
}

// The page must be in the chain: a null link is read as being at that end, so unlinking a page
// that was never linked would empty newest_ and oldest_.
void IndexPageCache::Unlink(TPage* page) {
    if (page->newer_ != nullptr)
        page->newer_->older_ = page->older_;
    else
        newest_ = page->older_;
    if (page->older_ != nullptr)
        page->older_->newer_ = page->newer_;
    else
        oldest_ = page->newer_;
    page->older_ = nullptr;
    page->newer_ = nullptr;
}

TPage* IndexPageCache::Find(std::int32_t offset) {
    TPage* found = nullptr;
    if (newest_ != nullptr && newest_->Offset() == offset) return newest_;
    if (newest_ != nullptr && newest_->older_ != nullptr && newest_->older_->Offset() == offset) {
        found = newest_->older_;
    } else {
        auto it = LowerBound(pages_, offset);
        if (it == pages_.end() || (*it)->Offset() != offset) return nullptr;
        found = it->get();
    }
    Unlink(found);
    LinkNewest(found);
    return found;
}

TPage* IndexPageCache::Insert(std::unique_ptr<TPage> page) {
    TPage* raw = page.get();
    pages_.insert(LowerBound(pages_, raw->Offset()), std::move(page));
    LinkNewest(raw);
    return raw;
}

std::unique_ptr<TPage> IndexPageCache::Remove(std::size_t index) {
    std::unique_ptr<TPage> page = std::move(pages_[index]);
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    Unlink(page.get());
    return page;
}

std::unique_ptr<TPage> IndexPageCache::Take(TPage* page) {
    // Binary search finds the first page of that offset; the walk then compares pointers, so
    // another page with the same offset is not taken instead.
    auto it = LowerBound(pages_, page->Offset());
    while (it != pages_.end() && it->get() != page) ++it;
    if (it == pages_.end()) return nullptr;
    return Remove(static_cast<std::size_t>(it - pages_.begin()));
}

std::unique_ptr<TPage> IndexPageCache::TakeOldestIdle() {
    for (TPage* page = oldest_; page != nullptr; page = page->newer_) {
        if (!page->Modified() && page->Pins() == 0) return Take(page);
    }
    return nullptr;
}

std::vector<std::unique_ptr<TPage>> IndexPageCache::TakeAll() {
    std::vector<std::unique_ptr<TPage>> taken = std::move(pages_);
    pages_.clear();
    for (auto& page : taken) {
        page->older_ = nullptr;
        page->newer_ = nullptr;
    }
    newest_ = nullptr;
    oldest_ = nullptr;
    return taken;
}

std::vector<std::unique_ptr<TPage>> IndexPageCache::Trim() {
    std::vector<std::unique_ptr<TPage>> taken;
    // Going down from the end keeps the lower indexes valid after each Remove. With 18 pages and
    // the last one pinned, indexes 16, 15 and 14 go and 15 pages stay.
    for (std::size_t i = pages_.size(); i > 0 && pages_.size() > kInitialCapacity; --i) {
        const TPage& page = *pages_[i - 1];
        if (page.Modified() || page.Pins() > 0) continue;
        taken.push_back(Remove(i - 1));
    }
    capacity_ = kInitialCapacity;
    return taken;
}

void IndexPageCache::Renumber(int slot) {
    for (auto& page : pages_) page->settings_.slot = slot;
}

}  // namespace lks::tablestore
