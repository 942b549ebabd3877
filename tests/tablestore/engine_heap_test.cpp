/*
 * Checks the engine's memory routines: zero-filled blocks, the counter that triggers compaction,
 * buffers that grow in granules, and the large blocks and buffers kept for reuse. The counter and
 * the kept memory are shared by the whole process, so tests reset the counter, compare against a
 * starting value or empty the store before they rely on it. What a test takes it gives back,
 * because later tests draw on the same store.
 */
#include "tablestore/engine_heap.h"

#include "platform/large_pages.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace lks::tablestore {
namespace {

// The large blocks and buffer the engine keeps for reuse.
using platform::GiveLargeBlock;
using platform::GiveLargeBuffer;
using platform::KeptLargeBlockCount;
using platform::kKeptLargeBlocks;
using platform::kKeptLargeBufferBytes;
using platform::LargeBuffer;
using platform::TakeLargeBlock;
using platform::TakeLargeBuffer;

TEST(EngineHeap, BlocksAndTheirGrowthAreZeroFilled) {
    auto* block = static_cast<unsigned char*>(EngineAlloc(16));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0);
    // Marks the old bytes with a non-zero value, so that after growing, the 16 kept bytes can be
    // told from the 4080 new ones, which must be zero.
    std::memset(block, 0xAB, 16);
    block = static_cast<unsigned char*>(EngineRealloc(block, 4096));
    EXPECT_EQ(EngineBlockSize(block), 4096u);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(block[i], 0xAB);
    for (int i = 16; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
    // EngineFree also sets the caller's pointer to null, which is what makes the second call below
    // harmless.
    EngineFree(block);
    EXPECT_EQ(block, nullptr);
    EngineFree(block);  // nil: nothing
}

TEST(EngineHeap, ExhaustedMemoryRaises11016AndKeepsTheBlock) {
    try {
        EngineAlloc(SIZE_MAX / 2);
        FAIL();
    } catch (const ELksEngineError& e) {
        EXPECT_EQ(e.Code(), err::OutOfMemory);
    }
    void* buffer = EngineAlloc(8);
    std::size_t capacity = 8;
    // A failed growth must leave both the pointer and the capacity as they were, or the caller
    // would lose the old block or believe it is larger than it is.
    EXPECT_THROW(ReserveBuffer(INT64_MAX / 2, 1024, buffer, capacity), ELksEngineError);
    EXPECT_EQ(capacity, 8u);
    EXPECT_EQ(EngineBlockSize(buffer), 8u);
    EngineFree(buffer);
}

TEST(EngineHeap, EveryThousandAndTwentiethReallocOrFreeCompacts) {
    // The count is left over from earlier tests; without the reset the sums below would not hold.
    ResetEngineHeapCounter();
    const auto before = EngineHeapCompactions();
    for (int i = 0; i < 100; ++i) {
        void* block = EngineAlloc(32);  // allocations never count
        EngineFree(block);
    }
    EXPECT_EQ(EngineHeapCounter(), 100);
    void* block = EngineAlloc(8);
    // Runs from 100 to 1018, which is 919 reallocations; with the 100 frees above the counter
    // stands at 1019, one short of the interval.
    for (int i = 100; i < kHeapCompactionInterval - 1; ++i) block = EngineRealloc(block, 8 + i % 2);
    EXPECT_EQ(EngineHeapCounter(), 1019);
    EXPECT_EQ(EngineHeapCompactions(), before);
    EngineFree(block);  // the 1020th step
    EXPECT_EQ(EngineHeapCompactions(), before + 1);
    EXPECT_EQ(EngineHeapCounter(), 0);
}

TEST(EngineHeap, ReserveBufferGrowsInGranulesAndFreesAtZero) {
    struct Step {
        std::int64_t size;
        std::size_t capacity;
    };
    // Sizes round up to a multiple of 1024, so 1025 gives 2048 while 1024 stays 1024. A smaller
    // request such as 2 keeps the capacity; 0 or a negative size frees the buffer, and it can be
    // grown again afterwards.
    const Step steps[] = {{1, 1024}, {1000, 1024}, {1024, 1024}, {1025, 2048},
                          {2, 2048}, {0, 0},       {-1, 0},      {4096, 4096}};
    void* buffer = nullptr;
    std::size_t capacity = 0;
    for (const auto& [size, expected] : steps) {
        ReserveBuffer(size, 1024, buffer, capacity);
        EXPECT_EQ(capacity, expected) << "size " << size;
        EXPECT_EQ(buffer == nullptr, expected == 0);
    }
    // Frees the 4096 bytes left by the last step.
    ReserveBuffer(0, 1024, buffer, capacity);
}

TEST(EngineHeap, EngineBufferKeepsItsBytesWhenItGrows) {
    EngineBuffer buffer;
    buffer.Reserve(10, 4096);
    EXPECT_EQ(buffer.capacity(), 4096u);
    // Writes the last byte of the first granule; after growing by one more granule it must still
    // be there, with the new last byte zero.
    buffer.data()[4095] = std::byte{7};
    buffer.Reserve(4097, 4096);
    EXPECT_EQ(buffer.capacity(), 8192u);
    EXPECT_EQ(buffer.data()[4095], std::byte{7});
    EXPECT_EQ(buffer.data()[8191], std::byte{0});
    EngineBuffer moved = std::move(buffer);
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from buffer's state is under test
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(moved.capacity(), 8192u);
}

// A large block given back serves the next taker, a trim leaves it usable,
// and blocks beyond those kept go back to the system.
TEST(EngineHeap, LargeBlocksGivenBackServeTheNextTaker) {
    void* block = TakeLargeBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % platform::kLargePageBytes, 0u);
    std::memset(block, 0x5A, platform::kLargePageBytes);
    // Taken as a starting value because other tests may have left blocks in the store.
    const std::size_t kept = KeptLargeBlockCount();
    GiveLargeBlock(block);
    ASSERT_EQ(KeptLargeBlockCount(), kept + 1);
    TrimEngineHeap();
    void* again = TakeLargeBlock();
    EXPECT_EQ(again, block);
    EXPECT_EQ(KeptLargeBlockCount(), kept);
    // Writes over the whole block to show that its memory can still be used after the trim.
    std::memset(again, 0x33, platform::kLargePageBytes);
    EXPECT_EQ(static_cast<unsigned char*>(again)[platform::kLargePageBytes - 1], 0x33);
    GiveLargeBlock(again);

