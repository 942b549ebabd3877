/*
 * Lends page-sized places out of slabs to images and takes them back when an image is taken or
 * forgotten. images_ maps a page offset to its place, free_ lists the unused places, and slabs_
 * owns the memory both point into. When the last image is released, the slabs go with it.
 */
#include "tablestore/index_page_images.h"

#include "tablestore/index_page_format.h"

#include <algorithm>

namespace lks::tablestore {

using index_page::kPageSize;

void IndexPageImages::Keep(std::int32_t offset, std::span<const std::uint8_t> image) {
    if (image.size() != static_cast<std::size_t>(kPageSize)) return;
    auto [it, added] = images_.try_emplace(offset);
    if (!added) return;
    it->second = Place();
    std::copy(image.begin(), image.end(), it->second);
}

bool IndexPageImages::Take(std::int32_t offset, std::span<std::uint8_t> out) {
    const auto it = images_.find(offset);
    if (it == images_.end()) return false;
    std::uint8_t* place = it->second;
    std::copy_n(place, std::min<std::size_t>(out.size(), kPageSize), out.begin());
    // The entry goes before Release, which looks at whether images_ is empty to choose between
    // dropping the slabs and listing the place.
    images_.erase(it);
    Release(place);
    return true;
}

void IndexPageImages::Forget(std::int32_t offset) {
    const auto it = images_.find(offset);
    if (it == images_.end()) return;
    std::uint8_t* place = it->second;
    images_.erase(it);
    Release(place);
}

void IndexPageImages::Clear() {
    images_.clear();
    free_.clear();
    slabs_.clear();
}

std::uint8_t* IndexPageImages::Place() {
    if (free_.empty()) {
        constexpr auto kPage = static_cast<std::size_t>(kPageSize);
        auto slab = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockPages * kPage);
        // Pushed from the last page to the first, so that pop_back hands out the slab from its
        // start upwards.
        for (std::size_t k = kBlockPages; k-- > 0;) free_.push_back(slab.get() + k * kPage);
        slabs_.push_back(std::move(slab));
    }
    std::uint8_t* place = free_.back();
    free_.pop_back();
    return place;
}

void IndexPageImages::Release(std::uint8_t* place) {
    if (images_.empty()) {
        Clear();
        return;
    }
    free_.push_back(place);
}

}  // namespace lks::tablestore
