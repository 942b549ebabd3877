/*
 * Feeds T.4 code bits to FxfPageDecoder and checks the bitmaps that come back. BitStream spells
 * out streams by hand where the exact bits matter, such as fill or broken codes; Lines and
 * CodeLines draw a bitmap and run it through the encoder where the picture matters. Decode checks
 * the result code and hands back the page. The last test goes through a file instead, with raw and
 * line record storage.
 */
#include "fax/fxf_page_decoder.h"

#include "fax/fax_error.h"
#include "fax/t4_line_encoder.h"
#include "tests/fax/fax_pages.h"
#include "tests/platform/scratch_folder.h"

#include <gtest/gtest.h>

namespace lks::fax {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes bits in time order into bytes, first bit in bit 0.
class BitStream {
  public:
    // A new zero byte is added whenever count_ is at a multiple of 8, then ones are set from bit 0
    // upwards. "010011011" sets bits 1, 4, 5 and 7 of the first byte, 0xB2, and bit 0 of the next,
    // 0x01.
    BitStream& Bits(std::string_view bits) {
        for (char c : bits) {
            if (count_ % 8 == 0) bytes_.push_back(0);
            if (c == '1') bytes_.back() |= static_cast<std::uint8_t>(1 << (count_ % 8));
            ++count_;
        }
        return *this;
    }
    BitStream& Zeros(int n) { return Bits(std::string(static_cast<std::size_t>(n), '0')); }
    BitStream& Eol() { return Bits("000000000001"); }
    // Three EOLs in a row end a page.
    BitStream& PageEnd() { return Eol().Eol().Eol(); }
    // A line: white 1728 (make-up 1728, terminating 0) or a black pixel run pattern.
    BitStream& BlankLine() { return Bits("010011011").Bits("00110101"); }
    // Moves count_ up to the next byte boundary first, leaving zeros as padding, so that the
    // appended bytes and any Bits after them start in a fresh byte.
    BitStream& Bytes(const ::lks::fax::Bytes& more) {
        while (count_ % 8) ++count_;
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        count_ += static_cast<int>(more.size()) * 8;
        return *this;
    }
    const ::lks::fax::Bytes& Get() const { return bytes_; }