    std::vector<void*> blocks;
    // Asks for two more than can be kept, which drains the store; of those given back, the extra
    // two are not kept.
    for (std::size_t i = 0; i < kKeptLargeBlocks + 2; ++i) blocks.push_back(TakeLargeBlock());
    EXPECT_EQ(KeptLargeBlockCount(), 0u);
    for (void* taken : blocks) GiveLargeBlock(taken);
    EXPECT_EQ(KeptLargeBlockCount(), kKeptLargeBlocks);
}

TEST(EngineHeap, TheLargestBuffersGivenBackServeTheNextTakersTheyAreLargeEnoughFor) {
    constexpr std::size_t kPage = platform::kLargePageBytes;
    // Emptying the store first ensures that the three buffers below are not served from leftovers.
    // They go back at the end.
    std::vector<LargeBuffer> earlier;  // whatever was kept before
    for (std::size_t i = 0; i < platform::kKeptLargeBuffers; ++i)
        earlier.push_back(TakeLargeBuffer(0));
    const LargeBuffer small = TakeLargeBuffer(kPage);
    const LargeBuffer medium = TakeLargeBuffer(2 * kPage);
    const LargeBuffer large = TakeLargeBuffer(3 * kPage);
    ASSERT_NE(small.data, nullptr);
    ASSERT_NE(medium.data, nullptr);
    ASSERT_NE(large.data, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data) % kPage, 0u);
    std::memset(large.data, 0x5A, large.bytes);
    GiveLargeBuffer(large);
    GiveLargeBuffer(small);
    // Sizes 3, 1 and 2 pages arrive in that order, so the 2-page buffer takes the place of the
    // 1-page one.
    GiveLargeBuffer(medium);  // the two larger stay
    TrimEngineHeap();

    // The smallest kept one that is large enough.
    const LargeBuffer again = TakeLargeBuffer(2 * kPage);
    EXPECT_EQ(again.data, medium.data);
    EXPECT_EQ(again.bytes, 2 * kPage);
    std::memset(again.data, 0x33, again.bytes);
    EXPECT_EQ(static_cast<unsigned char*>(again.data)[again.bytes - 1], 0x33);
    // Only the 3-page buffer is left, so a request for one page gets it although it is larger than
    // needed.
    const LargeBuffer wide = TakeLargeBuffer(kPage);
    EXPECT_EQ(wide.data, large.data);
    // Taken, they are not kept for another taker.
    const LargeBuffer other = TakeLargeBuffer(kPage);
    EXPECT_NE(other.data, again.data);
    EXPECT_NE(other.data, wide.data);
    GiveLargeBuffer(other);
    GiveLargeBuffer(again);
    GiveLargeBuffer(wide);

    // Too large for a taker, and one past the largest kept is not kept.
    const LargeBuffer huge = TakeLargeBuffer(kKeptLargeBufferBytes + kPage);
    EXPECT_NE(huge.data, wide.data);
    GiveLargeBuffer(huge);
    // The 3-page buffer given back earlier is still kept, so the oversize one has not pushed it
    // out.
    const LargeBuffer last = TakeLargeBuffer(3 * kPage);
    EXPECT_EQ(last.data, wide.data);
    GiveLargeBuffer(last);
    for (const LargeBuffer& kept : earlier) GiveLargeBuffer(kept);
}

}  // namespace
}  // namespace lks::tablestore
