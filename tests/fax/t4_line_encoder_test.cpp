/*
 * Checks the one-dimensional T.4 line encoder, first against exact bytes and then by reading its
 * output back with the page decoder. A text raster holds 1678 pixels, high bit first; its coded
 * line is a byte-aligned EOL, the white margin of 50 and the raster's runs, packed low bit first.
 * Encode codes a single raster, and DecodeLines takes one or more such lines joined together and
 * gives a page with one row for each. Bitmaps that fill the whole width have no margin and go
 * through testing::EncodePage instead.
 */
#include "fax/t4_line_encoder.h"

#include "fax/fax_converter.h"
#include "fax/fxf_page_decoder.h"
#include "tests/fax/fax_pages.h"

#include <gtest/gtest.h>

#include <random>

namespace lks::fax {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(const Bytes& raster) {
    auto converter = FaxConverter::CreateFaxFontConverter();
    const auto line = converter->EncodeFaxLine(raster);
    // Copied while the converter still exists, so the result does not depend on its lifetime.
    return Bytes(line.begin(), line.end());
}

// The runs of one coded line, as our decoder reads them: the page of that single line.
FaxBitmap DecodeLines(const Bytes& coded) {
    FxfPageDecoder decoder;
    decoder.ClearDecoderOptions(kDecodeDoubleHeight);
    FaxBitmap page;
    EXPECT_EQ(decoder.DecodeImage(coded, kFxfFine, false, page), 0);
    EXPECT_EQ(decoder.InvalidCodes(), 0);
    return page;
}

TEST(T4LineEncoder, BlankRasterCodesToSixBytes) {
    // White 1728 is the make-up code 010011011, closed by white 0, 00110101. Packed low bit first,
    // these 17 bits give B2, 59 and the lowest bit of 01.
    EXPECT_EQ(Encode(Bytes(kFaxRasterBytes, 0)), (Bytes{0x00, 0x80, 0xB2, 0x59, 0x01, 0x00}));
}

TEST(T4LineEncoder, BlackFirstPixelStartsWithAWhiteRunOfTheMargin) {
    Bytes raster(kFaxRasterBytes, 0);
    raster[0] = 0x80;
    const Bytes coded = Encode(raster);
    // EOL, white 50 (01010011), black 1 (010), white 1677 (make-up 1664 011000, 13 000011).
    // In time order 01010011 010 011000 000011 from bit 0 of byte 2, then the padding.
    EXPECT_EQ(coded, (Bytes{0x00, 0x80, 0xCA, 0x32, 0x60, 0x00}));
    const FaxBitmap page = DecodeLines(coded);
    ASSERT_EQ(page.height, 1);
    EXPECT_TRUE(page.Pixel(50, 0));
    EXPECT_FALSE(page.Pixel(49, 0));
    EXPECT_FALSE(page.Pixel(51, 0));
}

TEST(T4LineEncoder, EveryLineStartsWithAByteAlignedEol) {
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
        Bytes raster(kFaxRasterBytes);
        for (auto& b : raster) b = static_cast<std::uint8_t>(random());
        const Bytes coded = Encode(raster);
        // Low bit first, 00 80 reads as fifteen 0 bits and a 1: four fill bits, then the EOL's
        // eleven zeros and its 1.
        ASSERT_GE(coded.size(), 3u);
        EXPECT_EQ(coded[0], 0x00);
        EXPECT_EQ(coded[1], 0x80);
    }
}

// Random rasters, also ones whose last pixel differs from the one before: each line
// decodes to 1728 pixels, the margin white and the raster's 1678 pixels behind it.
TEST(T4LineEncoder, RandomRastersDecodeToMarginAndRaster) {
    std::mt19937 random(1);
    Bytes coded;
    std::vector<Bytes> rasters;
    for (int i = 0; i < 200; ++i) {
        Bytes raster(kFaxRasterBytes, 0);
        // A pixel is black when a number from 0 to 7 is below the threshold, so the rows range
        // from blank to solid. Row 5 has threshold 0 and starts blank; row 9 has 4 + 4 = 8 and
        // starts all black.
        const int density = i % 5;
        for (int x = 0; x < kFaxTextWidth; ++x)
            if (static_cast<int>(random() % 8) < density + (i % 3 == 0 ? 4 : 0))
                raster[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        // Pixel 1677 is the last one coded: byte 209, mask 0x04. Inverting it on odd rows leaves
        // row 9 with a final white run of one pixel.
        if (i % 2) raster[1677 / 8] ^= static_cast<std::uint8_t>(0x80 >> (1677 % 8));
        for (int x = kFaxTextWidth; x < 4096 * 8 && i % 7 == 0; x += 3)
            raster[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));  // beyond the line
        const Bytes line = Encode(raster);
        coded.insert(coded.end(), line.begin(), line.end());
        rasters.push_back(raster);
    }
    const FaxBitmap page = DecodeLines(coded);
    ASSERT_EQ(page.height, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < kFaxLineWidth; ++x) {
            // The margin test comes first and keeps x - 50 from going negative.
            const bool want =
                x >= kFaxLeftMargin && ((rasters[y][(x - 50) / 8] >> (7 - (x - 50) % 8)) & 1);
            ASSERT_EQ(x < page.width && page.Pixel(x, y), want) << x << ", " << y;
        }
}

TEST(T4LineEncoder, FullWidthLinesWithoutMargin) {
    for (const int width : {kFaxLineWidth, kFaxWideLineWidth}) {
        FaxBitmap bitmap = testing::MakeBitmap(width, 3);
        // The growing steps set pixels 0, 1, 3, 7, 10, 11 and so on, which mixes short runs. The
        // next row is solid black, and the last has its only black pixel at the right edge.
        for (int x = 0; x < width; x += 1 + x % 5) testing::SetPixel(bitmap, x, 0);
        for (int x = 0; x < width; ++x) testing::SetPixel(bitmap, x, 1);
        testing::SetPixel(bitmap, width - 1, 2);
        const FaxBitmap page = DecodeLines(testing::EncodePage(bitmap));
        EXPECT_EQ(testing::CompareBitmaps(bitmap, page), "") << width;
    }
}

TEST(T4LineEncoder, EndOfPageIsAlwaysTheSameTwelveBytes) {
    auto converter = FaxConverter::CreateFaxFontConverter();
    Bytes raster(kFaxRasterBytes, 0xA5);
    // A line is coded first to show that nothing of it leaks into the end of page.
    converter->EncodeFaxLine(raster);
    std::array<std::uint8_t, 16> out{};
    ASSERT_EQ(converter->EncodeEndOfPage(out), 12u);
    // Low bit first these are seven EOLs: 4 fill bits + 7 x 12 = 88 bits, or 11 bytes, and a
    // closing zero byte.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12),
              (Bytes{0x00, 0x80, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80, 0x00, 0x08, 0x80, 0x00}));
    // One byte too few gives 0, not a shortened sequence.
    std::array<std::uint8_t, 11> small{};
    EXPECT_EQ(converter->EncodeEndOfPage(small), 0u);
}

}  // namespace
}  // namespace lks::fax
