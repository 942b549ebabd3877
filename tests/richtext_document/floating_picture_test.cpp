// A picture anchored to a paragraph (floating beside the text) is saved with its place, size
// and wrap mode and comes back the same, whichever forms of the object the RTF holds; a shape
// that another program wrote comes in as such a picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "richtext/document/picture_codecs.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/rtf_writer.h"
#include "tests/richtext_document/rtf_read_support.h"

namespace lks::richtext {
namespace {

using testing::ReadRtf;

// Builds a 24-bit bitmap file in memory: a 40-byte header and the pixel rows, to which
// BitmapFileFromDib adds the file header. The middle byte of a pixel is its row number, so a
// picture that comes back with rows swapped does not compare equal.
std::string Bitmap(int32_t width, int32_t height, char shade) {
    std::string dib(40, '\0');
    // Stores the lowest byte first, as the bitmap format demands: 24 becomes 18 00 00 00 in hex.
    const auto put32 = [&dib](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    dib[12] = 1;
    dib[14] = 24;
    // Rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes (6 + 3) /
    // 4 * 4 = 8. Without the padding a reader would look for the following row in the wrong place.
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    for (int32_t y = 0; y < height; ++y) {
        std::string r;
        for (int32_t x = 0; x < width; ++x) r += std::string{shade, static_cast<char>(y), '\x22'};
        r.resize(row, '\0');
        dib += r;
    }
    return BitmapFileFromDib(dib);
}

// Place and size in twips, beside the paragraph whose zero-based number is Anchor. Wrap goes into
// the record's WrapMode, 0 to 3 in the cases below.
struct Placement {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    uint8_t Wrap = 0;
    int32_t Anchor = 0;
};

// Three paragraphs; a picture floats at the given place beside the second.
void MakeLetter(TRtRTFTextIo& text, const Placement& at, const std::string& picture) {
    std::istringstream in(
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\pard First paragraph\\par Second "
        "paragraph, which the picture stands beside\\par Third paragraph}");
    text.LoadFromStream(in);
    ASSERT_EQ(text.LastIOResult(), 0);
    auto image = std::make_shared<TRtOImage>();
    image->SetBitmapFile(picture);
    TTextObj* record = text.AddTextObject(image);
    record->Width = at.Width;
    record->Height = at.Height;
    record->ObjMode = omParagraph;
    record->ObjAnchor = at.Anchor;
    record->XOffset = at.X;
    record->YOffset = at.Y;
    record->WrapMode = at.Wrap;
}

// Writes the text as RTF in the given object form and puts the text's own mode back afterwards, so
// one text can be written in several modes in turn. The result is checked with EXPECT because
// ASSERT returns without a value and cannot be used in a function that returns a string.
std::string Write(TRtRTFText& text, TRtObjectWriteRTFModeGlobal mode) {
    const TRtObjectWriteRTFModeGlobal before = text.Options().ObjectWriteMode;
    text.Options().ObjectWriteMode = mode;
    TRtRtfWriter writer;
    writer.SetSource(&text);
    std::ostringstream out;
    EXPECT_EQ(writer.Execute(out), kWriteOk);
    text.Options().ObjectWriteMode = before;
    return out.str();
}

// Expects exactly one object of whatever kind, so a picture read twice, once from each form, or
// with an extra in-line copy fails here. Returns null if no object floats, which callers must
// check, and otherwise a pointer into the text, valid no longer than the text itself.
const TTextObj* OnlyFloating(const TRtRTFText& text) {
    const TTextObj* found = nullptr;
    int count = 0;
    for (const TTextObj& r : text.TextObjects()) {
        ++count;
        if (r.ObjMode == omParagraph) found = &r;
    }
    EXPECT_EQ(count, 1);
    return found;
}

// One write mode with one wrap value. Name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct Case {
    const char* Name;
    TRtObjectWriteRTFModeGlobal Mode;
    uint8_t Wrap;
};

class FloatingPictureRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(FloatingPictureRoundTrip, KeepsPlaceSizeWrapAndBytes) {
    const Case& c = GetParam();
    const std::string picture = Bitmap(24, 12, '\x40');
    // The four measures differ from one another, so two fields swapped in writing or reading
    // cannot pass.
    const Placement at{5040, 120, 1800, 900, c.Wrap, 1};
    TRtRTFTextIo text;
    MakeLetter(text, at, picture);
    const std::string rtf = Write(text, c.Mode);

