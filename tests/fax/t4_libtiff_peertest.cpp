// Our T.4 coding against libtiff: our encoder's lines decode with fax2tiff to exactly the
// bitmap we coded, and our decoder reads what tiffcp codes to exactly libtiff's bitmap.

#include "fax/fax_converter.h"
#include "fax/fxf_page_decoder.h"
#include "tests/fax/fax_pages.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

namespace lks::fax {
namespace {

using testing::TestPage;

// One page pattern at one resolution. The fine flag reaches the tools in two ways: as 196 or 98
// lines per inch for fax2tiff, and as kFxfFine in the page flags of the FXF file.
struct PageCase {
    TestPage page;
    bool fine;
};

// GoogleTest wants unique names made of letters, digits and underscores. The suffix keeps apart
// the patterns that kCases lists at both resolutions.
std::string CaseName(const ::testing::TestParamInfo<PageCase>& info) {
    return std::string(testing::TestPageName(info.param.page)) +
           (info.param.fine ? "_fine" : "_standard");
}

const PageCase kCases[] = {
    {TestPage::Blank, false},  {TestPage::AllBlack, false}, {TestPage::Stripes, false},
    {TestPage::Text, false},   {TestPage::Text, true},      {TestPage::Scanned, false},
    {TestPage::Scanned, true}, {TestPage::Stripes, true},
};

// The helpers write fixed file names into the folder, so a second call in the same test replaces
// the files of the first. Results are returned as bitmaps in memory and outlast that.
class LibtiffPages : public ::testing::TestWithParam<PageCase> {
  protected:
    lks::testing::ScratchFolder folder_;

    // libtiff's reading of a TIFF file, through tiffcp to an uncompressed copy.
    static FaxBitmap Uncompressed(const std::filesystem::path& tiff) {
        // The copy goes beside the input under a fixed name, so the input itself must not be
        // called plain.tif.
        const auto plain = tiff.parent_path() / "plain.tif";
        const auto log = tiff.parent_path() / "tiffcp.log";
        // This has to be EXPECT: a fatal ASSERT cannot be used in a function that returns a value.
        // After a failure the code still goes on to read plain.tif, and tiffcp's own log is in the
        // message.
        EXPECT_EQ(testing::RunProgram({"tiffcp", "-c", "none", tiff.string(), plain.string()}, log),
                  0)
            << lks::testing::ReadText(log);
        return testing::TiffBitmap(testing::ReadTiff(plain));
    }

    // fax2tiff counts zero padding of 11 bits or more at the very end as one more row, so
    // the padding bytes after the last line are left off.
    FaxBitmap Fax2Tiff(std::vector<std::uint8_t> coded, bool fine) {
        while (!coded.empty() && coded.back() == 0) coded.pop_back();
        testing::WriteBytes(folder_ / "page.g3", coded);
        // Raw Group 3 data has no header, so the options describe it: one-dimensional, low bit
        // first, 0 as white. No width is given, which leaves fax2tiff at its default of 1728
        // pixels.
        const int code = testing::RunProgram(
            {"fax2tiff", "-3", "-1", "-L", "-W", "-R", fine ? "196" : "98", "-o",
             (folder_ / "out.tif").string(), (folder_ / "page.g3").string()},
            folder_ / "fax2tiff.log");
        EXPECT_EQ(code, 0) << lks::testing::ReadText(folder_ / "fax2tiff.log");
        return Uncompressed(folder_ / "out.tif");
    }

