/*
 * Feeds small RTF documents with pictures to the reader and checks the picture object that each
 * one leaves in the text. Bitmap data is built in memory by Dib, turned into the hex digits of a
 * picture group by Hex, and read by ReadRtf; OnlyObject and ImageOf then fetch the resulting
 * record and its image for the checks. Sizes are compared in twips, and painting is checked
 * through a canvas that records its calls. Further tests give damaged bitmap headers, links to
 * files that must stay unopened, a horizontal rule, and a save and load through the object stream.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_reader.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/richtext_document/rtf_read_support.h"

namespace lks::richtext {
namespace {

using testing::Chars;
using testing::ReadRtf;

// Gives two lowercase digits per byte, high half first, so 0xF0 becomes "f0". The loop variable is
// unsigned because a signed char above 0x7F would shift to a negative index into kDigits.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// Overwrites four bytes of s in place, lowest byte first, as bitmap headers store their numbers:
// 40 becomes 28 00 00 00. The string must already reach at + 4, since nothing here makes it
// longer.
void Put32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// An info header and rows of a 24-bit bitmap, every pixel of one colour.
std::string Dib(int32_t width, int32_t height, int32_t claimedWidth = 0,
                int32_t claimedHeight = 0) {
    // The whole header starts as zeros, so fields not set below, such as the compression at offset
    // 16, read as 0.
    std::string dib(40, '\0');
    Put32(dib, 0, 40);
    // A claimed size of 0 means "same as the real one". Any other value goes into the header
    // alone, while the rows below still follow width and height; this is how the damaged cases get
    // a header that disagrees with its data.
    Put32(dib, 4, static_cast<uint32_t>(claimedWidth != 0 ? claimedWidth : width));
    Put32(dib, 8, static_cast<uint32_t>(claimedHeight != 0 ? claimedHeight : height));
    dib[12] = 1;
    dib[14] = 24;
    // Bitmap rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and become 12,
    // while 4 pixels already take 12 and 96 pixels take 288.
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::string pixels;
    for (int32_t y = 0; y < height; ++y) {
        std::string r;
        // The bytes are blue, green and red in that order, so this colour reads back as 0xFFF02010
        // once an opaque alpha is put in front.
        for (int32_t x = 0; x < width; ++x) r += std::string("\x10\x20\xF0", 3);
        r.resize(row, '\0');
        pixels += r;
    }
    return dib + pixels;
}

// Uses EXPECT because an ASSERT macro returns without a value and does not compile in a function
// that returns a reference. The result points into text, which has to outlive it.
const TTextObj& OnlyObject(const TRtRTFText& text) {
    EXPECT_EQ(text.TextObjects().size(), 1u);
    return text.TextObjects().front();
}

// A reference has no null to return, so an object of another class ends the test with an
// exception, which GoogleTest reports as a failure.
const TRtOImage& ImageOf(const TTextObj& record) {
    const auto* image = dynamic_cast<const TRtOImage*>(record.Object.get());
    if (image == nullptr) throw std::logic_error("not a picture");
    return *image;
}

// At 96 pixels to the inch a pixel is 15 twips, so 96 x 48 pixels give 1440 x 720 twips without
// any goal size in the group. The picture stands as one object character between "a" and "b",
// hence the attribute at index 1, whose Tag leads back to the record by its Id.
TEST(RtfPicture, DibitmapGivesABitmapOfItsNaturalSize) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1 a{\\pict\\dibitmap0\\wbmbitspixel24\\picw96\\pich48 " +
                      Hex(Dib(96, 48)) + "}b}");
    EXPECT_EQ(Chars(text), std::u16string(u"a") + kObjectChar + u"b");
    const TTextObj& record = OnlyObject(text);
    const TRtOImage& image = ImageOf(record);
    EXPECT_EQ(image.Kind(), PictureKind::Bitmap);
    EXPECT_EQ(image.WidthTW(), 1440);
    EXPECT_EQ(image.HeightTW(), 720);
    EXPECT_EQ(record.Width, 1440);
    EXPECT_EQ(record.ObjMode, omInLine);
    EXPECT_EQ(testing::AttrAt(text, 1).Tag, record.Id);
    EXPECT_TRUE(CheckBitmapFile(image.Data()).has_value());
}

// The goal size replaces the natural one, and the scales are percentages of it: 1000 at 50 gives
// 500 and 500 at 200 gives 1000. The bitmap's own 4 x 2 pixels would come to only 60 x 30 twips.
TEST(RtfPicture, GoalSizeAndScale) {
    TRtRTFText text;
    ReadRtf(text,
            "{\\rtf1 {\\pict\\dibitmap0\\picwgoal1000\\pichgoal500\\picscalex50\\picscaley200 " +
                Hex(Dib(4, 2)) + "}}");
    const TRtOImage& image = ImageOf(OnlyObject(text));
    EXPECT_EQ(image.WidthTW(), 500);
    EXPECT_EQ(image.HeightTW(), 1000);
}

// In mapping mode 8 the picture's size is given in hundredths of a millimetre. 2540 of them are
// one inch, so the width is 1440 twips, and 1270 give 720.
TEST(RtfPicture, MetafileSizeFollowsTheMappingMode) {
    TRtRTFText text;
    const std::string metafile(40, '\x03');
    ReadRtf(text, "{\\rtf1 {\\pict\\wmetafile8\\picw2540\\pich1270 " + Hex(metafile) + "}}");
    const TRtOImage& image = ImageOf(OnlyObject(text));
    EXPECT_EQ(image.Kind(), PictureKind::Metafile);
    EXPECT_EQ(image.WidthTW(), 1440);
    EXPECT_EQ(image.HeightTW(), 720);
    // The placeable header in front of the metafile's own bytes.
    ASSERT_EQ(image.Data().size(), 22 + metafile.size());
    EXPECT_EQ(image.Data().substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
    // The checksum of a placeable header is the exclusive or of its first ten 16-bit words, stored
    // right after them at offset 20. The words are put together low byte first, and only the low
    // byte of the result is compared.
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= static_cast<uint16_t>(static_cast<uint8_t>(image.Data()[2 * i]) |
                                     (static_cast<uint8_t>(image.Data()[2 * i + 1]) << 8));
    EXPECT_EQ(static_cast<uint8_t>(image.Data()[20]), sum & 0xFF);
    EXPECT_EQ(image.Data().substr(22), metafile);
}

// A PNG picture keeps its goal size although no image is kept for it, so the layout still has the
// right room. Painting then writes the text "<Graphic>" in place of pixels.
TEST(RtfPicture, PngBlipStaysEmptyAndPaintsAPlaceholder) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1 {\\pict\\pngblip\\picwgoal600\\pichgoal300 89504e470d0a1a0a}}");
    const TTextObj& record = OnlyObject(text);
    const TRtOImage& image = ImageOf(record);
    EXPECT_EQ(image.Kind(), PictureKind::Empty);
    EXPECT_EQ(image.WidthTW(), 600);
    platform::RecordingCanvas canvas(96, 96);
    record.Object->PaintToCanvas(canvas, {0, 0, 40, 20});
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, "<Graphic>");
}

// The 3-pixel rows carry three bytes of padding, which must not turn up as pixels or widen the
// image. The file's bytes 10 20 F0 come out as red F0, green 20 and blue 10 behind a full alpha.
TEST(RtfPicture, BitmapPaintsItsPixels) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1 {\\pict\\dibitmap0 " + Hex(Dib(3, 2)) + "}}");
    platform::RecordingCanvas canvas(96, 96);
    OnlyObject(text).Object->PaintToCanvas(canvas, {0, 0, 30, 20});
    ASSERT_EQ(canvas.pictures.size(), 1u);
    const platform::Image& image = canvas.pictures[0].image;
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.Pixel(2, 1), 0xFFF02010u);
}

// Eight one-bit pixels fill one byte, and the second byte of each row is padding that
// "wbmwidthbytes2" accounts for. The digits therefore split into ff00 and 0000. Bitmap files
// usually store the bottom row first, so a conversion that merely copied the rows could swap the
// two.
TEST(RtfPicture, DeviceBitmapRowsRunFromTheTop) {
    TRtRTFText text;
    // 8 x 2 pixels, one bit each, rows of two bytes: the top row white, the bottom one black.
    ReadRtf(text,
            "{\\rtf1 {\\pict\\wbitmap0\\picw8\\pich2\\wbmbitspixel1\\wbmplanes1"
            "\\wbmwidthbytes2 ff000000}}");
    const TRtOImage& image = ImageOf(OnlyObject(text));
    ASSERT_EQ(image.Kind(), PictureKind::Bitmap);
    const platform::Image pixels = DecodeBitmapFile(image.Data());
    ASSERT_EQ(pixels.width, 8);
    EXPECT_EQ(pixels.Pixel(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixels.Pixel(3, 1), 0xFF000000u);
}

// A position word such as "ppar" takes the picture out of the line. The record is still listed
// among the text's objects, with its offsets and wrap mode, but the characters run from "a"
// straight to "b".
TEST(RtfPicture, AnchoredPictureInsertsNoCharacter) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1 a{\\pict\\ppar\\relx100\\rely200\\picwrap2\\dibitmap0 " +
                      Hex(Dib(2, 2)) + "}b}");
    EXPECT_EQ(Chars(text), u"ab");
    const TTextObj& record = OnlyObject(text);
    EXPECT_EQ(record.ObjMode, omParagraph);
    EXPECT_EQ(record.XOffset, 100);
    EXPECT_EQ(record.YOffset, 200);
    EXPECT_EQ(record.WrapMode, 2);
}

// Picture headers are checked against the data before anything is allocated.
struct DamagedDib {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores only.
    const char* name;
    std::string dib;
};

class DamagedPictures : public ::testing::TestWithParam<DamagedDib> {};

// A bitmap that fails its checks still leaves an object in the text, only with the kind Empty. The
// "x" behind the group shows that reading goes on after the bad data.
TEST_P(DamagedPictures, StayEmpty) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1 {\\pict\\dibitmap0 " + Hex(GetParam().dib) + "}x}");
    EXPECT_EQ(ImageOf(OnlyObject(text)).Kind(), PictureKind::Empty);
    EXPECT_EQ(Chars(text).back(), u'x');
}

// Changes the low byte of the header's bit count; the high byte at offset 15 stays 0, so the count
// equals bits.
std::string WithBits(std::string dib, char bits) {
    dib[14] = bits;
    return dib;
}

// Each case breaks one relation between header and data. "HugeDimensions" claims 100000 rows of
// 300000 bytes, 30 thousand million in all, over 16 bytes of pixels, which is also more than 32
// bits can count. "MoreRowsThanData" claims 40 rows of 12 bytes, 480 in all, where 48 are present.
// "ShortHeader" ends after 30 of the 40 header bytes, and "NoData" gives a picture group without
// any digits.
INSTANTIATE_TEST_SUITE_P(Headers, DamagedPictures,
                         ::testing::Values(DamagedDib{"HugeDimensions", Dib(2, 2, 100000, 100000)},
                                           DamagedDib{"MoreRowsThanData", Dib(4, 4, 4, 40)},
                                           DamagedDib{"NegativeWidth", Dib(2, 2, -5, 2)},
                                           DamagedDib{"OddBitCount", WithBits(Dib(2, 2), 7)},
                                           DamagedDib{"ShortHeader", Dib(2, 2).substr(0, 30)},
                                           DamagedDib{"NoData", std::string()}),
                         [](const ::testing::TestParamInfo<DamagedDib>& info) {
                             return std::string(info.param.name);
                         });

// Fields and picture groups that name files link to them; the reader opens none (a FIFO
// would block it).
class LinkedPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal. The directory must exist before the FIFO can be
        // made in it, and a failed ASSERT here keeps the test body from running.
        char pattern[] = "/tmp/lks-picture-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fifo_ = (dir_ / "logo.bmp").string();
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }
    // Removing the directory unlinks the FIFO without opening it, so the clean-up cannot block
    // either.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::string fifo_;
};

// The path is kept as the stream name, but no data is loaded. The field's result "x" does not
// reach the text: the picture's object character is all that is left.
TEST_F(LinkedPictures, IncludePictureIsNotOpened) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"" + fifo_ +
                      "\" \\\\* MERGEFORMAT}{\\fldrslt x}}}");
    const TTextObj& record = OnlyObject(text);
    const TRtOImage& image = ImageOf(record);
    EXPECT_EQ(image.StreamName(), fifo_);
    EXPECT_EQ(image.Kind(), PictureKind::Empty);
    EXPECT_FALSE(image.DataLoaded());
    EXPECT_EQ(Chars(text), std::u16string(1, kObjectChar));
}

// The same rule for the group form of a link: the quoted path becomes the stream name without its
// quotes, and the image stays empty.
TEST_F(LinkedPictures, PicfileIsNotOpened) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1 {\\*\\picfile \"" + fifo_ + "\"}}");
    const TRtOImage& image = ImageOf(OnlyObject(text));
    EXPECT_EQ(image.StreamName(), fifo_);
    EXPECT_EQ(image.Kind(), PictureKind::Empty);
}

// The default height of 40 twips is written as SIZE=2, while at 20 twips the attribute is left out
// altogether. SizeSet is still false at the start because the default does not count as a size
// somebody set.
TEST(HorizontalRule, PageWideAndFortyTwipsHigh) {
    TRtOHorzLine rule;
    EXPECT_TRUE(rule.UsePageWidth());
    EXPECT_EQ(rule.HeightTW(), 40);
    EXPECT_FALSE(rule.SizeSet());
    EXPECT_EQ(rule.HTMLText(), "<hr SIZE=2>\r\n");
    rule.SetHeightTW(20);
    EXPECT_EQ(rule.HTMLText(), "<hr>\r\n");
    platform::RecordingCanvas canvas(96, 96);
    rule.PaintToCanvas(canvas, {0, 0, 100, 3});
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0].color, platform::colors::kBlack);
}

TEST(PictureData, BitmapsTravelThroughTheObjectStream) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1 {\\pict\\dibitmap0 " + Hex(Dib(96, 48)) + "}}");
    const auto& image = dynamic_cast<TRtOImage&>(*text.TextObjects().front().Object);
    // The picture goes out of one object and into a default-made one, so what the copy knows can
    // only come from the stream. The natural width is included: 96 pixels at 15 twips each make
    // 1440.
    std::stringstream stream;
    // The reference above is const while SaveObjectStream is not a const method. The object itself
    // was not created const, so casting the const away is allowed.
    const_cast<TRtOImage&>(image).SaveObjectStream(stream);
    TRtOImage copy;
    stream.seekg(0);
    copy.LoadObjectStream(&stream);
    EXPECT_EQ(copy.Kind(), PictureKind::Bitmap);
    EXPECT_EQ(copy.Data(), image.Data());
    EXPECT_EQ(copy.GetNaturalWidth(), 1440);
}

}  // namespace
}  // namespace lks::richtext
