// The record arena: pieces aligned and apart, across blocks of
// growing size and for pieces larger than any block.

#include "tablestore/record_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace lks::tablestore {
namespace {

TEST(RecordArenaTest, PiecesAreAlignedAndApart) {
    RecordArena arena;
    std::vector<std::pair<std::uintptr_t, std::size_t>> pieces;
    // Odd sizes, past several blocks, then one larger than the largest block.
    std::vector<std::size_t> sizes(3000, 299);
    sizes.push_back(RecordArena::kLargestBlockBytes + 5);
    sizes.push_back(17);
    for (const std::size_t size : sizes) {
        auto* piece = static_cast<std::byte*>(arena.Take(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(piece) % RecordArena::kAlignment, 0u);
        std::memset(piece, 0xAB, size);
        pieces.emplace_back(reinterpret_cast<std::uintptr_t>(piece), size);
    }
    std::sort(pieces.begin(), pieces.end());
    for (std::size_t i = 1; i < pieces.size(); ++i)
        EXPECT_GE(pieces[i].first, pieces[i - 1].first + pieces[i - 1].second);
}

}  // namespace
}  // namespace lks::tablestore
