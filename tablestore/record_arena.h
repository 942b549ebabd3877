#pragma once

// Memory for the cached records of one data file: handed out front to back
// from large blocks and given back all at once when the arena goes. The
// records fill their memory themselves, so the blocks are not zero-filled. The records a cache
// loads together lie side by side, and filling a cache costs one allocation per block instead of
// one per record. The small blocks come from the engine heap, the largest are the engine's large
// blocks: a table opened again takes the memory the last one gave back, which the system need not
// fault in anew, and a cache that grows large faults its memory in a large page at a time.

#include <cstddef>
#include <vector>

#include "platform/large_pages.h"

namespace lks::tablestore {

class RecordArena {
  public:
    // The first block is this large, and each next one twice the last up to
    // the largest small one, unless a piece needs more: a small table costs
    // little. Past that, the blocks are the engine's large blocks.
    static constexpr std::size_t kFirstBlockBytes = std::size_t{4} << 10;
    static constexpr std::size_t kLargestSmallBlockBytes = std::size_t{256} << 10;
    static constexpr std::size_t kLargestBlockBytes = platform::kLargePageBytes;
    // Pieces start at multiples of this.
    static constexpr std::size_t kAlignment = 16;

    RecordArena() = default;
    ~RecordArena();
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // Memory of that many bytes, not zero-filled, valid as long as the
    // arena; raises err::OutOfMemory when the memory is not there.
    void* Take(std::size_t bytes);

  private:
    void* NewBlock(std::size_t bytes);

    std::vector<void*> blocks_;       // from the engine heap
    std::vector<void*> largeBlocks_;  // the engine's large blocks
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t blockBytes_ = 0;
};

}  // namespace lks::tablestore
