/*
 * Checks the conversion of inches to printer pixels, and the turning of pixel images, against
 * values worked out by hand. PrinterInches draws on a recording canvas, and the tests read back
 * the pixel positions noted there. The canvas has 1200 pixels an inch across but 600 down, so a
 * mix-up of the axes changes the numbers.
 */
#include "labels/printer_inches.h"

#include <gtest/gtest.h>

#include <limits>

#include "labels/rotate_bitmap.h"
#include "tests/doubles/platform/fake_printer_device.h"

namespace lks::labels {
namespace {

using platform::Image;
using platform::RecordingCanvas;

TEST(PrinterInches, EachAxisUsesItsOwnResolution) {
    RecordingCanvas canvas(1200, 600);
    PrinterInches inches(canvas, {60, 30, 10140, 6570});
    EXPECT_EQ(inches.InchesToPrinterPixelsX(1.5), 1800);
    EXPECT_EQ(inches.InchesToPrinterPixelsY(1.5), 900);
    EXPECT_FLOAT_EQ(inches.OffsetX(), 0.05F);
    EXPECT_FLOAT_EQ(inches.OffsetY(), 0.05F);
    // A 12-point line is 1.2 em high in the fixed metrics: 0.2 inch whatever the resolution.
    EXPECT_NEAR(inches.SetPrinterFont({"Arial", 12}, platform::colors::kBlack), 0.2, 0.002);

    inches.TextOutInches("left", 1, 2);
    inches.TextOutRightInches("right", 4, 2);
    // The second pair is the far corner, not a size: 0.5 to 1 inch gives 600 to 1200 across and
    // 300 to 600 down. PrintBitmap takes pixels and a size, so 10 + 30 gives the right edge 40.
    inches.DrawRectInches(0.5, 0.5, 1, 1);
    inches.PrintBitmap(Image{1, 1, {0}}, 10, 20, 30, 40);
    EXPECT_EQ(canvas.texts.at(0).x, 1200);
    EXPECT_EQ(canvas.texts.at(0).y, 1200);
    EXPECT_EQ(canvas.texts.at(1).x + canvas.TextWidth("right"), 4800);
    EXPECT_EQ(canvas.frames.at(0), (platform::PixelRect{600, 300, 1200, 600}));
    EXPECT_EQ(canvas.pictures.at(0).target, (platform::PixelRect{10, 20, 40, 60}));
    // The page is 10140 - 60 = 10080 pixels wide, and the result counts from its left edge.
    EXPECT_EQ(inches.CenteredTextX("mid"), (10080 - canvas.TextWidth("mid")) / 2);
}

// Positions far off the paper are held where no sum made with them overflows.
TEST(PrinterInches, PositionsFarOffThePaperAreHeldInRange) {
    RecordingCanvas canvas(1200, 600);
    PrinterInches inches(canvas, {60, 30, 10140, 6570});
    // A quarter of the int range: even four such positions added together still fit an int.
    const int farthest = std::numeric_limits<int>::max() / 4;
    EXPECT_EQ(inches.InchesToPrinterPixelsX(3e38), farthest);
    EXPECT_EQ(inches.InchesToPrinterPixelsY(-3e38), -farthest);
    // Converting NaN to int is undefined in C++, so it must be caught before the cast; it ends at
    // the lower limit.
    EXPECT_EQ(inches.InchesToPrinterPixelsX(std::numeric_limits<double>::quiet_NaN()), -farthest);
    EXPECT_EQ(inches.InchesToPrinterPixelsX(-2), -2400);
}

TEST(RotateBitmap, QuarterTurnAnticlockwise) {
    const Image source{3, 2, {1, 2, 3, 4, 5, 6}};
    Image target{2, 3, {}};
    RotateBitmap(source, target, 90);
    EXPECT_EQ(target.pixels, (std::vector<std::uint32_t>{3, 6, 2, 5, 1, 4}));
}

TEST(RotateBitmap, HalfTurnLosesNoRowOrColumn) {
    Image source{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    Image target{4, 2, {}};
    RotateBitmap(source, target, 180);
    EXPECT_EQ(target.pixels, (std::vector<std::uint32_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    // The target is two columns wider than the picture, which lands in the middle with (6 - 4) / 2
    // = 1 column free on either side.
    Image wider{6, 2, std::vector<std::uint32_t>(12, 0)};
    RotateBitmap(source, wider, -180);
    EXPECT_EQ(wider.pixels, (std::vector<std::uint32_t>{0, 8, 7, 6, 5, 0, 0, 4, 3, 2, 1, 0}));
}

}  // namespace
}  // namespace lks::labels
