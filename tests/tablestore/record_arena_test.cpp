// The record arena: pieces aligned and apart, across blocks of
// growing size and for pieces larger than any block; its largest blocks go
// back to the engine for the next arena.

#include "tablestore/record_arena.h"

#include "platform/large_pages.h"
#include "tablestore/engine_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace lks::tablestore {
namespace {

// The large blocks and buffer the engine keeps for reuse.
using platform::GiveLargeBlock;
using platform::KeptLargeBlockCount;
using platform::TakeLargeBlock;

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

TEST(RecordArenaTest, ItsLargestBlocksServeTheNextArena) {
    TrimEngineHeap();
    std::vector<void*> kept;
    while (KeptLargeBlockCount() > 0) kept.push_back(TakeLargeBlock());
    const auto largeBlockOf = [](const void* piece) {
        return reinterpret_cast<std::uintptr_t>(piece) / RecordArena::kLargestBlockBytes;
    };
    std::uintptr_t first = 0;
    {
        RecordArena arena;
        // Past every small block (512 KB less a piece in all) into the
        // first of the largest.
        void* piece = nullptr;
        for (std::size_t taken = 0; taken < RecordArena::kLargestBlockBytes; taken += 4096)
            piece = arena.Take(4096);
        first = largeBlockOf(piece);
        std::memset(piece, 0x11, 4096);
    }
    EXPECT_EQ(KeptLargeBlockCount(), 1u);
    RecordArena next;
    void* piece = nullptr;
    for (std::size_t taken = 0; taken < RecordArena::kLargestBlockBytes; taken += 4096)
        piece = next.Take(4096);
    EXPECT_EQ(largeBlockOf(piece), first);
    EXPECT_EQ(KeptLargeBlockCount(), 0u);
    for (void* block : kept) GiveLargeBlock(block);
}

}  // namespace
}  // namespace lks::tablestore
