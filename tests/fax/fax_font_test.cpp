/*
 * Checks how a header line of text becomes rows of fax raster, both from the fax font resource and
 * from a painter that draws system fonts. A test loads a font, then asks RenderTextRow for one row
 * at a time, counted from 1, in a raster whose top bit in each byte is the leftmost pixel. Whole
 * header lines are compared with golden PBM files. Hand-made font resources and a patterned
 * painter serve where exact pixel positions have to be worked out.
 */
#include "fax/fax_converter.h"

#include "fax/fax_error.h"
#include "fax/fxf_page_decoder.h"
#include "tests/fax/fax_pages.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lks::fax {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The text line's rows as a bitmap as wide as the raster.
FaxBitmap RenderLine(FaxConverter& converter, std::string_view text, int width = kFaxTextWidth) {
    // The width is rounded up to a multiple of 16, so 1678 becomes 1680. Converter rows count from
    // 1 and bitmap rows from 0, hence the row - 1 below.
    FaxBitmap bitmap = testing::MakeBitmap((width + 15) / 16 * 16, converter.RowCount());
    for (int row = 1; row <= converter.RowCount(); ++row) {
        Bytes raster(kFaxRasterBytes, 0);
        converter.RenderTextRow(text, row, raster);
        for (int x = 0; x < width; ++x)
            if ((raster[x / 8] >> (7 - x % 8)) & 1) testing::SetPixel(bitmap, x, row - 1);
    }
    return bitmap;
}

// With LKS_UPDATE_GOLDEN set, the new picture replaces the golden file before the comparison, so
// such a run accepts whatever was drawn. Look at the changed files before keeping them.
void ExpectGolden(const FaxBitmap& bitmap, const std::string& name) {
    const std::string golden =
        std::string(LKS_TEST_SOURCE_DIR) + "/tests/fixtures/fax/" + name + ".pbm";
    const std::string actual = testing::ToPbm(bitmap);
    if (std::getenv("LKS_UPDATE_GOLDEN")) lks::testing::WriteText(golden, actual);
    EXPECT_EQ(actual, lks::testing::ReadText(golden)) << "golden bitmap " << golden;
}

struct FontCase {
    int size;
    bool fine;
    int rows;
    int width;
    const char* golden;
};

class FaxFontTest : public ::testing::TestWithParam<FontCase> {};

// The last three characters have codes above 0x7F, so glyphs from the upper half of the font are
// compared too. The text has 61 characters and fits in the 72 cells that are drawn.
TEST_P(FaxFontTest, HeaderLineMatchesItsGoldenBitmap) {
    auto converter = FaxConverter::CreateFaxFontConverter();
    ASSERT_EQ(converter->LoadFaxFont(GetParam().size, GetParam().fine), 0);
    EXPECT_EQ(converter->RowCount(), GetParam().rows);
    EXPECT_EQ(converter->GlyphWidth(), GetParam().width);
    const FaxBitmap line = RenderLine(
        *converter, "12/12/26 17:08 FROM: Larkspur Fax  TO: +1-555-0100  P.1/2 \xC4\xE9\xDF",
        72 * GetParam().width);
    ExpectGolden(line, GetParam().golden);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FaxFontTest,
                         ::testing::Values(FontCase{16, false, 8, 12, "header_small_standard"},
                                           FontCase{16, true, 16, 12, "header_small_fine"},
                                           FontCase{48, false, 16, 20, "header_large_standard"},
                                           FontCase{48, true, 32, 20, "header_large_fine"}),
                         [](const auto& info) { return std::string(info.param.golden); });

// Row y of the fine line must equal row y / 2 of the standard one, so rows 0 and 1 both match row
// 0. Forty pixels cover the two glyphs of 20.
TEST(FaxFont, FineRowsAreTheStandardRowsTwice) {
    auto standard = FaxConverter::CreateFaxFontConverter();
    auto fine = FaxConverter::CreateFaxFontConverter();
    ASSERT_EQ(standard->LoadFaxFont(48, false), 0);
    ASSERT_EQ(fine->LoadFaxFont(48, true), 0);
    const FaxBitmap a = RenderLine(*standard, "Wy");
    const FaxBitmap b = RenderLine(*fine, "Wy");
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(b.Pixel(x, y), a.Pixel(x, y / 2)) << x << "," << y;
}

// The small standard font has rows 1 to 8, so 0 and 9 lie just outside. The 0x5A filling would
// reveal clearing as well as drawing.
TEST(FaxFont, RowsOutsideTheLineChangeNothing) {
    auto converter = FaxConverter::CreateFaxFontConverter();
    ASSERT_EQ(converter->LoadFaxFont(16, false), 0);
    Bytes raster(kFaxRasterBytes, 0x5A);
    converter->RenderTextRow("HHHH", 0, raster);
    converter->RenderTextRow("HHHH", 9, raster);
    EXPECT_EQ(raster, Bytes(kFaxRasterBytes, 0x5A));
}

TEST(FaxFont, GlyphsLandOnTheirBitPositions) {
    // A resource whose small glyph 'A' is a full row of 12 pixels.
    Bytes resource(kFaxFontResourceSize, 0);
    // A small glyph takes 16 bytes, two for each of its 8 rows; 0xFF 0xF0 sets the first 12 bits.
    // In " A A" the glyphs cover pixels 12 to 23 and 36 to 47, so each starts in the middle of a
    // byte, which gives the 0x0F 0xFF pairs expected below.
    for (int row = 0; row < 8; ++row) {
        resource['A' * 16 + row * 2] = 0xFF;
        resource['A' * 16 + row * 2 + 1] = 0xF0;
    }
    auto converter = FaxConverter::CreateFaxFontConverter();
    ASSERT_EQ(converter->LoadFaxFont(resource, 16, false), 0);
    Bytes raster(kFaxRasterBytes, 0);
    converter->RenderTextRow(" A A", 3, raster);
    EXPECT_EQ(Bytes(raster.begin(), raster.begin() + 7),
              (Bytes{0x00, 0x0F, 0xFF, 0x00, 0x0F, 0xFF, 0x00}));
}

