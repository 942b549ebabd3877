#include "platform/large_pages.h"

#include <sys/mman.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace lks::platform {
namespace {

// Large blocks given back and kept for the next taker. Plain members, so
// that the shelf is usable for as long as the process runs.
struct LargeBlockShelf {
    std::mutex mutex;
    std::array<void*, kKeptLargeBlocks> blocks{};
    std::size_t count = 0;
    std::array<LargeBuffer, kKeptLargeBuffers> buffers{};
};
constinit LargeBlockShelf gShelf;

}  // namespace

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

void* TakeLargeBlock() {
    {
        const std::lock_guard lock(gShelf.mutex);
        if (gShelf.count > 0) return gShelf.blocks[--gShelf.count];
    }
    return AllocateLargePageBlock(kLargePageBytes);
}

void GiveLargeBlock(void* block) {
    if (block == nullptr) return;
    {
        const std::lock_guard lock(gShelf.mutex);
        if (gShelf.count < kKeptLargeBlocks) {
            gShelf.blocks[gShelf.count++] = block;
            return;
        }
    }
    FreeLargePageBlock(block);
}

std::size_t KeptLargeBlockCount() {
    const std::lock_guard lock(gShelf.mutex);
    return gShelf.count;
}

LargeBuffer TakeLargeBuffer(std::size_t bytes) {
    {
        // The smallest kept buffer large enough.
        const std::lock_guard lock(gShelf.mutex);
        LargeBuffer* best = nullptr;
        for (LargeBuffer& kept : gShelf.buffers)
            if (kept.data != nullptr && kept.bytes >= bytes &&
                (best == nullptr || kept.bytes < best->bytes))
                best = &kept;
        if (best != nullptr) return std::exchange(*best, {});
    }
    return {AllocateLargePageBlock(bytes), bytes};
}

void GiveLargeBuffer(LargeBuffer buffer) {
    if (buffer.data == nullptr) return;
    if (buffer.bytes <= kKeptLargeBufferBytes) {
        // It takes an empty place or the smallest kept one's, if larger.
        const std::lock_guard lock(gShelf.mutex);
        LargeBuffer* place = &gShelf.buffers.front();
        for (LargeBuffer& kept : gShelf.buffers)
            if (kept.data == nullptr || (place->data != nullptr && kept.bytes < place->bytes))
                place = &kept;
        if (place->data == nullptr || place->bytes < buffer.bytes) std::swap(*place, buffer);
    }
    FreeLargePageBlock(buffer.data);
}

void DiscardKeptLargePages() {
    const std::lock_guard lock(gShelf.mutex);
    for (std::size_t i = 0; i < gShelf.count; ++i)
        DiscardLargePageBlock(gShelf.blocks[i], kLargePageBytes);
    for (const LargeBuffer& kept : gShelf.buffers) DiscardLargePageBlock(kept.data, kept.bytes);
}

}  // namespace lks::platform