    TRtRTFTextIo again;
    EXPECT_FALSE(ReadRtf(again, rtf).Partial) << rtf;
    const TTextObj* record = OnlyFloating(again);
    ASSERT_NE(record, nullptr) << rtf;
    EXPECT_EQ(record->ObjAnchor, 1);
    EXPECT_EQ(record->XOffset, at.X);
    EXPECT_EQ(record->YOffset, at.Y);
    EXPECT_EQ(record->Width, at.Width);
    EXPECT_EQ(record->Height, at.Height);
    EXPECT_EQ(record->WrapMode, at.Wrap);
    EXPECT_EQ(record->ObjOwner, ooBody);
    const auto* image = dynamic_cast<const TRtOImage*>(record->Object.get());
    ASSERT_NE(image, nullptr);
    // Compares the whole file, header included, so the picture's bytes have to survive each form
    // unchanged.
    EXPECT_EQ(image->Data(), picture);
    // The text around it is whole, with no character standing for the picture.
    EXPECT_EQ(testing::Paragraphs(again),
              "First paragraph|Second paragraph, which the picture stands beside|Third paragraph");
    // Written again, it is the same file.
    EXPECT_EQ(Write(again, c.Mode), rtf);
}

// A picture of the object's own stream stands for itself: the picture another program wrote
// further on is read as a picture of its own, wherever it comes.
TEST(FloatingPictureRead, APictureAfterAnObjectOfItsOwnStreamIsRead) {
    const std::string picture = Bitmap(24, 12, '\x40');
    TRtRTFTextIo text;
    MakeLetter(text, Placement{5040, 120, 1800, 900, 0, 1}, picture);
    const std::string rtf = Write(text, TRtObjectWriteRTFModeGlobal::wobStandard);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char c : Bitmap(4, 2, '\x10').substr(14)) {  // the bitmap without its file header
        hex += kHex[(static_cast<unsigned char>(c) >> 4) & 15];
        hex += kHex[static_cast<unsigned char>(c) & 15];
    }
    // The sizes in pixels and in twips agree at 15 twips a pixel: 4 by 2 pixels are 60 by 30
    // twips.
    const std::string other =
        "{\\pict\\dibitmap0\\picw4\\pich2\\picwgoal60\\pichgoal30 " + hex + "}";
    // The foreign picture goes in once before the words "Third paragraph" and once right behind
    // them, 15 characters further on. Each round starts from a fresh copy because the insertion
    // changes the string.
    for (const bool atStart : {true, false}) {
        std::string withOther = rtf;
        const std::size_t at = withOther.find("Third paragraph");
        ASSERT_NE(at, std::string::npos) << rtf;
        withOther.insert(atStart ? at : at + 15, other);
        TRtRTFTextIo again;
        EXPECT_FALSE(ReadRtf(again, withOther).Partial) << withOther;
        int floating = 0, inLine = 0;
        for (const TTextObj& r : again.TextObjects()) ++(r.ObjMode == omInLine ? inLine : floating);
        EXPECT_EQ(floating, 1) << atStart;
        EXPECT_EQ(inLine, 1) << atStart;
    }
}

// The shape form, alone and together with the object's stream, goes through all four wrap values;
// the stream alone is tried with two. The function at the end supplies each case's Name as the
// test's suffix.
INSTANTIATE_TEST_SUITE_P(
    FormsAndWraps, FloatingPictureRoundTrip,
    ::testing::Values(Case{"BothFormsAuto", TRtObjectWriteRTFModeGlobal::wobStandardAndRTF, 0},
                      Case{"BothFormsLeft", TRtObjectWriteRTFModeGlobal::wobStandardAndRTF, 1},
                      Case{"BothFormsRight", TRtObjectWriteRTFModeGlobal::wobStandardAndRTF, 2},
                      Case{"BothFormsNoWrap", TRtObjectWriteRTFModeGlobal::wobStandardAndRTF, 3},
                      Case{"StreamAuto", TRtObjectWriteRTFModeGlobal::wobStandard, 0},
                      Case{"StreamRight", TRtObjectWriteRTFModeGlobal::wobStandard, 2},
                      Case{"ShapeAuto", TRtObjectWriteRTFModeGlobal::wobRTF, 0},
                      Case{"ShapeLeft", TRtObjectWriteRTFModeGlobal::wobRTF, 1},
                      Case{"ShapeRight", TRtObjectWriteRTFModeGlobal::wobRTF, 2},
                      Case{"ShapeNoWrap", TRtObjectWriteRTFModeGlobal::wobRTF, 3}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

// Uses SaveToStream and LoadFromStream with the write mode the text starts with, where the round
// trip above sets one. The anchor is 2, the last paragraph, which has no \par after it.
TEST(FloatingPicture, SavedAndLoadedThroughTheFileKeepsItsPlace) {
    const std::string picture = Bitmap(16, 16, '\x70');
    TRtRTFTextIo text;
    MakeLetter(text, {2880, 0, 1440, 1440, 2, 2}, picture);
    std::ostringstream out;
    text.SaveToStream(out);
    TRtRTFTextIo again;
    std::istringstream in(out.str());
    again.LoadFromStream(in);
    ASSERT_EQ(again.LastIOResult(), 0);
    const TTextObj* record = OnlyFloating(again);
    ASSERT_NE(record, nullptr) << out.str();
    EXPECT_EQ(record->ObjAnchor, 2);
    EXPECT_EQ(record->XOffset, 2880);
    EXPECT_EQ(record->WrapMode, 2);
    // The cast to a reference throws if the object is of another class, so there is no null to
    // check.
    EXPECT_EQ(dynamic_cast<const TRtOImage&>(*record->Object).Data(), picture);
}

// Another program's floating picture: a shape with its picture in "pib" and an in-line stand-in
// as its result, which is left out.
TEST(FloatingPicture, AShapeOfAnotherProgramFloatsBesideItsParagraph) {
    const std::string dib =
        "28000000020000000200000001001800000000001000000000000000000000000000000000000000"
        "0000ff0000ff00000000ff0000ff0000";
    // The size comes from the shape's edges: right minus left is 2160 - 720 = 1440, and bottom
    // minus top is 1380 - (-60) = 1440. The picture's own goal of 30 by 30 must not replace it.
    const std::string rtf =
        "{\\rtf1\\ansi\\pard One\\par Two{\\shp{\\*\\shpinst\\shpleft720\\shptop-60\\shpright2160"
        "\\shpbottom1380\\shpfhdr0\\shpbxcolumn\\shpbypara\\shpwr2\\shpwrk1\\shpz0\\shplid1025"
        "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\dibitmap0\\picw2\\pich2"
        "\\picwgoal30\\pichgoal30 " +
        dib + "}}}}{\\shprslt{\\pict\\dibitmap0\\picw2\\pich2 " + dib + "}}} after\\par Three}";
    TRtRTFTextIo text;
    EXPECT_FALSE(ReadRtf(text, rtf).Partial);
    const TTextObj* record = OnlyFloating(text);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ObjAnchor, 1);
    EXPECT_EQ(record->XOffset, 720);
    EXPECT_EQ(record->YOffset, -60);
    EXPECT_EQ(record->Width, 1440);
    EXPECT_EQ(record->Height, 1440);
    EXPECT_EQ(record->WrapMode, 2);  // the text on the picture's left
    EXPECT_EQ(testing::Paragraphs(text), "One|Two after|Three");
}

// A shape without a picture keeps its result, as before shapes were read.
TEST(FloatingPicture, AShapeWithoutAPictureKeepsItsResult) {
    // There is no "pib" property here, so no object is made and the result's text takes the
    // shape's place between A and C.
    const std::string rtf =
        "{\\rtf1\\ansi\\pard A{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright100\\shpbottom100"
        "{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt B}}C}";
    TRtRTFTextIo text;
    EXPECT_FALSE(ReadRtf(text, rtf).Partial);
    EXPECT_EQ(testing::Paragraphs(text), "ABC");
    EXPECT_TRUE(text.TextObjects().empty());
}

// A text box's own text ("\shptxt") is none of the paragraph's: neither its plain words nor a
// field's result nor a bookmark in it come into the body, as another word processor's text
// export shows it.
TEST(FloatingPicture, ATextBoxLeavesItsTextOutOfTheBody) {
    const std::string rtf =
        "{\\rtf1\\ansi\\pard Before\\par{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright900"
        "\\shpbottom300{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt\\pard Boxed "
        "{\\*\\bkmkstart mark}{\\field\\fldlock{\\*\\fldinst DOCVARIABLE Kind}{\\fldrslt "
        "Important!}}{\\*\\bkmkend mark}\\par\\pard}}}{\\field{\\*\\fldinst DATE}{\\fldrslt "
        "12/16/26}}\\par After}";
    TRtRTFTextIo text;
    EXPECT_FALSE(ReadRtf(text, rtf).Partial);
    // One \x01 stands for one field. The box holds a field too, so a leak would show as a second
    // \x01 or as the word "Boxed".
    EXPECT_EQ(testing::Paragraphs(text), "Before|\x01|After");  // the date field alone
    // A bookmark entry may remain as long as it has no name.
    EXPECT_TRUE(text.Bookmarks().empty() ||
                std::all_of(text.Bookmarks().begin(), text.Bookmarks().end(),
                            [](const auto& name) { return name.empty(); }));
}

// Beside a table cell, and after a table: the picture keeps its paragraph.
TEST(FloatingPicture, AnchoredInAndAfterATableKeepsItsParagraph) {
    // A cell is a paragraph of its own, while the row's end adds none: Before is 0, the cells are
    // 1 and 2, After is 3 and End is 4, five in all. Each is tried as the anchor.
    for (int anchor : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(anchor);
        TRtRTFTextIo text;
        std::istringstream in(
            "{\\rtf1\\ansi\\pard Before\\par\\trowd\\cellx2000\\cellx4000\\intbl one\\cell two"
            "\\cell\\row\\pard After\\par End}");
        text.LoadFromStream(in);
        ASSERT_EQ(text.LastIOResult(), 0);
        ASSERT_EQ(text.GetParagraphCount(), 5);
        auto image = std::make_shared<TRtOImage>();
        image->SetBitmapFile(Bitmap(4, 4, '\x10'));
        TTextObj* record = text.AddTextObject(image);
        record->Width = record->Height = 300;
        record->ObjMode = omParagraph;
        record->ObjAnchor = anchor;
        // Write restores the mode, so all three forms start from the same text. Writing what was
        // read must give the same RTF again, which also catches an anchor or table that shifts on
        // the way.
        for (auto mode : {TRtObjectWriteRTFModeGlobal::wobStandard,
                          TRtObjectWriteRTFModeGlobal::wobStandardAndRTF,
                          TRtObjectWriteRTFModeGlobal::wobRTF}) {
            const std::string rtf = Write(text, mode);
            TRtRTFTextIo again;
            EXPECT_FALSE(ReadRtf(again, rtf).Partial);
            const TTextObj* read = OnlyFloating(again);
            ASSERT_NE(read, nullptr) << rtf;
            EXPECT_EQ(read->ObjAnchor, anchor) << rtf;
            EXPECT_EQ(Write(again, mode), rtf);
        }
    }
}

}  // namespace
}  // namespace lks::richtext
