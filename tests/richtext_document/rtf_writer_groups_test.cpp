/*
 * Checks the RTF that TRtRtfWriter produces for numbering, stored line breaks, document strings,
 * merge marks and pictures. Most tests fill a TRtRTFText, by hand or from a short RTF snippet,
 * write it to a string and look for exact runs of control words, so the order of the words counts
 * as well as their presence. Several then read the output into a second text and compare the
 * models. What gets written is steered by store options in the document header and by the object
 * write mode in the text's options, both set before writing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/rtf_writer.h"
#include "tests/richtext_document/model_dump_support.h"
#include "tests/richtext_document/rtf_read_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddParagraph;
using testing::DumpModel;
using testing::ReadRtf;

// Writes the text with a fresh writer and returns the bytes. A result code other than the expected
// one fails the test without stopping it, so the output is still there for the caller's messages.
std::string Write(const TRtRTFText& text, int expected = kWriteOk) {
    TRtRtfWriter writer;
    writer.SetSource(&text);
    std::ostringstream out;
    EXPECT_EQ(writer.Execute(out), expected);
    return out.str();
}

bool Contains(const std::string& text, std::string_view what) {
    return text.find(what) != std::string::npos;
}

// Wraps a body in a minimal document whose font table has Arial as \f0 and Symbol as \f1, so that
// bodies can refer to either.
std::string Rtf(std::string_view body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil Symbol;}}" + std::string(body) +
           "}";
}

// Stores v in little-endian order, low byte first: 40 becomes 28 00 00 00 in hex. The string must
// already reach at least four bytes past the given position.
void Put32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A 24-bit bitmap file of width x height pixels.
std::string BitmapFile(int32_t width, int32_t height) {
    // A 40-byte BITMAPINFOHEADER: its own size at 0, width at 4, height at 8, planes at 12 and
    // bits per pixel at 14. The fields left at zero mean uncompressed pixels.
    std::string dib(40, '\0');
    Put32(dib, 0, 40);
    Put32(dib, 4, static_cast<uint32_t>(width));
    Put32(dib, 8, static_cast<uint32_t>(height));
    dib[12] = 1;
    dib[14] = 24;
    // Bitmap rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and fill 12, while
    // 96 pixels take 288 and need no padding.
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    dib += std::string(row * static_cast<std::size_t>(height), '\x7f');
    return BitmapFileFromDib(dib);
}

// ------------------------------------------------------------------ numbering

TEST(RtfWriterGroups, OutlineTableCarriesEveryLevel) {
    TRtRTFText text;
    AddParagraph(text, u"x");
    // Only level 2 is given a style, yet levels 1 and 9 are expected in the output as well: the
    // table is written as a whole.
    text.SetOutlineStyle(2, MakeNumberStyle(TRtNumberStyle::wp_lg_i, u"(", u")", 540));
    const std::string rtf = Write(text);
    EXPECT_TRUE(Contains(rtf, "\\sectd\r\n{\\*\\pnseclvl1")) << rtf;
    EXPECT_TRUE(Contains(rtf,
                         "{\\*\\pnseclvl2\\pnucrm\\pnstart1\\pnhang\\pnindent540"
                         "{\\pntxtb{(}}{\\pntxta{)}}}\r\n"))
        << rtf;
    EXPECT_TRUE(Contains(rtf, "{\\*\\pnseclvl9")) << rtf;

    TRtRTFText back;
    ReadRtf(back, rtf);
    EXPECT_EQ(back.OutlineStyles(), text.OutlineStyles());

    // Either option alone suppresses the table. Each gets a text of its own, so the two never act
    // together.
    for (TOneStoreOption option :
         {TOneStoreOption::soNoOutlineStyleTable, TOneStoreOption::soOnlyNumberCompatibilityText}) {
        TRtRTFText without;
        AddParagraph(without, u"x");
        without.Header().StoreOptions().Include(option);
        EXPECT_FALSE(Contains(Write(without), "pnseclvl"));
    }
}

TEST(RtfWriterGroups, NumberedParagraphsRoundTrip) {
    TRtRTFText text;
    // One paragraph of each kind: a bullet in the Symbol font, an outline paragraph of level 2,
    // and a lower-case letter followed by ")". The last \pard ends the numbering.
    ReadRtf(text, Rtf("\\pard{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}bullet\\par"
                      "\\pard{\\*\\pn\\pnlvl2\\pndec}outline\\par"
                      "\\pard{\\*\\pn\\pnlcltr\\pnindent200{\\pntxta)}}letter\\par"
                      "\\pard plain"));
    TParagraph* p = text.FirstPar();
    // The strings checked below mean something only if the reader recognised the numbering, so the
    // test stops here otherwise.
    ASSERT_NE(p->NumberStyle(), 0);
    ASSERT_EQ(p->Next()->OutlineLevel(), 2);
    const std::string rtf = Write(text);
    EXPECT_TRUE(Contains(rtf, "{\\pntext\\f1 ")) << rtf;
    // \pnhang is not in the snippet; the writer adds it. The bullet goes out as the hex escape
    // \'b7 again.
    EXPECT_TRUE(Contains(rtf, "{\\*\\pn \\pnlvlblt\\pnf1\\pnhang\\pnindent360{\\pntxtb{\\'b7}}}"))
        << rtf;
    // The snippet asked for \pndec, but level 2 is written as \pnucltr: of this group the
    // paragraph keeps its level and not its number format.
    EXPECT_TRUE(Contains(rtf, "{\\*\\pn \\pnlvl2\\pnucltr\\pnstart1")) << rtf;
    EXPECT_TRUE(Contains(rtf,
                         "{\\*\\pn \\pnlvlbody\\pnlcltr\\pnstart1\\pnhang\\pnindent200"
                         "{\\pntxta{)}}}"))
        << rtf;
    TRtRTFText back;
    ReadRtf(back, rtf);
    // The \pntext labels are in the output too, so equal dumps also show that the reader does not
    // take them for document text.
    EXPECT_EQ(DumpModel(back), DumpModel(text)) << rtf;

    // Only the label for other readers, or only the numbering.
    text.Header().StoreOptions().Include(TOneStoreOption::soOnlyNumberCompatibilityText);
    std::string only = Write(text);
    EXPECT_TRUE(Contains(only, "{\\pntext")) << only;
    // The blank after \pn matters: without it the search would also match groups such as
    // \pnseclvl.
    EXPECT_FALSE(Contains(only, "{\\*\\pn ")) << only;
    // Clears the first option, so that the second is tested by itself.
    text.Header().SetStoreOptions({});
    text.Header().StoreOptions().Include(TOneStoreOption::soNoNumberCompatibilityText);
    only = Write(text);
    EXPECT_FALSE(Contains(only, "{\\pntext")) << only;
    EXPECT_TRUE(Contains(only, "{\\*\\pn ")) << only;
}

TEST(RtfWriterGroups, NumberingLabelIsWrittenForOtherReaders) {
    TRtRTFTextIo text;
    ReadRtf(text, Rtf("\\pard{\\*\\pn\\pnlcltr{\\pntxta)}}one\\par"
                      "\\pard{\\*\\pn\\pnlcltr{\\pntxta)}}two"));
    // The labels hold computed numbers. Both paragraphs share one style and so form one list,
    // counted a) and b).
    text.UpdateNumbering();
    const std::string rtf = Write(text);
    EXPECT_TRUE(Contains(rtf, "{\\pntext\\f0 a)\\tab}")) << rtf;
    EXPECT_TRUE(Contains(rtf, "{\\pntext\\f0 b)\\tab}")) << rtf;
}

// An empty numbered paragraph counts in its list, so it keeps its numbering group.
TEST(RtfWriterGroups, EmptyNumberedParagraphKeepsItsNumbering) {
    TRtRTFText text;
    // The first \par closes a paragraph without any text, and \pard resets the one holding x. The
    // numbering group looked for can therefore come only from the empty paragraph.
    ReadRtf(text, Rtf("\\pard{\\*\\pn\\pnlvl1\\pndec}\\par\\pard x"));
    EXPECT_TRUE(Contains(Write(text), "{\\*\\pn \\pnlvl1")) << Write(text);
}

// ------------------------------------------------------------------ stored line breaks

TEST(RtfWriterGroups, StoredLineBreaksRoundTrip) {
    TRtRTFText text;
    TParagraph* p = AddParagraph(text, u"first ");
    TLine* second = testing::AddLine(text, *p, u"second");
    p->FirstLine()->SetTwipsHeight(240);
    second->SetTwipsHeight(300);
    AddParagraph(text, u"next")->FirstLine()->SetTwipsHeight(200);
    EXPECT_FALSE(Contains(Write(text), "\\rtlin"));  // only when asked

    text.Header().StoreOptions().Include(TOneStoreOption::soWordwrapInformation);
    const std::string rtf = Write(text);
    EXPECT_TRUE(Contains(rtf, "\\rtformatted1")) << rtf;
    // The sign tells the two kinds of line end apart: a wrap inside a paragraph gives a positive
    // height, the last line of a paragraph a negative one, as in -300 and -200 below.
    EXPECT_TRUE(Contains(rtf, "first \\rtlin240 ")) << rtf;
    EXPECT_TRUE(Contains(rtf, "second\\rtlin-300 ")) << rtf;
    EXPECT_TRUE(Contains(rtf, "next\\rtlin-200 ")) << rtf;
    TRtRTFText back;
    ReadRtf(back, rtf);
    const TLine* first = back.FirstPar()->FirstLine().get();
    // The reader has to split the paragraph at \rtlin240 again. The assertion also protects the
    // accesses to the second line below.
    ASSERT_NE(first->Next(), nullptr);
    EXPECT_EQ(first->Text(), u"first ");
    EXPECT_EQ(first->TwipsHeight(), 240);
    EXPECT_EQ(first->Next()->Text(), u"second");
    // Written as -300 and read back as 300: the sign marks the paragraph's end and is not part of
    // the height.
    EXPECT_EQ(first->Next()->TwipsHeight(), 300);
}

TEST(RtfWriterGroups, HardLineBreaksAndBreaksInCells) {
    TRtRTFText text;
    TParagraph* p = AddParagraph(text, u"a");
    testing::AddLine(text, *p, u"b");
    AddParagraph(text, u"c");
    // Turns the wrap between the two lines of one paragraph into a \par, so other readers see two
    // paragraphs.
    text.Header().StoreOptions().Include(TOneStoreOption::soHardLineBreaks);
    EXPECT_TRUE(Contains(Write(text), "a\\par b")) << Write(text);

    TRtRTFText cells;
    ReadRtf(cells, Rtf("\\trowd\\cellx2000 one\\line two\\cell\\row\\pard after"));
    EXPECT_TRUE(Contains(Write(cells), "one\\line two"));
    // By default a break inside a cell stays \line, as just checked; this option writes it as
    // \par.
    cells.Header().StoreOptions().Include(TOneStoreOption::soNewParInTableCell);
    EXPECT_TRUE(Contains(Write(cells), "one\\par two")) << Write(cells);
}

// ------------------------------------------------------------------ document groups

TEST(RtfWriterGroups, DocumentStringsAndBackgroundRoundTrip) {
    TRtRTFText text;
    AddParagraph(text, u"x");
    // Braces delimit RTF groups, so those in the string must be written as \{ and \} or the group
    // would end early.
    text.Header().SetDatabases("addresses.db;{old}");
    text.Header().SetInitCode("init 1");
    text.BackgroundBitmap() = BitmapFile(3, 2);
    const std::string rtf = Write(text);
    EXPECT_TRUE(Contains(rtf, "{\\*\\rtdatabases{addresses.db;\\{old\\}}}")) << rtf;
    // The blank is written as \'20. A hex escape takes exactly two digits, so \'201 reads as a
    // blank followed by the digit 1.
    EXPECT_TRUE(Contains(rtf, "{\\*\\rtinitcode{init\\'201}}")) << rtf;
    // 424d is "BM" in hex, the start of a bitmap file, so the background is stored with its file
    // header.
    EXPECT_TRUE(Contains(rtf, "{\\*\\rtbackbmp{424d")) << rtf;
    TRtRTFText back;
    ReadRtf(back, rtf);
    EXPECT_EQ(back.Header().Databases(), text.Header().Databases());
    EXPECT_EQ(back.Header().InitCode(), text.Header().InitCode());
    EXPECT_EQ(back.BackgroundBitmap(), text.BackgroundBitmap());
    // The contents of the three groups must not end up in the body text.
    EXPECT_EQ(testing::AllText(back), u"x");
}

TEST(RtfWriterGroups, MergeBandWordsRoundTrip) {
    TRtRTFText text;
    TParagraph* mergeStart = AddParagraph(text, u"start");
    // Adds the mark to the flags already there instead of replacing them.
    mergeStart->SetParFlags(mergeStart->ParFlags() | kParMergeStart);
    AddParagraph(text, u"rows");
    TParagraph* mergeEnd = AddParagraph(text, u"end");
    mergeEnd->SetParFlags(mergeEnd->ParFlags() | kParMergeEnd);
    const std::string rtf = Write(text);
    EXPECT_TRUE(Contains(rtf, "\\rtmergestart")) << rtf;
    EXPECT_TRUE(Contains(rtf, "\\rtmergeend")) << rtf;
    TRtRTFText back;
    ReadRtf(back, rtf);
    EXPECT_TRUE(back.FirstPar()->HasFlag(kParMergeStart));
    EXPECT_FALSE(back.FirstPar()->Next()->HasFlag(kParMergeStart | kParMergeEnd));
    EXPECT_TRUE(back.FirstPar()->Next()->Next()->HasFlag(kParMergeEnd));
}

TEST(RtfWriterGroups, AShortWriteIsResultFive) {
    TRtRTFText text;
    AddParagraph(text, u"x");
    TRtRtfWriter writer;
    writer.SetSource(&text);
    std::ostringstream out;
    // With badbit set, output to the stream fails from the first byte, and Execute must report
    // that through its result code.
    out.setstate(std::ios::badbit);
    EXPECT_EQ(writer.Execute(out), kWriteError);
}

// ------------------------------------------------------------------ objects

// A text holding one picture object, placed with the given size.
struct PictureText {
    TRtRTFText text;
    // Shared with the text, so a test can still load or change the picture after the constructor
    // has placed it.
    std::shared_ptr<TRtOImage> image = std::make_shared<TRtOImage>();
    TTextObj* record = nullptr;

    PictureText(int32_t width, int32_t height) {
        TParagraph* p = AddParagraph(text, u"a b");
        record = text.AddTextObject(image);
        record->Width = width;
        record->Height = height;
        // The object takes the place of the blank in "a b", so the text stays three characters
        // long. Three things tie it in and must agree: the object character, the afsIsObject
        // style, and a Tag equal to the record's Id.
        TAttr& a = p->FirstLine()->Attrs()[1];
        p->FirstLine()->Chars()[1] = kObjectChar;
        a.Style.Include(TOneWrtStyle::afsIsObject);
        a.Tag = record->Id;
    }
};

TEST(RtfWriterGroups, ObjectWriteModesChooseTheForms) {
    using Global = TRtObjectWriteRTFModeGlobal;
    using Own = TRtObjectWriteRTFMode;
    struct Case {
        // Here "Standard" in the mode names stands for the object stream, the \rttools group, and
        // "RTF" for the \pict group that other readers know.
        Global mode;
        Own own;
        bool stream;
        bool pict;
    };
    // In the first three rows the document's mode decides alone: wobStandard gives only the stream
    // although the object asks for both. In the last three, wobDependingOnObject leaves the choice
    // to the object.
    const Case cases[] = {
        {Global::wobStandard, Own::wobBoth, true, false},
        {Global::wobRTF, Own::wobOnlyStandard, false, true},
        {Global::wobStandardAndRTF, Own::wobOnlyStandard, true, true},
        {Global::wobDependingOnObject, Own::wobOnlyStandard, true, false},
        {Global::wobDependingOnObject, Own::wobOnlyRTF, false, true},
        {Global::wobDependingOnObject, Own::wobBoth, true, true},
    };
    for (const Case& c : cases) {
        // Names the failing row by its two enum values, the document's mode in the tens and the
        // object's in the units.
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + static_cast<int>(c.own));
        // The natural size of the bitmap below: at 15 twips a pixel, 96 x 48 pixels make 1440 x
        // 720 twips.
        PictureText t(1440, 720);
        t.image->SetBitmapFile(BitmapFile(96, 48));
        t.image->SetWriteRTFMode(c.own);
        t.text.Options().ObjectWriteMode = c.mode;
        const std::string rtf = Write(t.text);
        EXPECT_EQ(Contains(rtf, "{\\*\\rttools{"), c.stream) << rtf;
        EXPECT_EQ(Contains(rtf, "{\\pict\\dibitmap0"), c.pict) << rtf;
        // Either form reads back as the picture, once.
        TRtRTFText back;
        ReadRtf(back, rtf);
        ASSERT_EQ(back.TextObjects().size(), 1u) << rtf;
        const TTextObj& read = back.TextObjects().front();
        EXPECT_EQ(read.Width, 1440);
        EXPECT_EQ(read.Height, 720);
        auto* image = dynamic_cast<TRtOImage*>(read.Object.get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Kind(), PictureKind::Bitmap);
        // The letter a, the object character and the letter b. A fourth character would mean that
        // a second form had been read as well.
        EXPECT_EQ(testing::AllText(back).size(), 3u);
    }
    // A stream-only object never gets the standard form.
    PictureText t(1440, 720);
    t.image->SetBitmapFile(BitmapFile(96, 48));
    // Outranks the document's mode: wobRTF asks for \pict alone, yet the stream is written and
    // \pict is not.
    t.image->SetStreamOnly(true);
    t.text.Options().ObjectWriteMode = Global::wobRTF;
    const std::string rtf = Write(t.text);
    EXPECT_TRUE(Contains(rtf, "{\\*\\rttools{"));
    EXPECT_FALSE(Contains(rtf, "{\\pict"));
}

TEST(RtfWriterGroups, PictureStandardForms) {
    // A bitmap at twice its natural width.
    PictureText bitmap(2880, 720);
    bitmap.image->SetBitmapFile(BitmapFile(96, 48));
    bitmap.text.Options().ObjectWriteMode = TRtObjectWriteRTFModeGlobal::wobRTF;
    std::string rtf = Write(bitmap.text);
    // The goal size stays the natural 1440 x 720 twips and the scale carries the rest: 2880 / 1440
    // gives 200 percent, 720 / 720 gives 100. A row is 96 * 3 = 288 bytes. The data begins with
    // 28000000, the header size of 40, so the bitmap's file header is left out.
    EXPECT_TRUE(Contains(rtf,
                         "{\\pict\\dibitmap0\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes288"
                         "\\picw96\\pich48\\picscalex200\\picscaley100\\picwgoal1440"
                         "\\pichgoal720\r\n28000000"))
        << rtf.substr(0, 2000);

    // A metafile of 1440 x 720 twips, anchored to its paragraph.
    PictureText metafile(1440, 720);
    // Room for the 22-byte header of a placeable metafile. The expected data starts at 01000900,
    // so the writer must skip these bytes.
    std::string placeable(22, '\0');
    // The length is given because the bytes include zeros, where a plain literal would be cut off.
    placeable += std::string("\x01\x00\x09\x00", 4);
    metafile.image->SetMetafile(placeable, false);
    metafile.record->ObjMode = omParagraph;
    metafile.record->XOffset = 100;
    metafile.record->YOffset = 50;
    metafile.record->WrapMode = 2;
    metafile.text.Options().ObjectWriteMode = TRtObjectWriteRTFModeGlobal::wobRTF;
    rtf = Write(metafile.text);
    // \picw and \pich are in hundredths of a millimetre, the goals in twips: 1440 twips are one
    // inch, or 2540 units, and 720 are 1270. The anchor, offsets and wrap mode set above come
    // before the picture type.
    EXPECT_TRUE(Contains(rtf,
                         "{\\pict\\ppar\\relx100\\rely50\\picwrap2\\wmetafile8\\picw2540"
                         "\\pich1270\\picwgoal1440\\pichgoal720\r\n01000900}"))
        << rtf;

    // A linked picture is written as a link, never with its bytes.
    PictureText linked(1440, 720);
    linked.image->SetBitmapFile(BitmapFile(2, 2));
    // The stream name makes this a linked picture, even though it has pixels of its own.
    linked.image->SetStreamName("C:\\Pics\\logo.bmp");
    linked.text.Options().ObjectWriteMode = TRtObjectWriteRTFModeGlobal::wobRTF;
    rtf = Write(linked.text);
    // Each backslash of the path comes out as four: doubled once for the field instruction and
    // once more for RTF.
    EXPECT_TRUE(Contains(rtf,
                         "{\\field{\\*\\fldinst{INCLUDEPICTURE "
                         "\"C:\\\\\\\\Pics\\\\\\\\logo.bmp\" MERGEFORMAT}}}"))
        << rtf;
    EXPECT_FALSE(Contains(rtf, "{\\pict"));
}

}  // namespace
}  // namespace lks::richtext