  private:
    ::lks::fax::Bytes bytes_;
    int count_ = 0;
};

FaxBitmap Decode(FxfPageDecoder& decoder, const Bytes& image, std::uint16_t flags = kFxfFine,
                 int expected = 0) {
    FaxBitmap page;
    EXPECT_EQ(decoder.DecodeImage(image, flags, false, page), expected);
    return page;
}

Bytes CodeLines(const FaxBitmap& bitmap) {
    return testing::EncodePage(bitmap);
}

// Black covers columns blackFrom to blackTo - 1 on each line; with the default -1 the inner loop
// never runs and the page is blank.
FaxBitmap Lines(int count, int blackFrom = -1, int blackTo = -1, int width = kFaxLineWidth) {
    FaxBitmap bitmap = testing::MakeBitmap(width, count);
    for (int y = 0; y < count; ++y)
        for (int x = blackFrom; x >= 0 && x < blackTo; ++x) testing::SetPixel(bitmap, x, y);
    return bitmap;
}

TEST(FxfPageDecoder, RunsBeforeTheFirstEolAreIgnored) {
    FxfPageDecoder decoder;
    // Black-looking data (white 0, black 1728) before the first EOL, then one blank line.
    const Bytes image = BitStream()
                            .Bits("00110101")
                            .Bits("0000001100101")
                            .Bits("0000110111")
                            .Eol()
                            .BlankLine()
                            .PageEnd()
                            .Get();
    // The early runs add up to a full 1728 pixels, so their length can't rule them out, just the
    // missing EOL; kept, they would make the height 2.
    const FaxBitmap page = Decode(decoder, image);
    EXPECT_EQ(page.height, 1);
    EXPECT_EQ(testing::CompareBitmaps(Lines(1), page), "");
}

TEST(FxfPageDecoder, OnlyLinesOfExactly1728Or2048PixelsAreKept) {
    FxfPageDecoder decoder;
    // 1727 pixels: white make-up 1664 (011000) and terminating 63 (00110100).
    const Bytes image = BitStream()
                            .Eol()
                            .Bits("011000")
                            .Bits("00110100")
                            .Eol()
                            .BlankLine()
                            .Eol()
                            .Bits("000000010011")
                            .Bits("00110101")  // white 2048
                            .Eol()
                            .Bits("011000")
                            .Bits("00110100")
                            .Bits("010")  // 1727 + black 1
                            .PageEnd()
                            .Get();
    // Of the four lines the first is dropped at 1664 + 63 = 1727 pixels. The last has the same
    // white runs plus one black pixel, which makes 1728, so it becomes row 2 with column 1727
    // black.
    const FaxBitmap page = Decode(decoder, image);
    EXPECT_EQ(page.height, 3);
    EXPECT_FALSE(page.Pixel(0, 2)) << "white to 1727";
    const FaxBitmap last = testing::MakeBitmap(1728, 3);
    FaxBitmap expected = last;
    testing::SetPixel(expected, 1727, 2);
    EXPECT_EQ(testing::CompareBitmaps(expected, page), "");
}

// However many fill zeros stand before an EOL, the EOL is found and no line is lost.
TEST(FxfPageDecoder, FillZerosBeforeAnEolResynchronise) {
    // An EOL brings eleven zeros of its own, so a fill of 40 puts 51 zeros before the 1. Such a
    // run must pass as fill and not count as an invalid code.
    for (const int fill : {0, 1, 5, 12, 13, 40}) {
        FxfPageDecoder decoder;
        BitStream stream;
        stream.Eol();
        for (int line = 0; line < 3; ++line)
            stream.Bits("011000").Bits("00110100").Bits("010").Zeros(fill).Eol();
        stream.Eol().Eol();
        const FaxBitmap page = Decode(decoder, stream.Get());
        EXPECT_EQ(page.height, 3) << fill << " fill zeros";
        EXPECT_EQ(decoder.InvalidCodes(), 0) << fill;
    }
}

TEST(FxfPageDecoder, InvalidCodeSkipsToTheNextEol) {
    FxfPageDecoder decoder;
    // Thirteen bits that are no code in the black tree after white 0.
    const Bytes image =
        BitStream().Eol().Bits("00110101").Bits("0000000011111").Eol().BlankLine().PageEnd().Get();
    const FaxBitmap page = Decode(decoder, image);
    EXPECT_EQ(page.height, 1);
    EXPECT_GE(decoder.InvalidCodes(), 1);
}

TEST(FxfPageDecoder, WhitespaceLimitsSqueezeLongBlankRuns) {
    struct Case {
        int blankThenText;
        int trailingBlank;
        int expectedHeight;
    };
    // Limits 10 and 2 cut a run of ten or more blank lines to two: 15 blanks and a text line give
    // 2 + 1 = 3, while 9 blanks stay and give 10. The last case has both, 10 cut to 2 and 9 kept,
    // so 12 lines.
    for (const Case c :
         {Case{15, 0, 2 + 1}, Case{9, 0, 9 + 1}, Case{0, 15, 1 + 2}, Case{10, 9, 2 + 1 + 9}}) {
        FaxBitmap bitmap = Lines(c.blankThenText + 1 + c.trailingBlank);
        testing::SetPixel(bitmap, 5, c.blankThenText);
        FxfPageDecoder decoder;
        ASSERT_EQ(decoder.SetWhitespaceLimits(10, 2), 0);
        const FaxBitmap page = Decode(decoder, CodeLines(bitmap));
        EXPECT_EQ(page.height, c.expectedHeight) << c.blankThenText << "/" << c.trailingBlank;
    }
}

TEST(FxfPageDecoder, BadWhitespaceLimitsAreRefusedAndKeepTheOldOnes) {
    FxfPageDecoder decoder;
    // In both refused pairs the second number is above the first. With 3 and 1 in force, the five
    // blank lines before the text shrink to one, which gives the height 2.
    ASSERT_EQ(decoder.SetWhitespaceLimits(3, 1), 0);
    EXPECT_EQ(decoder.SetWhitespaceLimits(0, 5), fax_code::kBadArgument);
    EXPECT_EQ(decoder.SetWhitespaceLimits(2, 5), fax_code::kBadArgument);
    FaxBitmap bitmap = Lines(6);
    testing::SetPixel(bitmap, 0, 5);
    EXPECT_EQ(Decode(decoder, CodeLines(bitmap)).height, 2) << "limits 3 and 1 still hold";
}

TEST(FxfPageDecoder, StandardPagesDoubleInHeightOrHalveInWidth) {
    const FaxBitmap bitmap = Lines(1100, 0, 100);
    FxfPageDecoder decoder;  // double height by default
    EXPECT_EQ(Decode(decoder, CodeLines(bitmap), 0).height, 2200);
    EXPECT_EQ(Decode(decoder, CodeLines(bitmap), kFxfFine).height, 1100);

    // Choosing half width drops the default double height. The 100 black pixels become 50, columns
    // 0 to 49, and the width rounds up to 64, four steps of 16.
    decoder.SetDecoderOptions(kDecodeHalfWidth);
    EXPECT_EQ(decoder.Options() & (kDecodeDoubleHeight | kDecodeHalfWidth), kDecodeHalfWidth);
    const FaxBitmap half = Decode(decoder, CodeLines(bitmap), 0);
    EXPECT_EQ(half.height, 1100);
    EXPECT_EQ(half.width, 64) << "50 black pixels";
    EXPECT_TRUE(half.Pixel(49, 0));
    EXPECT_FALSE(half.Pixel(50, 0));

    decoder.SetDecoderOptions(kDecodeHalfWidth | kDecodeDoubleHeight);
    EXPECT_EQ(decoder.Options() & (kDecodeDoubleHeight | kDecodeHalfWidth), kDecodeHalfWidth)
        << "both at once is ignored";
}

TEST(FxfPageDecoder, PageIsAsWideAsItsRightmostBlackPixelInSteps16) {
    FxfPageDecoder decoder;
    const FaxBitmap page = Decode(decoder, CodeLines(Lines(4, 0, 100)));
    EXPECT_EQ(page.width, 112);
    // A black pixel in column 2000 needs 2001 columns; 125 steps of 16 give 2000, one too few, so
    // the width is 2016.
    EXPECT_EQ(Decode(decoder, CodeLines(Lines(4, 2000, 2001, 2048))).width, 2016);
    const FaxBitmap blank = Decode(decoder, CodeLines(Lines(4)));
    EXPECT_EQ(blank.height, 4) << "a blank page keeps its lines";
    EXPECT_EQ(Decode(decoder, {}).height, 0) << "no lines, no bitmap";
}

TEST(FxfPageDecoder, InvertedPagesStoreWhiteAsOne) {
    FxfPageDecoder decoder;
    FaxBitmap page;
    ASSERT_EQ(decoder.DecodeImage(CodeLines(Lines(2, 0, 20)), kFxfFine, true, page), 0);
    EXPECT_FALSE(page.Pixel(0, 0));
    EXPECT_TRUE(page.Pixel(20, 1));
}

TEST(FxfPageDecoder, YieldHookCanEndDecoding) {
    FxfPageDecoder decoder;
    int calls = 0;
    // The hook allows the first call and refuses the second. Its answer stays false afterwards, so
    // the second decode succeeds just because clearing kDecodeYield keeps the hook from being
    // asked.
    decoder.SetYieldHook([&calls] { return ++calls < 2; });
    Decode(decoder, CodeLines(Lines(100, 0, 8)), kFxfFine, fax_code::kQuitMessage);
    EXPECT_EQ(calls, 2);
    decoder.ClearDecoderOptions(kDecodeYield);
    Decode(decoder, CodeLines(Lines(100, 0, 8)), kFxfFine, 0);
}

TEST(FxfPageDecoder, PagesWithTooManyLinesAreRefused) {
    BitStream stream;
    // The <= writes one line more than kMaxPageLines.
    for (int i = 0; i <= kMaxPageLines; ++i) stream.Eol().BlankLine();
    FxfPageDecoder decoder;
    Decode(decoder, stream.Get(), kFxfFine, fax_code::kNotFxfFile);
}

TEST(FxfPageDecoder, DecodesPagesOfFilesInBothStorages) {
    lks::testing::ScratchFolder folder;
    const FaxBitmap first = Lines(30, 10, 40);
    const FaxBitmap second = Lines(20, 1700, 1728);
    Bytes records;
    T4LineEncoder encoder;
    for (int y = 0; y < second.height; ++y) {
        const auto line = encoder.EncodeLine(std::span(second.bits.data() + y * 216, 216));
        records.push_back(static_cast<std::uint8_t>(line.size()));
        records.push_back(0);
        records.insert(records.end(), line.begin(), line.end());
    }
    const std::string path = (folder / "two.fxf").string();
    testing::WriteFxfBytes(
        path, {{kFxfFine, CodeLines(first)}, {kFxfFine | kFxfLineRecords, records}}, 80);
    FxfPageDecoder decoder;
    FaxBitmap page;
    // Page 2 is decoded before page 1 on one decoder, so nothing left from the record page may
    // spoil the raw page after it.
    ASSERT_EQ(decoder.DecodeFxfPage(path, 2, false, page), 0);
    EXPECT_EQ(testing::CompareBitmaps(second, page), "");
    EXPECT_EQ(decoder.PageHeader().flags, kFxfFine | kFxfLineRecords);
    ASSERT_EQ(decoder.DecodeFxfPage(path, 1, false, page), 0);
    EXPECT_EQ(testing::CompareBitmaps(first, page), "");
    EXPECT_EQ(decoder.DecodeFxfPage(path, 3, false, page), fax_code::kNotFxfFile);
    EXPECT_EQ(decoder.DecodeFxfPage((folder / "none.fxf").string(), 1, false, page),
              fax_code::kFileNotFound);
}

}  // namespace
}  // namespace lks::fax
