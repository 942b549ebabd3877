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

}  // namespace
}  // namespace lks::platform
