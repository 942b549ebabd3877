/*
 * Hands out memory for cached records by advancing through the current block, and frees whole
 * blocks only in the destructor.
 */
#include "tablestore/record_arena.h"

#include "tablestore/engine_heap.h"

#include <algorithm>

namespace lks::tablestore {

RecordArena::~RecordArena() {
    for (void* block : blocks_) EngineFree(block);
    for (void* block : largeBlocks_) platform::GiveLargeBlock(block);
}

void* RecordArena::Take(std::size_t bytes) {
    // Rounding each size keeps next_ aligned for the following piece: 100 bytes take 112.
    bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (bytes > left_) {
        // Doubles from 4 KiB to 256 KiB, then jumps to the large size. What was left of the old
        // block is not used again.
        blockBytes_ = blockBytes_ == 0                         ? kFirstBlockBytes
                      : blockBytes_ >= kLargestSmallBlockBytes ? kLargestBlockBytes
                                                               : blockBytes_ * 2;
        const std::size_t size = std::max(bytes, blockBytes_);
        next_ = static_cast<std::byte*>(NewBlock(size));
        left_ = size;
    }
    void* piece = next_;
    next_ += bytes;
    left_ -= bytes;
    return piece;
}

void* RecordArena::NewBlock(std::size_t bytes) {
    if (bytes == kLargestBlockBytes) {
        // Reserving first means push_back cannot throw and lose the block.
        largeBlocks_.reserve(largeBlocks_.size() + 1);
        if (void* block = platform::TakeLargeBlock(); block != nullptr) {
            largeBlocks_.push_back(block);
            return block;
        }
    }
    blocks_.reserve(blocks_.size() + 1);
    void* block = EngineAllocUnfilled(bytes);
    blocks_.push_back(block);
    return block;
}

}  // namespace lks::tablestore