// 140 characters of 12 pixels are 1680 pixels; the coded line keeps 1678 of them.
TEST(FaxFont, HeaderOf140CharactersIsCutByTwoPixels) {
    Bytes resource(kFaxFontResourceSize, 0);
    for (int row = 0; row < 8; ++row) resource['#' * 16 + row * 2 + 1] = 0x30;  // pixels 10 and 11
    auto converter = FaxConverter::CreateFaxFontConverter();
    ASSERT_EQ(converter->LoadFaxFont(resource, 16, false), 0);
    Bytes raster(kFaxRasterBytes, 0);
    converter->RenderTextRow(std::string(140, '#'), 1, raster);
    EXPECT_EQ(raster[1679 / 8] & 0x03, 0x03) << "pixels 1678 and 1679 are drawn into the raster";
    const auto coded = converter->EncodeFaxLine(raster);
    FxfPageDecoder decoder;
    FaxBitmap page;
    ASSERT_EQ(decoder.DecodeImage(Bytes(coded.begin(), coded.end()), kFxfFine, false, page), 0);
    ASSERT_EQ(page.height, 1);
    // On the page the text starts 50 pixels in. The last but one glyph has its pixel 10 at raster
    // position 138 * 12 + 10 = 1666, which is page column 1716. Raster pixel 1678 would land on
    // column 1728, just past the line.
    EXPECT_TRUE(page.Pixel(50 + 139 * 12 - 2, 0)) << "the previous glyph";
    EXPECT_LE(page.width, kFaxLineWidth) << "pixels 1678 and 1679 of the raster are cut";
}

TEST(FaxFont, BadResourceIsRefused) {
    auto converter = FaxConverter::CreateFaxFontConverter();
    EXPECT_EQ(converter->LoadFaxFont(Bytes(100, 0), 16, false), fax_code::kFontResourceBad);
    EXPECT_EQ(FaxErrorText(fax_code::kFontResourceBad), "FXFAX.FNT not found, or resource bad");
}

// A painter that draws a fixed pattern: pixel x of every row is black when x % 3 == 0.
class PatternPainter : public FaxTextPainter {
  public:
    explicit PatternPainter(int height) : height_(height) {}
    // The height grows with the point size: a painter made with 20 gives 20 rows at 10 points and
    // 40 at 20 points.
    int TextHeight(const FaxTextFont& font) override {
        lastPointSize = font.pointSize;
        return height_ * font.pointSize / 10;
    }
    std::vector<std::uint8_t> DrawText(const FaxTextFont&, std::string_view, int width,
                                       int height) override {
        ++draws;
        const int bytes = BytesPerRow(width);
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(bytes) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; x += 3)
                bits[y * bytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        return bits;
    }
    int lastPointSize = 0;
    int draws = 0;

  private:
    int height_;
};

TEST(WindowsFontConverter, StandardModeDoublesTheLeftHalfAndFineCopiesRows) {
    auto painter = std::make_unique<PatternPainter>(20);
    PatternPainter* fake = painter.get();
    auto converter = FaxConverter::CreateWindowsFontConverter(std::move(painter));
    ASSERT_EQ(converter->SetConverterFont({"Liberation Sans", 10}, false), 0);
    EXPECT_EQ(converter->RowCount(), 20);
    Bytes raster(kFaxRasterBytes, 0);
    // Row 1 makes the painter draw the whole text, and row 2 is taken from that stored drawing.
    // Asking for a later row without row 1 first would not draw the text.
    converter->RenderTextRow("x", 1, raster);
    converter->RenderTextRow("x", 2, raster);
    EXPECT_EQ(fake->draws, 1) << "drawn once, on row 1";
    // Pixels 0, 3, 6 doubled: 11 00 00 11 | 00 00 11 00 ...
    EXPECT_EQ(raster[0], 0xC3);
    EXPECT_EQ(raster[1], 0x0C);
    // Only the left 839 drawn pixels reach the page, as 1678 raster pixels.
    EXPECT_EQ(raster[kFaxTextWidth / 8 + 1], 0);

    // Fine mode asks the painter for twice the point size and copies its pixels one to one, so the
    // pattern appears undoubled.
    ASSERT_EQ(converter->SetConverterFont({"Liberation Sans", 10}, true), 0);
    EXPECT_EQ(fake->lastPointSize, 20);
    EXPECT_EQ(converter->RowCount(), 40);
    Bytes fine(kFaxRasterBytes, 0);
    converter->RenderTextRow("x", 1, fine);
    EXPECT_EQ(fine[0], 0x92);  // 1001 0010
}

// At 157 points the painter reports 20 * 157 / 10 = 314 rows, and 314 * 210 = 65940 bytes is over
// the limit. The refused font leaves the earlier row count of 20 in force.
TEST(WindowsFontConverter, FontTooLargeKeepsThePreviousOne) {
    auto converter = FaxConverter::CreateWindowsFontConverter(std::make_unique<PatternPainter>(20));
    ASSERT_EQ(converter->SetConverterFont({"Liberation Sans", 10}, false), 0);
    // 210 bytes a row: 313 rows exceed 65536 bytes.
    EXPECT_EQ(converter->SetConverterFont({"Liberation Sans", 157}, false),
              fax_code::kFontTooLarge);
    EXPECT_EQ(converter->RowCount(), 20);
}

}  // namespace
}  // namespace lks::fax
