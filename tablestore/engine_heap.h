#pragma once

// The engine heap: zero-filled blocks whose growth is zero-filled too, and a
// counter of reallocations and frees that, every 1020 steps, asks the
// allocator to give memory back to the system when it holds much free memory.

#include <cstddef>
#include <cstdint>
#include <span>

namespace lks::tablestore {

// Reallocations and frees between two heap compactions.
inline constexpr int kHeapCompactionInterval = 1020;

// A new zero-filled block of at least size bytes; raises err::OutOfMemory when the
// memory is not there.
void* EngineAlloc(std::size_t size);

// A new block of at least size bytes whose contents the caller fills before
// reading them; raises err::OutOfMemory when the memory is not there. Free
// it with EngineFree.
void* EngineAllocUnfilled(std::size_t size);

// Resizes a block (nullptr: allocates), keeping its contents and zero-filling
// any growth; raises err::OutOfMemory and leaves the block as it was when that fails.
void* EngineRealloc(void* block, std::size_t size);

// As EngineRealloc, leaving the growth as it comes, for a caller that fills
// it before reading it.
void* EngineReallocUnfilled(void* block, std::size_t size);

// Frees the block and sets the variable to nullptr; nothing for nullptr.
void EngineFree(void*& block);

template <typename T>
void EngineFree(T*& block) {
    void* raw = block;
    EngineFree(raw);
    block = nullptr;
}

// Usable size of a block from EngineAlloc or EngineRealloc.
std::size_t EngineBlockSize(const void* block);

// Keeps a growable buffer: size above 0 is rounded up to a multiple of the
// granularity and the buffer grows to it (never shrinks); size 0 or below
// frees the buffer.
void ReserveBuffer(std::int64_t size, std::size_t granularity, void*& buffer,
                   std::size_t& capacity);
// As ReserveBuffer, leaving the growth unfilled.
void ReserveBufferUnfilled(std::int64_t size, std::size_t granularity, void*& buffer,
                           std::size_t& capacity);

// Gives the allocator's free memory back to the system now (after a large
// piece of work); the periodic trims count the memory freed from here on.
// The large blocks kept for reuse (platform/large_pages.h) give back their
// memory too.
void TrimEngineHeap();

// Steps counted since the last compaction, and compactions since the process
// started.
int EngineHeapCounter();
std::uint64_t EngineHeapCompactions();
// Engine start: the counter begins again at 0.
void ResetEngineHeapCounter();

// An owned, zero-filled engine-heap buffer that grows in granules.
class EngineBuffer {
  public:
    EngineBuffer() = default;
    ~EngineBuffer() { EngineFree(data_); }
    EngineBuffer(EngineBuffer&& other) noexcept;
    EngineBuffer& operator=(EngineBuffer&& other) noexcept;
    EngineBuffer(const EngineBuffer&) = delete;
    EngineBuffer& operator=(const EngineBuffer&) = delete;

    // ReserveBuffer on this buffer.
    void Reserve(std::int64_t size, std::size_t granularity) {
        ReserveBuffer(size, granularity, data_, capacity_);
    }
    // The same, leaving the growth unfilled for a caller that fills it first.
    void ReserveUnfilled(std::int64_t size, std::size_t granularity) {
        ReserveBufferUnfilled(size, granularity, data_, capacity_);
    }
    void Free() { Reserve(0, 1); }

    std::byte* data() { return static_cast<std::byte*>(data_); }
    const std::byte* data() const { return static_cast<const std::byte*>(data_); }
    std::size_t capacity() const { return capacity_; }
    std::span<std::byte> bytes() { return {data(), capacity_}; }
    std::span<const std::byte> bytes() const { return {data(), capacity_}; }

  private:
    void* data_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace lks::tablestore
