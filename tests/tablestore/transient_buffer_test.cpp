/*
 * Fills and reads back buffers of lengths around the large page size, from one byte to just over
 * three large pages.
 */
#include "tablestore/transient_buffer.h"

#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace lks::tablestore {
namespace {

TEST(TransientBuffer, HoldsEveryByteOfItsLengthOnEitherSideOfALargePage) {
    constexpr std::size_t kLarge = platform::kLargePageBytes;
    for (const std::size_t bytes :
         {std::size_t{1}, std::size_t{4096}, kLarge - 1, kLarge, kLarge + 1, 3 * kLarge + 17}) {
        const TransientBuffer buffer(bytes);
        ASSERT_NE(buffer.get(), nullptr) << bytes;
        // The pattern repeats only every 256 bytes, and checking starts after the last write, so
        // overlapping memory would show.
        for (std::size_t i = 0; i < bytes; ++i) buffer.get()[i] = static_cast<std::byte>(i * 7);
        for (std::size_t i = 0; i < bytes; ++i)
            ASSERT_EQ(buffer.get()[i], static_cast<std::byte>(i * 7)) << bytes << " at " << i;
    }
}

}  // namespace
}  // namespace lks::tablestore