    // tiffcp's modified Huffman data for the page, and libtiff's own reading of it.
    std::pair<testing::TiffImage, FaxBitmap> Tiffcp(const FaxBitmap& page,
                                                    const std::string& options) {
        testing::WriteBilevelTiff(folder_ / "in.tif", page, 196);
        const auto log = folder_ / "tiffcp.log";
        // The options are appended to the codec name and need their own leading colon, as in
        // "g3:1d:fill". The huge row count per strip keeps the page in one strip, so its codes are
        // one unbroken run.
        EXPECT_EQ(
            testing::RunProgram({"tiffcp", "-c", "g3:1d" + options, "-f", "lsb2msb", "-r", "100000",
                                 (folder_ / "in.tif").string(), (folder_ / "g3.tif").string()},
                                log),
            0)
            << lks::testing::ReadText(log);
        return {testing::ReadTiff(folder_ / "g3.tif"), Uncompressed(folder_ / "g3.tif")};
    }
};

TEST_P(LibtiffPages, OurEncodingDecodesWithFax2tiffToTheSameBitmap) {
    const FaxBitmap page = testing::MakeTestPage(GetParam().page, GetParam().fine);
    // The lines alone: fax2tiff reads the end-of-page EOLs as further, empty rows.
    const FaxBitmap theirs = Fax2Tiff(testing::EncodePage(page, false), GetParam().fine);
    // CompareBitmaps returns an empty string for equal bitmaps, so a failure prints its account of
    // the difference.
    EXPECT_EQ(testing::CompareBitmaps(page, theirs), "");
}

TEST_P(LibtiffPages, TiffcpCodingDecodesWithOursToLibtiffsBitmap) {
    const FaxBitmap page = testing::MakeTestPage(GetParam().page, GetParam().fine);
    // With ":fill" tiffcp puts zero bits before an EOL so that it ends on a byte boundary; without
    // it an EOL may end at any bit. The decoder has to find both.
    for (const std::string options : {"", ":fill"}) {
        SCOPED_TRACE("g3:1d" + options);
        const auto [coded, theirs] = Tiffcp(page, options);
        // In TIFF's tags, compression 3 is Group 3, fill order 2 is low bit first, and bit 0 of
        // the T4 options marks two-dimensional coding. A mismatch here would make the later
        // comparison meaningless.
        ASSERT_EQ(coded.compression, 3);
        ASSERT_EQ(coded.fillOrder, 2);
        ASSERT_EQ(coded.t4Options & 1, 0u) << "not one-dimensional";
        ASSERT_EQ(testing::CompareBitmaps(page, theirs), "") << "libtiff changed the page";

        // The strip's bare codes become the one page of an FXF file, because DecodeFxfPage reads
        // from a file. It is asked for page 1, so pages count from 1.
        testing::WriteFxfBytes(
            folder_ / "page.fxf",
            {{static_cast<std::uint16_t>(GetParam().fine ? kFxfFine : 0), coded.data}});
        FxfPageDecoder decoder;
        // The result is compared pixel for pixel with libtiff's bitmap, so neither dimension may
        // be scaled.
        decoder.ClearDecoderOptions(kDecodeDoubleHeight | kDecodeHalfWidth);
        FaxBitmap ours;
        ASSERT_EQ(decoder.DecodeFxfPage((folder_ / "page.fxf").string(), 1, false, ours), 0);
        EXPECT_EQ(testing::CompareBitmaps(theirs, ours), "");
        EXPECT_EQ(decoder.InvalidCodes(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, LibtiffPages, ::testing::ValuesIn(kCases), CaseName);

// Header lines as the sender codes them: text in the fax font behind the 50-pixel margin.
TEST(LibtiffHeaderLines, ConverterLinesDecodeWithFax2tiffToMarginAndText) {
    lks::testing::ScratchFolder folder;
    for (const bool fine : {false, true}) {
        auto converter = FaxConverter::CreateFaxFontConverter();
        ASSERT_EQ(converter->LoadFaxFont(16, fine), 0);
        const std::string text =
            "12/12/2026 17:08  FROM: Larkspur +49 30 1234567   TO: 555-0100   P.1/3";
        FaxBitmap expected = testing::MakeBitmap(kFaxLineWidth, converter->RowCount());
        std::vector<std::uint8_t> coded;
        // RenderTextRow counts rows from 1 and the bitmap from 0, hence row - 1 below.
        for (int row = 1; row <= converter->RowCount(); ++row) {
            std::vector<std::uint8_t> raster(kFaxRasterBytes, 0);
            converter->RenderTextRow(text, row, raster);
            // The raster holds the leftmost pixel in the high bit. Pixel 10 is bit 7 - 2 = 5 of
            // byte 1 and belongs at column 50 + 10 = 60, since the encoder adds the margin itself.
            for (int x = 0; x < kFaxTextWidth; ++x)
                if ((raster[x / 8] >> (7 - x % 8)) & 1)
                    testing::SetPixel(expected, kFaxLeftMargin + x, row - 1);
            const auto line = converter->EncodeFaxLine(raster);
            coded.insert(coded.end(), line.begin(), line.end());
        }
        while (!coded.empty() && coded.back() == 0) coded.pop_back();
        testing::WriteBytes(folder / "header.g3", coded);
        ASSERT_EQ(testing::RunProgram({"fax2tiff", "-o", (folder / "out.tif").string(),
                                       (folder / "header.g3").string()},
                                      folder / "log"),
                  0);
        ASSERT_EQ(testing::RunProgram({"tiffcp", "-c", "none", (folder / "out.tif").string(),
                                       (folder / "plain.tif").string()},
                                      folder / "log"),
                  0);
        EXPECT_EQ(testing::CompareBitmaps(
                      expected, testing::TiffBitmap(testing::ReadTiff(folder / "plain.tif"))),
                  "");
    }
}

}  // namespace
}  // namespace lks::fax
