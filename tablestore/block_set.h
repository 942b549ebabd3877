#pragma once

// A set of the blocks of a BLOB file, by offset: one bit a block, in pages of
// 4,096 blocks made as the set reaches them, so that walking the chain of a
// value of a gigabyte keeps a few hundred kilobytes, not a node per block,
// and a short chain far into a long file keeps one page. An offset that names
// no block is never in the set.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace lks::tablestore {

class BlockSet {
  public:
    // Blocks lie blockSize apart from first on.
    BlockSet(std::int64_t first, std::uint32_t blockSize) : first_(first), blockSize_(blockSize) {
        assert(blockSize > 0 && first >= 0);
    }

    // False when the offset was there already (or names no block).
    bool insert(std::uint32_t offset) {
        std::size_t n = 0;
        if (!Number(offset, n)) return false;
        std::uint64_t& word = pages_[n / kPageBlocks][n % kPageBlocks / 64];
        const std::uint64_t bit = std::uint64_t{1} << (n % 64);
        if ((word & bit) != 0) return false;
        word |= bit;
        ++count_;
        return true;
    }
    bool contains(std::uint32_t offset) const {
        std::size_t n = 0;
        if (!Number(offset, n)) return false;
        const auto page = pages_.find(n / kPageBlocks);
        return page != pages_.end() &&
               (page->second[n % kPageBlocks / 64] & (std::uint64_t{1} << (n % 64))) != 0;
    }
    std::size_t size() const { return count_; }

  private:
    static constexpr std::size_t kPageBlocks = 4096;
    using Page = std::array<std::uint64_t, kPageBlocks / 64>;

    bool Number(std::uint32_t offset, std::size_t& n) const {
        const std::int64_t from = static_cast<std::int64_t>(offset) - first_;
        if (from < 0 || from % blockSize_ != 0) return false;
        n = static_cast<std::size_t>(from / blockSize_);
        return true;
    }

    std::int64_t first_;
    std::uint32_t blockSize_;
    std::unordered_map<std::size_t, Page> pages_;
    std::size_t count_ = 0;
};

}  // namespace lks::tablestore
