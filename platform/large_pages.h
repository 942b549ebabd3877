#pragma once

// Memory blocks for large, long-lived caches, placed on the system's large
// pages where it offers them: filling such a block faults once per large
// page instead of once per small page, and walking it misses the address
// translation cache far less.

#include <cstddef>
#include <memory>
#include <new>

namespace lks::platform {

// The size and alignment of a large page.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// A block of bytes (a multiple of kLargePageBytes), aligned to a large page
// and not zero-filled; nullptr when the memory is not there. Free it with
// FreeLargePageBlock.
void* AllocateLargePageBlock(std::size_t bytes);
void FreeLargePageBlock(void* block);
// Gives the memory of a block (bytes long) back to the system and keeps its
// addresses: the block reads as zeros and the system faults its pages in
// again, a large page at a time, when it is next written.
void DiscardLargePageBlock(void* block, std::size_t bytes);

// Blocks of one large page for caches that grow large, aligned to one, not
// zero-filled. A block given back is kept for the next taker, its memory
// still in place, up to kKeptLargeBlocks of them: a cache filled again takes
// memory the system need not fault in. DiscardKeptLargePages gives the kept
// blocks' memory back and keeps their addresses, which the next taker faults
// in a large page at a time.
inline constexpr std::size_t kKeptLargeBlocks = 32;
// A kept block or a new one; nullptr when the memory is not there.
void* TakeLargeBlock();
void GiveLargeBlock(void* block);
// Blocks kept now, for tests.
std::size_t KeptLargeBlockCount();

// A buffer of large pages for one large piece of work (a whole file read at
// once, a write's journal), bytes long (a multiple of a large page), not
// zero-filled. Up to kKeptLargeBuffers given back, each up to
// kKeptLargeBufferBytes, are kept for the next takers they are large enough
// for (the largest when more come back): the same work again finds its
// memory in place. DiscardKeptLargePages gives the kept buffers' memory back too.
inline constexpr std::size_t kKeptLargeBufferBytes = std::size_t{64} << 20;
inline constexpr std::size_t kKeptLargeBuffers = 2;
struct LargeBuffer {
    void* data = nullptr;  // nullptr when the memory is not there
    std::size_t bytes = 0;
};
LargeBuffer TakeLargeBuffer(std::size_t bytes);
void GiveLargeBuffer(LargeBuffer buffer);

// Gives the memory of the kept blocks and buffers back to the system.
void DiscardKeptLargePages();

// Where an allocator of large pages takes its blocks: fresh ones, or the
// kept large buffers.
struct FreshLargePages {
    static void* Take(std::size_t bytes) { return AllocateLargePageBlock(bytes); }
    static void Give(void* block, std::size_t /*bytes*/) { FreeLargePageBlock(block); }
};
struct KeptLargePages {
    static void* Take(std::size_t bytes) { return TakeLargeBuffer(bytes).data; }
    static void Give(void* block, std::size_t bytes) { GiveLargeBuffer({block, bytes}); }
};

// An allocator for containers that grow large: an allocation of a large
// page or more is whole large pages from Pages, a smaller one comes from the heap.
template <typename T, typename Pages>
struct LargeAllocator {
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U, Pages>& /*other*/) noexcept {}

    T* allocate(std::size_t count) {
        if (!Large(count)) return std::allocator<T>().allocate(count);
        void* block = Pages::Take(Bytes(count));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t count) noexcept {
        if (Large(count))
            Pages::Give(block, Bytes(count));
        else
            std::allocator<T>().deallocate(block, count);
    }
    friend bool operator==(const LargeAllocator& /*a*/, const LargeAllocator& /*b*/) {
        return true;
    }

  private:
    static bool Large(std::size_t count) { return count >= kLargePageBytes / sizeof(T); }
    static std::size_t Bytes(std::size_t count) {
        return (count * sizeof(T) + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    }
};

// For containers that grow large and stay: their large allocations lie on large pages.
template <typename T>
using LargePageAllocator = LargeAllocator<T, FreshLargePages>;
// For containers that one piece of work after another fills and empties:
// their large allocations are the kept large buffers, given back to be kept
// for the next.
template <typename T>
using KeptBufferAllocator = LargeAllocator<T, KeptLargePages>;

}  // namespace lks::platform
