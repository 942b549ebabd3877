#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace lks::platform {

void* AllocateLargePageBlock(std::size_t bytes) {
    if (bytes == 0 || bytes % kLargePageBytes != 0) return nullptr;
    void* block = std::aligned_alloc(kLargePageBytes, bytes);
    if (block == nullptr) return nullptr;
    // Only advice: without large pages the block is ordinary memory.
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void FreeLargePageBlock(void* block) {
    std::free(block);
}

void DiscardLargePageBlock(void* block, std::size_t bytes) {
    if (block != nullptr && bytes > 0) madvise(block, bytes, MADV_DONTNEED);
}

}  // namespace lks::platform
