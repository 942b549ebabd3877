#include "tablestore/index_page_images.h"

#include "tablestore/index_page_format.h"

#include <algorithm>

namespace lks::tablestore {

using index_page::kPageSize;

void IndexPageImages::Keep(std::int32_t offset, std::span<const std::uint8_t> image) {
    if (image.size() != static_cast<std::size_t>(kPageSize)) return;
    auto [it, added] = images_.try_emplace(offset);
    if (!added) return;
    it->second = std::make_unique_for_overwrite<std::uint8_t[]>(kPageSize);
    std::copy(image.begin(), image.end(), it->second.get());
}

bool IndexPageImages::Take(std::int32_t offset, std::span<std::uint8_t> out) {
    const auto it = images_.find(offset);
    if (it == images_.end()) return false;
    std::copy_n(it->second.get(), std::min<std::size_t>(out.size(), kPageSize), out.begin());
    images_.erase(it);
    return true;
}

}  // namespace lks::tablestore
