#include "tablestore/record_arena.h"

#include "tablestore/engine_heap.h"

#include <algorithm>

namespace lks::tablestore {

RecordArena::~RecordArena() {
    for (void* block : blocks_) EngineFree(block);
}

void* RecordArena::Take(std::size_t bytes) {
    bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (bytes > left_) {
        blockBytes_ =
            blockBytes_ == 0 ? kFirstBlockBytes : std::min(blockBytes_ * 2, kLargestBlockBytes);
        const std::size_t size = std::max(bytes, blockBytes_);
        blocks_.reserve(blocks_.size() + 1);
        void* block = EngineAllocUnfilled(size);
        blocks_.push_back(block);
        next_ = static_cast<std::byte*>(block);
        left_ = size;
    }
    void* piece = next_;
    next_ += bytes;
    left_ -= bytes;
    return piece;
}

}  // namespace lks::tablestore
