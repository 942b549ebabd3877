/*
 * Checks that turning a small image half way round reverses its row-by-row pixel list while width
 * and height stay the same.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

namespace lks::platform {
namespace {

TEST(Image, HalfTurnKeepsTheSizeAndMovesEveryPixelOpposite) {
    const Image image{3, 2, {1, 2, 3, 4, 5, 6}};
    const Image turned = image.TurnedHalf();
    EXPECT_EQ(turned.width, 3);
    EXPECT_EQ(turned.height, 2);
    EXPECT_EQ(turned.pixels, (std::vector<std::uint32_t>{6, 5, 4, 3, 2, 1}));
    // Pixel (0, 0), holding 1, must reappear at (2, 1).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(turned.Pixel(2 - x, 1 - y), image.Pixel(x, y));
    EXPECT_TRUE(Image{}.IsEmpty());
}

}  // namespace
}  // namespace lks::platform
