#include "tablestore/engine_heap.h"

#include "platform/large_pages.h"
#include "tablestore/engine_error.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace lks::tablestore {
namespace {

// Each block carries its size in front, so that growth can be zero-filled.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
};

std::atomic<int> gCompactionCounter{0};
std::atomic<std::uint64_t> gCompactions{0};

BlockHeader* HeaderOf(const void* block) {
    return static_cast<BlockHeader*>(const_cast<void*>(block)) - 1;
}

bool TooLarge(std::size_t size) {
    return size > SIZE_MAX - sizeof(BlockHeader);
}

// A trim walks the whole heap, so its cost grows with what the engine
// holds (a long transaction holds all its changes): the allocator is asked
// at most this often, however fast compactions come.
constexpr std::chrono::milliseconds kTrimSpacing{250};
std::atomic<std::int64_t> gLastTrim{0};

// A trim also gives every free page back to the system, one call per run of
// pages, which costs far more than the lookups between two compactions: it
// is worth it only when this much memory has been freed since the last one.
// The pages a trim gave back still count as free memory of the allocator,
// so its free total is measured from the least seen since that trim.
constexpr std::size_t kTrimWorthFreeBytes = std::size_t{32} << 20;
std::atomic<std::size_t> gLeastFreeSinceTrim{0};

bool WorthTrimming() {
    const std::size_t free = mallinfo2().fordblks;
    std::size_t least = gLeastFreeSinceTrim.load(std::memory_order_relaxed);
    if (free < least) {
        least = free;
        gLeastFreeSinceTrim.store(free, std::memory_order_relaxed);
    }
    if (free - least < kTrimWorthFreeBytes) return false;
    gLeastFreeSinceTrim.store(free, std::memory_order_relaxed);
    return true;
}

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Trim() {
    malloc_trim(0);
    platform::DiscardKeptLargePages();
}

void CountStep() {
    if (gCompactionCounter.fetch_add(1, std::memory_order_relaxed) + 1 == kHeapCompactionInterval) {
        gCompactionCounter.fetch_sub(kHeapCompactionInterval, std::memory_order_relaxed);
        gCompactions.fetch_add(1, std::memory_order_relaxed);
        const std::int64_t now = NowMilliseconds();
        std::int64_t last = gLastTrim.load(std::memory_order_relaxed);
        if (now - last >= kTrimSpacing.count() &&
            gLastTrim.compare_exchange_strong(last, now, std::memory_order_relaxed) &&
            WorthTrimming())
            Trim();
    }
}

}  // namespace

void TrimEngineHeap() {
    Trim();
    gLeastFreeSinceTrim.store(mallinfo2().fordblks, std::memory_order_relaxed);
    gLastTrim.store(NowMilliseconds(), std::memory_order_relaxed);
}

void* EngineAlloc(std::size_t size) {
    void* raw = TooLarge(size) ? nullptr : std::calloc(1, sizeof(BlockHeader) + size);
    if (raw == nullptr) SignalEngineError(err::OutOfMemory);
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    return header + 1;
}

void* EngineAllocUnfilled(std::size_t size) {
    void* raw = TooLarge(size) ? nullptr : std::malloc(sizeof(BlockHeader) + size);
    if (raw == nullptr) SignalEngineError(err::OutOfMemory);
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    return header + 1;
}

namespace {

void* Resize(void* block, std::size_t size, bool fill) {
    if (block == nullptr) {
        void* fresh = fill ? EngineAlloc(size) : EngineAllocUnfilled(size);
        CountStep();
        return fresh;
    }
    const std::size_t oldSize = HeaderOf(block)->size;
    void* raw =
        TooLarge(size) ? nullptr : std::realloc(HeaderOf(block), sizeof(BlockHeader) + size);
    if (raw == nullptr) SignalEngineError(err::OutOfMemory);
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    if (fill && size > oldSize)
        std::memset(reinterpret_cast<char*>(header + 1) + oldSize, 0, size - oldSize);
    CountStep();
    return header + 1;
}

void Reserve(std::int64_t size, std::size_t granularity, void*& buffer, std::size_t& capacity,
             bool fill) {
    if (size <= 0) {
        if (capacity > 0) {
            EngineFree(buffer);
            capacity = 0;
        }
        return;
    }
    const auto wanted = static_cast<std::size_t>(size);
    const std::size_t rounded =
        granularity == 0 ? wanted : (wanted + granularity - 1) / granularity * granularity;
    if (rounded <= capacity) return;
    buffer = Resize(capacity == 0 ? nullptr : buffer, rounded, fill);
    capacity = rounded;
}

}  // namespace

void* EngineRealloc(void* block, std::size_t size) {
    return Resize(block, size, true);
}

void* EngineReallocUnfilled(void* block, std::size_t size) {
    return Resize(block, size, false);
}

void EngineFree(void*& block) {
    if (block == nullptr) return;
    std::free(HeaderOf(block));
    block = nullptr;
    CountStep();
}

std::size_t EngineBlockSize(const void* block) {
    return block == nullptr ? 0 : HeaderOf(block)->size;
}

void ReserveBuffer(std::int64_t size, std::size_t granularity, void*& buffer,
                   std::size_t& capacity) {
    Reserve(size, granularity, buffer, capacity, true);
}

void ReserveBufferUnfilled(std::int64_t size, std::size_t granularity, void*& buffer,
                           std::size_t& capacity) {
    Reserve(size, granularity, buffer, capacity, false);
}

int EngineHeapCounter() {
    return gCompactionCounter.load(std::memory_order_relaxed);
}

std::uint64_t EngineHeapCompactions() {
    return gCompactions.load(std::memory_order_relaxed);
}

void ResetEngineHeapCounter() {
    gCompactionCounter.store(0, std::memory_order_relaxed);
}

EngineBuffer::EngineBuffer(EngineBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

EngineBuffer& EngineBuffer::operator=(EngineBuffer&& other) noexcept {
    if (this != &other) {
        EngineFree(data_);
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

}  // namespace lks::tablestore
