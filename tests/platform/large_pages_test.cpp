// Large-page blocks and the allocator built on them.

#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace lks::platform {
namespace {

bool OnLargePageBoundary(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % kLargePageBytes == 0;
}

TEST(LargePagesTest, BlocksAreWholeLargePagesAligned) {
    EXPECT_EQ(AllocateLargePageBlock(0), nullptr);
    EXPECT_EQ(AllocateLargePageBlock(kLargePageBytes + 1), nullptr);
    void* block = AllocateLargePageBlock(2 * kLargePageBytes);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(OnLargePageBoundary(block));
    std::memset(block, 0x5A, 2 * kLargePageBytes);
    FreeLargePageBlock(block);
}

// A container grows from the heap onto large pages and keeps its elements.
TEST(LargePagesTest, AContainerGrowsOntoLargePages) {
    std::vector<std::uint64_t, LargePageAllocator<std::uint64_t>> values;
    const std::size_t count = kLargePageBytes / sizeof(std::uint64_t) * 3 / 2;
    for (std::size_t i = 0; i < count; ++i) values.push_back(i * 7);
    EXPECT_TRUE(OnLargePageBoundary(values.data()));
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(values[i], i * 7);
    values.resize(10);
    values.shrink_to_fit();
    EXPECT_EQ(values.back(), 63u);
}

using KeptBytes = std::vector<std::uint8_t, KeptBufferAllocator<std::uint8_t>>;

// Two containers given back one after the other are both kept: the next two
// of their sizes take their memory again, the smallest that fits first.
TEST(LargePagesTest, ContainersOfKeptBuffersFindTheirMemoryAgain) {
    // Whatever another test left kept goes first.
    for (std::size_t i = 0; i < kKeptLargeBuffers; ++i) {
        const LargeBuffer taken = TakeLargeBuffer(kLargePageBytes);
        FreeLargePageBlock(taken.data);
    }
    const void* small = nullptr;
    const void* large = nullptr;
    {
        KeptBytes first(kLargePageBytes);
        KeptBytes second(3 * kLargePageBytes);
        EXPECT_TRUE(OnLargePageBoundary(first.data()));
        std::memset(second.data(), 0x5A, second.size());
        small = first.data();
        large = second.data();
    }
    KeptBytes wide;
    wide.reserve(2 * kLargePageBytes);
    EXPECT_EQ(wide.data(), large);
    EXPECT_EQ(wide.capacity(), 2 * kLargePageBytes);
    KeptBytes narrow(kLargePageBytes, 7);
    EXPECT_EQ(narrow.data(), small);
    EXPECT_EQ(narrow.back(), 7);
    // A small one comes from the heap and is not kept.
    KeptBytes little(100, 1);
    EXPECT_EQ(little.size(), 100u);
}

}  // namespace
}  // namespace lks::platform
