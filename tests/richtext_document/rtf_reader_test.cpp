/*
 * Checks the RTF reader word by word: short snippets go through ReadRtf, and the resulting
 * paragraphs, attributes and header values are compared with what is expected. Rtf puts most
 * snippets into a document with two fonts, and table-driven suites cover text, character sets and
 * the grouping of rows into tables. Single tests follow for formatting, fields, styles, headers,
 * footnotes, the engine's own words and embedded objects. A few tests drive the reader or its
 * stream directly, to see where reading stops, how missing arguments are reported and which reader
 * a stream gets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/document/document_reader.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/special_text.h"
#include "richtext/document/text_fields.h"
#include "tests/richtext_document/rtf_read_support.h"

namespace lks::richtext {
namespace {

using testing::AttrAt;
using testing::Chars;
using testing::Paragraphs;
using testing::ReadRtf;
using testing::TableGroups;
using testing::ToUtf8;

// The body lands inside the document's outer group, so its own braces have to balance. Font 0 is
// Arial and font 1 is Times New Roman, which the tests that use "f1" rely on.
std::string Rtf(std::string_view body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}" +
           std::string(body) + "}";
}

// ------------------------------------------------------------------ text and groups

struct TextCase {
    const char* name;
    std::string rtf;
    const char* paragraphs;  // UTF-8, paragraphs joined by '|'
    // Whether the reader reports the input as damaged. The expected text is compared either way,
    // since a damaged document still yields what could be read.
    bool partial;
};

class RtfTextCases : public ::testing::TestWithParam<TextCase> {};

// A partial result must also say why, so the reason is checked for content though not for its
// wording.
TEST_P(RtfTextCases, ReadsTheText) {
    const TextCase& c = GetParam();
    TRtRTFText text;
    const ReadStatus status = ReadRtf(text, c.rtf);
    EXPECT_EQ(Paragraphs(text), c.paragraphs);
    EXPECT_EQ(status.Partial, c.partial) << status.Reason;
    if (c.partial) {
        EXPECT_FALSE(status.Reason.empty());
    }
}

// Strings with a NUL inside are built with an explicit length (13 and 11), or they would end at
// that byte. A negative Unicode number is taken modulo 65536: -4064 becomes 61472, which is
// U+F020. The fallback after a Unicode word is skipped by count, so with "uc2" both 3f escapes go
// and "a" stays. A group's end also stops the skipping: with "uc3" only "x" is dropped, and "yz"
// outside the group is read.
INSTANTIATE_TEST_SUITE_P(
    Snippets, RtfTextCases,
    ::testing::Values(
        TextCase{"Groups", Rtf("a{b{\\b c}}d\\par e"), "abcd|e", false},
        TextCase{"EscapedSymbols", Rtf("\\{x\\}\\\\y\\~z"), "{x}\\y\u00A0z", false},
        TextCase{"TextAfterTheLastBraceIsNotRead", Rtf("A") + "B", "A", false},
        TextCase{"MissingLastBrace", "{\\rtf1 A\\par B", "A|B", true},
        TextCase{"ExtraClosingBrace", "A}B", "A", true},
        TextCase{"BrokenHexEscapeIsDropped", Rtf("a\\'zqb"), "azqb", true},
        TextCase{"NulByteIsDroppedAndReadingGoesOn", std::string("{\\rtf1 ab\0cd}", 13), "abcd",
                 true},
        TextCase{"NulAfterTheDocument", std::string("{\\rtf1 ab}\0", 11), "ab", false},
        TextCase{"HugeNumber", Rtf("\\fs99999999999999 x"), "x", true},
        TextCase{"EndInsideAControlWord", "{\\rtf1 ab\\", "ab", true},
        TextCase{"StarredUnknownGroupSkipped", Rtf("a{\\*\\unknownword hidden}b"), "ab", false},
        TextCase{"UnknownGroupWithoutStarRead", Rtf("a{\\unknownword shown}b"), "ashownb", false},
        TextCase{"LongWordsAreCut", Rtf("a\\abcdefghijklmnopqrstuvwxyzabcdefghijklmn b"), "ab",
                 false},
        TextCase{"BinIsIgnored", Rtf("\\bin5 hello"), "hello", false},
        TextCase{"Quotes", Rtf("\\ldblquote x\\rdblquote\\lquote\\rquote"),
                 "\u201Cx\u201D\u2018\u2019", false},
        TextCase{"Dashes", Rtf("a\\endash b\\emdash c\\_d"), "a\u2013b\u2014c\u2011d", false},
        TextCase{"Spaces", Rtf("a\\enspace b\\emspace c"), "a\u2002b\u2003c", false},
        TextCase{"TabAndLine", Rtf("a\\tab b\\line c"), "a\tb\nc", false},
        TextCase{"LineEndsInTheFileAreIgnored", Rtf("a\r\nb\tc"), "abc", false},
        TextCase{"UnicodeWithFallback", Rtf("\\u8364?x"), "\u20acx", false},
        TextCase{"UnicodeFallbackCount", Rtf("{\\uc2\\u20013\\'3f\\'3fa}b"), "\u4e2dab", false},
        TextCase{"UnicodeNegative", Rtf("\\u-4064 ?x"), "\uf020x", false},
        TextCase{"UnicodeFallbackEndsWithItsGroup", Rtf("{\\uc3\\u252 x}yz"), "\u00fcyz", false},
        TextCase{"AnsiBytes", Rtf("caf\\'e9 \\'80 \xe9"), "caf\u00e9 \u20ac \u00e9", false},
        TextCase{"PageAfterParMakesNoEmptyParagraph", Rtf("A\\par\\page B"), "A|B", false},
        TextCase{"PageInsideAParagraphEndsIt", Rtf("A\\page B"), "A|B", false},
        // Other programs end the last paragraph with "par" too: it opens no paragraph more.
        TextCase{"TheLastParEndsTheLastParagraph", Rtf("A\\par B\\par \r\n"), "A|B", false},
        TextCase{"AnEmptyLastParagraphEndedByParStays", Rtf("A\\par\\par "), "A|", false},
        TextCase{"WordsAfterTheLastParKeepTheParagraphItOpened", Rtf("A\\par\\pard\\plain "), "A|",
                 false},
        TextCase{"AParInTheHeaderLeavesTheBodyAlone", Rtf("{\\header\\pard H\\par}A\\par"), "A",
                 false},
        TextCase{"InfoIsSkipped", Rtf("{\\info{\\author me}{\\title T}}x"), "x", false},
        TextCase{"ListLabelsAreText", Rtf("{\\listtext 1.\\tab}item"), "1.\titem", false},
        TextCase{"ParInATableCellIsALineBreak",
                 Rtf("\\trowd\\cellx1000\\intbl a\\par b\\cell\\row"), "a\nb", false}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ character sets

struct CharsetCase {
    // The number given to "fcharset" for font 1.
    int charset;
    const char* bytes;  // the escapes after \f1
    // One UTF-16 unit, so even a case with two byte escapes must decode to a single character.
    char16_t expected;
};

class RtfCharsets : public ::testing::TestWithParam<CharsetCase> {};

// The "a" and "b" stand outside the group that selects font 1. They show that the font's character
// set ends with its group, and that no byte of the sample is lost or doubled at either edge.
TEST_P(RtfCharsets, HexEscapesGoThroughTheFontsCharacterSet) {
    const CharsetCase& c = GetParam();
    TRtRTFText text;
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset" +
                            std::to_string(c.charset) + " Other;}}a{\\f1 " + c.bytes + "}b}";
    ReadRtf(text, rtf);
    EXPECT_EQ(Chars(text), std::u16string(u"a") + c.expected + u"b") << c.charset;
    EXPECT_EQ(text.Header().Fonts().FontNames()[1], "Other");
}

// The same byte means different letters under different sets: E0 is U+05D0 for set 177 but U+0105
// for set 186. The East Asian sets 128, 129, 134 and 136 take two bytes for one character, while
// set 2, the symbol set, leaves B7 at its own value.
INSTANTIATE_TEST_SUITE_P(
    EveryCharacterSet, RtfCharsets,
    ::testing::Values(CharsetCase{0, "\\'80", u'\u20ac'}, CharsetCase{1, "\\'e9", u'\u00e9'},
                      CharsetCase{2, "\\'b7", u'\u00b7'}, CharsetCase{77, "\\'8a", u'\u00e4'},
                      CharsetCase{128, "\\'82\\'a0", u'\u3042'},
                      CharsetCase{129, "\\'b0\\'a1", u'\uac00'},
                      CharsetCase{130, "\\'e9", u'\u00e9'},  // no Johab table: Windows-1252
                      CharsetCase{134, "\\'d6\\'d0", u'\u4e2d'},
                      CharsetCase{136, "\\'a4\\'a4", u'\u4e2d'},
                      CharsetCase{161, "\\'e1", u'\u03b1'}, CharsetCase{162, "\\'f0", u'\u011f'},
                      CharsetCase{163, "\\'80", u'\u20ac'}, CharsetCase{177, "\\'e0", u'\u05d0'},
                      CharsetCase{178, "\\'c7", u'\u0627'}, CharsetCase{186, "\\'e0", u'\u0105'},
                      CharsetCase{204, "\\'c0", u'\u0410'}, CharsetCase{222, "\\'a1", u'\u0e01'},
                      CharsetCase{238, "\\'b9", u'\u0105'}, CharsetCase{255, "\\'81", u'\u00fc'}));

// The lead byte comes as the escape 83 and the trail byte as the plain letter "A" (0x41). The
// reader has to hold the lead byte back until the next character arrives, whatever form that has;
// the pair then gives U+30A2 and no "A" is left over.
TEST(RtfReader, DoubleByteCharactersMayUseAPlainTrailByte) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'83A}");
    EXPECT_EQ(Chars(text), u"\u30a2");
}

// The five escapes are Cyrillic letters in set 204. The set's number stands before the name, so it
// is known by the time the bytes are decoded, and the stored name is UTF-8.
TEST(RtfReader, FontNamesAreReadInTheirCharacterSet) {
    TRtRTFText text;
    ReadRtf(text, "{\\rtf1{\\fonttbl{\\f0\\fcharset204 \\'d8\\'f0\\'e8\\'f4\\'f2;}}x}");
    EXPECT_EQ(text.Header().Fonts().FontNames()[0], "Шрифт");
}

// ------------------------------------------------------------------ character properties

TEST(RtfReader, CharacterWordsAndTheirDefaults) {
    TRtRTFText text;
    // The letters a to l land at the indexes 0 to 11, and each one shows the state left by the
    // words in front of it. "plain" before "d" also clears the italic that "c" had, and "ulnone"
    // switches underlining off even with a number behind it.
    ReadRtf(text, Rtf("\\b a\\b0 b\\i c\\plain\\ul d\\ul0 e\\ul f\\ulnone5 g\\fs h\\fs0 i\\fs31 "
                      "j\\f1 k\\v l"));
    auto has = [&](int i, TOneWrtStyle s) { return AttrAt(text, i).Style.Contains(s); };
    EXPECT_TRUE(has(0, TOneWrtStyle::afsBold));
    EXPECT_FALSE(has(1, TOneWrtStyle::afsBold));
    EXPECT_TRUE(has(2, TOneWrtStyle::afsItalic));
    EXPECT_FALSE(has(3, TOneWrtStyle::afsItalic));
    EXPECT_TRUE(has(3, TOneWrtStyle::afsUnderline));
    EXPECT_FALSE(has(4, TOneWrtStyle::afsUnderline));
    EXPECT_TRUE(has(5, TOneWrtStyle::afsUnderline));
    EXPECT_FALSE(has(6, TOneWrtStyle::afsUnderline));
    // Font sizes are given in half points and kept in whole ones, rounded down: 31 gives 15. The
    // word without a number gives 50 here, and a size of 0 gives 10.
    EXPECT_EQ(AttrAt(text, 7).Size, 50);
    EXPECT_EQ(AttrAt(text, 8).Size, 10);
    EXPECT_EQ(AttrAt(text, 9).Size, 15);
    EXPECT_EQ(text.Header().Fonts().FontNames()[AttrAt(text, 10).FontNr], "Times New Roman");
    EXPECT_TRUE(has(11, TOneWrtStyle::afsHidden));
}

TEST(RtfReader, ColoursMapThroughTheColourTable) {
    TRtRTFText text;
    // A colour number in the text is a place in the file's own table, which need not be its place
    // in the model's table. The checks therefore look up the model's entry and compare the colour
    // itself. Number 0, the empty first entry of the file's table, maps to index 0.
    ReadRtf(text, Rtf("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                      "\\cf1 r\\cf2 b\\cf0 k"));
    const TColorTable& table = text.Header().ColorTable();
    const ColorEntry& red = table.Entries()[TextColorIndex(AttrAt(text, 0), false)];
    EXPECT_EQ(red, (ColorEntry{255, 0, 0, true}));
    const ColorEntry& blue = table.Entries()[TextColorIndex(AttrAt(text, 1), false)];
    EXPECT_EQ(blue, (ColorEntry{0, 0, 255, true}));
    EXPECT_EQ(TextColorIndex(AttrAt(text, 2), false), 0);
}

TEST(RtfReader, SuperscriptOnlyInTheBody) {
    TRtRTFText text;
    // The same superscript group stands in the body and in the header; the style is kept in the
    // first and dropped in the second.
    ReadRtf(text, Rtf("{\\super 2}{\\header {\\super 3}}"));
    EXPECT_TRUE(AttrAt(text, 0).Style.Contains(TOneWrtStyle::afsSuper));
    const TParagraph* header = text.FindHeaderFooter(hfAllPages, true)->FirstPar();
    EXPECT_FALSE(header->FirstLine()->Attrs()[0].Style.Contains(TOneWrtStyle::afsSuper));
}

// ------------------------------------------------------------------ paragraphs

TEST(RtfReader, ParagraphProperties) {
    TRtRTFText text;
    // Paragraph A sets every property, B begins with "pard" and must show none of A's values, and
    // C shows that the alignment set for B goes back to left as well.
    ReadRtf(text, Rtf("\\pard\\li720\\ri360\\fi-360\\sb120\\sa240\\sl360\\slmult1\\qc A\\par"
                      "\\pard\\qr\\li-50 B\\par\\pard C"));
    const TParagraph* a = text.ParagraphAt(0);
    EXPECT_EQ(a->IndentLeft(), 720);
    EXPECT_EQ(a->IndentRight(), 360);
    // The first line's indent may be negative, giving a hanging indent. For the left indent a
    // negative value is not kept: B asks for -50 and gets 0.
    EXPECT_EQ(a->IndentFirst(), -360);
    EXPECT_EQ(a->SpaceBefore(), 120);
    EXPECT_EQ(a->SpaceAfter(), 240);
    EXPECT_EQ(a->LineSpacing(), 360);
    EXPECT_TRUE(a->HasFlag(kParLineSpacingMultiple));
    EXPECT_EQ(a->Alignment(), TParAlign::paralCenter);
    const TParagraph* b = text.ParagraphAt(1);
    EXPECT_EQ(b->Alignment(), TParAlign::paralRight);
    EXPECT_EQ(b->IndentLeft(), 0);
    EXPECT_EQ(b->SpaceBefore(), 0);
    EXPECT_EQ(text.ParagraphAt(2)->Alignment(), TParAlign::paralLeft);
}

TEST(RtfReader, KeepWithNextMarksItsParagraphOnly) {
    TRtRTFText text;
    // The "pard" before C ends the property. D has none of its own and takes over C's state, so it
    // must be clear too.
    ReadRtf(text, Rtf("\\pard A\\par\\pard\\keepn B\\par\\pard C\\par D"));
    EXPECT_FALSE(text.ParagraphAt(0)->HasFlag(kParKeepWithNext));
    EXPECT_TRUE(text.ParagraphAt(1)->HasFlag(kParKeepWithNext));
    EXPECT_FALSE(text.ParagraphAt(2)->HasFlag(kParKeepWithNext));
    EXPECT_FALSE(text.ParagraphAt(3)->HasFlag(kParKeepWithNext));
}

TEST(RtfReader, KeepWithNextRunCoversItsParagraphs) {
    TRtRTFText text;
    // Paragraph properties last until the next "pard". C follows B without one and so stays with
    // the next paragraph as B does, while D starts afresh.
    ReadRtf(text, Rtf("\\pard A\\par\\pard\\keepn B\\par C\\par\\pard D"));
    EXPECT_FALSE(text.ParagraphAt(0)->HasFlag(kParKeepWithNext));
    EXPECT_TRUE(text.ParagraphAt(1)->HasFlag(kParKeepWithNext));
    EXPECT_TRUE(text.ParagraphAt(2)->HasFlag(kParKeepWithNext));
    EXPECT_FALSE(text.ParagraphAt(3)->HasFlag(kParKeepWithNext));
}

TEST(RtfReader, PageBreaks) {
    TRtRTFText text;
    // Three ways to a new page: "page" after a finished paragraph, "page" in the middle of one,
    // which ends it, and "pagebb" as a paragraph property. In each case the flag belongs to the
    // paragraph that opens the new page, so A has none, and no empty paragraph appears between A
    // and B.
    ReadRtf(text, Rtf("A\\par\\page B\\page C\\par\\pard\\pagebb D"));
    EXPECT_EQ(Paragraphs(text), "A|B|C|D");
    EXPECT_FALSE(text.ParagraphAt(0)->HasFlag(kParPageBreak));
    EXPECT_TRUE(text.ParagraphAt(1)->HasFlag(kParPageBreak));
    EXPECT_TRUE(text.ParagraphAt(2)->HasFlag(kParPageBreak));
    EXPECT_TRUE(text.ParagraphAt(3)->HasFlag(kParPageBreak));
}

TEST(RtfReader, RightTabNearTheMarginMovesInside) {
    TRtRTFText text;
    // Letter paper with 1800-twip margins leaves 8640 twips.
    ReadRtf(text, Rtf("\\paperw12240\\margl1800\\margr1800\\pard\\tqr\\tx8600\\tx1000 a"));
    const TParagraph* p = text.FirstPar();
    ASSERT_EQ(p->TabSet().Count(), 2);
    // A paragraph holds only the indexes of its stops; their positions and kinds are in tables in
    // the header shared by the document. The index order need not be the order on the page, so the
    // stops are sorted by position before they are compared.
    std::vector<std::pair<int32_t, int>> stops;
    for (int i = 0; i < kTabTableSize; ++i) {
        if (p->TabSet().Contains(i))
            stops.emplace_back(text.Header().TabPositions()[i], text.Header().TabKinds()[i]);
    }
    std::sort(stops.begin(), stops.end());
    EXPECT_EQ(stops[0], (std::pair<int32_t, int>{1000, tkLeft}));
    EXPECT_EQ(stops[1], (std::pair<int32_t, int>{8640 - 24, tkRight}));
}

TEST(RtfReader, BordersAndShading) {
    TRtRTFText text;
    // Spacing is given in twips and kept in points: 40 becomes 2. Shading is given in hundredths
    // of a percent, so 2000 is 20 per cent, and the model's value for it is 80, the remainder to
    // 100. The border words apply to the side named last, here the top.
    ReadRtf(text, Rtf("{\\colortbl;\\red255\\green0\\blue0;}\\pard\\brdrt\\brdrs\\brdrw15"
                      "\\brdrcf1\\brsp40\\shading2000 A\\par\\pard B"));
    const TParagraph* a = text.ParagraphAt(0);
    EXPECT_EQ(a->Border().Flags, kBorderPresent | kBorderTop);
    EXPECT_EQ(a->Border().Width, 15);
    EXPECT_EQ(a->Border().Spacing, 2);
    EXPECT_NE(a->Border().TopColor & 0x0F, 0);
    EXPECT_EQ(a->ShadingValue(), 80);
    // "pard" clears the borders along with the other paragraph properties.
    EXPECT_EQ(text.ParagraphAt(1)->Border().Flags, 0);
}

TEST(RtfReader, PageSetupAndItsDefaults) {
    TRtRTFText text;
    // "paperh" comes without a number and gives 15840 twips, the 11 inches of letter paper. The
    // other values are taken as written.
    ReadRtf(text, Rtf("\\paperw11906\\paperh\\margl1000\\margr900\\margt800\\margb700\\deftab567"
                      " x"));
    const TTextHeader& h = text.Header();
    EXPECT_EQ(h.PageWidth(), 11906);
    EXPECT_EQ(h.PageHeight(), 15840);
    EXPECT_EQ(h.LeftMargin(), 1000);
    EXPECT_EQ(h.RightMargin(), 900);
    EXPECT_EQ(h.TopMargin(), 800);
    EXPECT_EQ(h.BottomMargin(), 700);
    EXPECT_EQ(h.DefaultTabstop(), 567);
    EXPECT_FALSE(h.Landscape());

    // Landscape is set by its own word. The page sizes are already given turned, wide side first,
    // and the oriented width must stay 15840 and not be swapped a second time.
    TRtRTFText wide;
    ReadRtf(wide, Rtf("\\paperw15840\\paperh12240\\landscape x"));
    EXPECT_TRUE(wide.Header().Landscape());
    EXPECT_EQ(wide.Header().OrientedWidth(), 15840);
}

TEST(RtfReader, DocumentStrings) {
    TRtRTFText text;
    // The first three strings come from ordinary groups and the last two from starred ones, which
    // a reader that does not know them would skip. None of them may end up in the text.
    ReadRtf(text, Rtf("{\\title My letter}{\\subject Offer}{\\comment Draft}{\\*\\rtinitcode ABC}"
                      "{\\*\\rtdatabases people.db}x"));
    EXPECT_EQ(text.Header().Title(), "My letter");
    EXPECT_EQ(text.Header().Subject(), "Offer");
    EXPECT_EQ(text.Header().Comment(), "Draft");
    EXPECT_EQ(text.Header().InitCode(), "ABC");
    EXPECT_EQ(text.Header().Databases(), "people.db");
}

// ------------------------------------------------------------------ tables

// A document of many short cells holds each cell's text in a line cut down to it: the room a
// line is opened with while it is read is given back when its paragraph ends.
TEST(RtfReader, FinishedParagraphsKeepNoSpareRoomInTheirLines) {
    std::string body;
    for (int row = 1; row <= 50; ++row)
        body += "\\trowd\\cellx2000\\cellx4000\\intbl Name " + std::to_string(row) +
                "\\cell Town\\cell\\row\n";
    TRtRTFText text;
    ReadRtf(text, Rtf(body + "\\pard A paragraph of its own\\par after"));
    int lines = 0;
    // The last paragraph is left out of the walk: the loop stops at the paragraph that has no
    // successor.
    for (const TParagraph* p = text.FirstPar(); p != nullptr && p->Next() != nullptr;
         p = p->Next().get()) {
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get(), ++lines) {
            // Three elements beyond the line's length are allowed, for the characters and the
            // attributes alike.
            const auto room = static_cast<std::size_t>(l->Length()) + 3;
            EXPECT_LE(l->Chars().capacity(), room) << ToUtf8(l->Text());
            EXPECT_LE(l->Attrs().capacity(), room) << ToUtf8(l->Text());
        }
    }
    // 50 rows of two cells make 100 lines, and the paragraph after the table makes one more. The
    // count also shows that the loop above really visited them.
    EXPECT_EQ(lines, 101);
}

TEST(RtfReader, TableCellsGetWidthsAndFlags) {
    TRtRTFText text;
    ReadRtf(text,
            Rtf("\\trowd\\trgaph108\\trleft0\\cellx3000\\cellx6000\\intbl A\\cell B\\cell\\row"
                "\\pard after"));
    EXPECT_EQ(Paragraphs(text), "A|B|after");
    const TParagraph* a = text.ParagraphAt(0);
    const TParagraph* b = text.ParagraphAt(1);
    ASSERT_TRUE(a->IsTableCell());
    ASSERT_TRUE(b->IsTableCell());
    EXPECT_FALSE(text.ParagraphAt(2)->IsTableCell());
    // Widths are shares of 255 over the whole row. Both cells are 3000 of 6000 twips wide, or
    // 127.5 each; the first is rounded up to 128 and the second gets the 127 that remain, so the
    // two still add up to 255 and the second begins at 128.
    EXPECT_EQ(TRtRTFText::CellDataOf(*a)->CellWidth(), 128);
    EXPECT_EQ(TRtRTFText::CellDataOf(*b)->CellWidth(), 127);
    EXPECT_EQ(TRtRTFText::CellDataOf(*b)->CellLeft(), 128);
    // These flags tell whether the cell has a neighbour on that side, so in a row of two each cell
    // has exactly one of them.
    EXPECT_TRUE(a->HasFlag(kParCellHasRight));
    EXPECT_FALSE(a->HasFlag(kParCellHasLeft));
    EXPECT_TRUE(b->HasFlag(kParCellHasLeft));
    EXPECT_FALSE(b->HasFlag(kParCellHasRight));
    const int32_t id = TRtRTFText::CellDataOf(*a)->TableId();
    TableItem item;
    // The gap between cells is not kept in the cell. It belongs to the table's entry in the text's
    // table list, which is found through the table number that the cell carries.
    ASSERT_TRUE(text.TableList().GetItem(nullptr, &item, id));
    EXPECT_EQ(item.Gap, 108);
}

TEST(RtfReader, MergedCellContinuesThePreviousCell) {
    TRtRTFText text;
    // The second cell is marked as merged with the first, so its text joins the first cell's
    // paragraph. The joined cell covers 2000 of 3000 twips, which is 170 of 255, and leaves 85 for
    // C. The empty paragraph at the end comes from the "pard" after the row.
    ReadRtf(text, Rtf("\\trowd\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl A\\cell B\\cell "
                      "C\\cell\\row\\pard"));
    EXPECT_EQ(Paragraphs(text), "AB|C|");
    EXPECT_EQ(TRtRTFText::CellDataOf(*text.ParagraphAt(0))->CellWidth(), 170);
    EXPECT_EQ(TRtRTFText::CellDataOf(*text.ParagraphAt(1))->CellWidth(), 85);
}

TEST(RtfReader, CellBorders) {
    TRtRTFText text;
    // The words "clbrdrt" and "clbrdrb" stand before the cell's right edge and so belong to the
    // cell that "cellx2000" closes. The mask limits the check to the top, bottom and cell bits,
    // whatever else may be set.
    ReadRtf(text, Rtf("\\trowd\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx2000\\intbl A\\cell\\row"));
    const TBorder& border = text.FirstPar()->Border();
    EXPECT_EQ(border.Flags & (kBorderTop | kBorderBottom | kBorderCell),
              kBorderTop | kBorderBottom | kBorderCell);
}

// A side named with "brdrnone" has no line: the sides named before it keep theirs.
TEST(RtfReader, ASideWithoutALineLeavesTheOtherSides) {
    TRtRTFText text;
    // In A the left and right sides are named without a line, and the top and bottom keep theirs.
    // In B the top first gets a style and then loses it again: no side is left, but the flag that
    // says borders were given stays.
    ReadRtf(text, Rtf("\\pard\\brdrt\\brdrs\\brdrw10\\brdrl\\brdrnone\\brdrb\\brdrs\\brdrw10"
                      "\\brdrr\\brdrnone A\\par\\pard\\brdrt\\brdrs\\brdrnone B"));
    EXPECT_EQ(text.ParagraphAt(0)->Border().Flags, kBorderPresent | kBorderTop | kBorderBottom);
    EXPECT_EQ(text.ParagraphAt(1)->Border().Flags, kBorderPresent);  // none after a style word
}

// A cell's paragraph with lines of its own (as LibreOffice writes a ruled paragraph in a
// framed cell) keeps them beside the cell's frame; a paragraph without keeps none.
TEST(RtfReader, ACellsParagraphKeepsItsOwnBordersBesideTheCells) {
    TRtRTFText text;
    ReadRtf(
        text,
        Rtf("\\trowd\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx2000"
            "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4000"
            "\\pard\\intbl\\brdrt\\brdrs\\brdrw10\\brsp20\\brdrl\\brdrnone\\brdrb\\brdrs"
            "\\brdrw10\\brdrr\\brdrnone Ruled\\cell\\pard\\intbl Plain\\cell\\row\\pard After"));
    // All four sides. Both cells must show the full frame, whether or not the paragraph inside has
    // lines of its own.
    constexpr uint16_t kBox = kBorderTop | kBorderBottom | kBorderLeft | kBorderRight;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TParagraph* cell = text.ParagraphAt(i);
        EXPECT_EQ(cell->Border().Flags & (kBox | kBorderCell), kBox | kBorderCell);
    }
    // The paragraph's lines are kept apart from the frame, in the cell's own data, because Border
    // of a cell paragraph already holds the frame. The spacing of 20 twips is kept as 1 point, and
    // the side lines named "brdrnone" are missing from the flags.
    const TBorder& own = TRtRTFText::CellDataOf(*text.ParagraphAt(0))->OwnBorder();
    EXPECT_EQ(own.Flags, kBorderPresent | kBorderTop | kBorderBottom);
    EXPECT_EQ(own.Width, 10);
    EXPECT_EQ(own.Spacing, 1);
    EXPECT_EQ(TRtRTFText::CellDataOf(*text.ParagraphAt(1))->OwnBorder().Flags, 0);
    EXPECT_EQ(text.ParagraphAt(2)->Border().Flags, 0);
}

struct RowGroupCase {
    const char* name;
    std::string body;
    // Expected result of TableGroups: one character per paragraph of the body, with equal digits
    // for cells of the same table.
    const char* groups;
};

// GoogleTest finds this function through the namespace of its argument and uses it to show the
// parameter by name instead of dumping its bytes.
void PrintTo(const RowGroupCase& c, std::ostream* out) {
    *out << c.name;
}

class RtfRowGroupCases : public ::testing::TestWithParam<RowGroupCase> {};

// Rows that follow one another are one table, however their cells differ; a paragraph
// between them or the program's own table group starts another.
TEST_P(RtfRowGroupCases, GroupsRowsIntoTables) {
    // The snippet must also read without damage, since a partial read could give the right groups
    // by chance. A failure prints the paragraphs to show which cell each digit stands for.
    const RowGroupCase& c = GetParam();
    TRtRTFText text;
    ASSERT_FALSE(ReadRtf(text, Rtf(c.body)).Partial);
    EXPECT_EQ(TableGroups(text.FirstPar()), c.groups) << Paragraphs(text);
}

// Cell counts and borders may differ from row to row, but the outer measures may not. In
// "RowsWithOtherCellCounts" both rows end at 4000 and give "111-", whereas in
// "ARowOfAnotherWidthStartsATable" the second row ends at 2000 instead of 4000 and gives "112-".
// The closing "-" is the paragraph "after", which stands outside any table.
INSTANTIATE_TEST_SUITE_P(
    Snippets, RtfRowGroupCases,
    ::testing::Values(
        RowGroupCase{"RowsWithOtherBorders",
                     "\\trowd\\clbrdrt\\brdrs\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell"
                     "\\row\\trowd\\cellx2000\\clbrdrb\\brdrs\\cellx4000\\pard\\intbl c\\cell "
                     "d\\cell\\row\\pard after",
                     "1111-"},
        RowGroupCase{"RowsWithOtherCellCounts",
                     "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
                     "\\trowd\\cellx4000\\pard\\intbl c\\cell\\row\\pard after",
                     "111-"},
        RowGroupCase{"RowDefinitionRepeatedBeforeTheRowEnds",
                     "\\trowd\\cellx2000\\pard\\intbl a\\cell{\\trowd\\cellx2000\\row}"
                     "\\trowd\\clbrdrt\\brdrs\\cellx2000\\pard\\intbl b\\cell"
                     "{\\trowd\\clbrdrt\\brdrs\\cellx2000\\row}\\pard after",
                     "11-"},
        RowGroupCase{"AParagraphBetweenRowsMakesTwoTables",
                     "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row\\pard mid\\par"
                     "\\trowd\\cellx2000\\pard\\intbl b\\cell\\row\\pard after",
                     "1-2-"},
        RowGroupCase{"TheProgramsTableGroupStartsATable",
                     "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row{\\*\\rttable }"
                     "\\trowd\\cellx2000\\pard\\intbl b\\cell\\row\\pard after",
                     "12-"},
        // The table list keeps one indent and gap for all rows of a table.
        RowGroupCase{"ARowOfAnotherIndentStartsATable",
                     "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row"
                     "\\trowd\\trleft300\\cellx2000\\pard\\intbl b\\cell\\row\\pard after",
                     "12-"},
        RowGroupCase{"ARowOfAnotherGapStartsATable",
                     "\\trowd\\trgaph50\\cellx2000\\pard\\intbl a\\cell\\row"
                     "\\trowd\\trgaph90\\cellx2000\\pard\\intbl b\\cell\\row\\pard after",
                     "12-"},
        RowGroupCase{"ARowOfAnotherWidthStartsATable",
                     "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
                     "\\trowd\\cellx2000\\pard\\intbl c\\cell\\row\\pard after",
                     "112-"},
        // The inner table's row ends inside the outer cell; the outer rows stay one table.
        RowGroupCase{"ATableInsideACell",
                     "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell"
                     "\\pard\\intbl\\itap2 x\\nestcell\\pard\\intbl\\itap2 y\\nestcell"
                     "{\\*\\nesttableprops\\trowd\\cellx700\\cellx1500\\nestrow}"
                     "{\\nonesttables\\par}\\pard\\intbl b\\cell\\row"
                     "\\trowd\\clbrdrt\\brdrs\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell"
                     "\\row\\pard after",
                     "1111-"}),
    [](const ::testing::TestParamInfo<RowGroupCase>& info) { return info.param.name; });

// A table in the header is a table of its own: the body's rows before and after it stay
// one table, and the header's rows are not theirs.
TEST(RtfReader, AHeadersTableIsNotTheBodysTable) {
    TRtRTFText text;
    // The footer stands between the two body rows, so its table is read while the body's table is
    // still open. The reader has to put the body's state aside and take it up again afterwards, or
    // row b would start a new table.
    ASSERT_FALSE(ReadRtf(text, Rtf("{\\header\\trowd\\cellx2000\\pard\\intbl h\\cell\\row\\pard}"
                                   "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row"
                                   "{\\footer\\trowd\\cellx2000\\pard\\intbl f\\cell\\row\\pard}"
                                   "\\trowd\\clbrdrt\\brdrs\\cellx2000\\pard\\intbl b\\cell\\row"
                                   "\\pard after"))
                     .Partial);
    EXPECT_EQ(TableGroups(text.FirstPar()), "11-");
    // Gives null for a missing header or footer, so that the ASSERT checks below report it and the
    // test does not crash on the way.
    const auto firstCell = [](const TRtSpecialTextProperty* story) {
        return story != nullptr ? TRtRTFText::CellDataOf(*story->FirstPar()) : nullptr;
    };
    const TParObjectTable* header = firstCell(text.FindHeaderFooter(hfAllPages, true));
    const TParObjectTable* footer = firstCell(text.FindHeaderFooter(hfAllPages, false));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(footer, nullptr);
    // All three numbers must differ: header, footer and body each have a table of their own,
    // although their rows have the same measures.
    const int32_t body = TRtRTFText::CellDataOf(*text.FirstPar())->TableId();
    EXPECT_NE(header->TableId(), body);
    EXPECT_NE(footer->TableId(), body);
    EXPECT_NE(footer->TableId(), header->TableId());
}

// ------------------------------------------------------------------ bookmarks and fields

TEST(RtfReader, BookmarkRangeCarriesItsIndex) {
    TRtRTFText text;
    // The bookmark covers the two characters between its start and end groups, which add no text
    // themselves. Each covered character carries the bookmark style, and its Tag is the index of
    // the name in Bookmarks, here 0. The "a" before and the "z" after must stay free of the style.
    ReadRtf(text, Rtf("a{\\*\\bkmkstart Total}xy{\\*\\bkmkend Total}z"));
    EXPECT_EQ(Paragraphs(text), "axyz");
    ASSERT_EQ(text.Bookmarks(), std::vector<std::string>{"Total"});
    EXPECT_FALSE(AttrAt(text, 0).Style.Contains(TOneWrtStyle::afsBookmark));
    for (int i : {1, 2}) {
        EXPECT_TRUE(AttrAt(text, i).Style.Contains(TOneWrtStyle::afsBookmark));
        EXPECT_EQ(AttrAt(text, i).Tag, 0);
    }
    EXPECT_FALSE(AttrAt(text, 3).Style.Contains(TOneWrtStyle::afsBookmark));
}

// A merge field in the text is one marker character followed by its value, and all of them carry
// the field's key as their Tag. The marker has the insert point style and the value characters the
// automatic style, never both. For "<City>" the marker is "<" and the value to pass is "City>",
// with at pointing to the marker.
void ExpectMergeField(const TRtRTFText& text, int at, std::u16string_view value, uint16_t key) {
    const TAttr& marker = AttrAt(text, at);
    EXPECT_TRUE(marker.Style.Contains(TOneWrtStyle::afsIsInsertpoint));
    EXPECT_FALSE(marker.Style.Contains(TOneWrtStyle::afsAutomatic));
    EXPECT_EQ(marker.Tag, key);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const TAttr& a = AttrAt(text, at + 1 + static_cast<int>(i));
        EXPECT_TRUE(a.Style.Contains(TOneWrtStyle::afsAutomatic));
        EXPECT_FALSE(a.Style.Contains(TOneWrtStyle::afsIsInsertpoint));
        EXPECT_EQ(a.Tag, key);
    }
    EXPECT_EQ(Chars(text).substr(static_cast<std::size_t>(at) + 1, value.size()), value);
}

TEST(RtfReader, MergeFieldGroupGivesMarkerAndValue) {
    TRtRTFText text;
    // An unquoted field name ends before the switches, and a quoted one may contain spaces. The
    // first field starts at index 5, after "Dear ", and the second at 13, so the "!" at 16 is the
    // first character that must be free of field styles again.
    ReadRtf(text, Rtf("Dear {\\field{\\*\\fldinst {MERGEFIELD Name \\\\* MERGEFORMAT}}"
                      "{\\fldrslt \\'abName\\'bb}}, {\\field{\\*\\fldinst MERGEFIELD \"Last Name\"}"
                      "{\\fldrslt <X>}}!"));
    EXPECT_EQ(Paragraphs(text), "Dear \u00abName\u00bb, <X>!");
    std::string name = "Name";
    int32_t key = 0;
    // The key is not assumed but looked up by name, since it is what the characters carry as their
    // Tag.
    ASSERT_TRUE(text.MergeFieldList().FindByName(name, nullptr, &key));
    ExpectMergeField(text, 5, u"Name\u00bb", static_cast<uint16_t>(key));
    std::string last = "Last Name";
    ASSERT_TRUE(text.MergeFieldList().FindByName(last, nullptr, &key));
    ExpectMergeField(text, 13, u"X>", static_cast<uint16_t>(key));
    EXPECT_FALSE(AttrAt(text, 16).Style.Contains(TOneWrtStyle::afsAutomatic));
}

TEST(RtfReader, BothMergeFieldFormsReadAlike) {
    TRtRTFText fieldForm;
    // The general field group and the engine's own marker words must lead to the same characters,
    // styles and key. Each text is new, so its first field gets key 1 in both forms.
    ReadRtf(fieldForm, Rtf("{\\field{\\*\\fldinst MERGEFIELD City}{\\fldrslt <City>}}"));
    TRtRTFText markerForm;
    ReadRtf(markerForm, Rtf("\\inspnt1 <\\inaut City>\\inaut0\\inspnt0"));
    EXPECT_EQ(Chars(fieldForm), Chars(markerForm));
    ExpectMergeField(fieldForm, 0, u"City>", 1);
    ExpectMergeField(markerForm, 0, u"City>", 1);
}

TEST(RtfReader, RefFieldShowsTheBookmarkName) {
    TRtRTFText text;
    // No bookmark B exists in this document, so the reference becomes a merge field of that name.
    // The name replaces the stored result whether the result is longer than the name, as here, or
    // shorter, as in the second text.
    ReadRtf(text, Rtf("{\\field{\\*\\fldinst REF B }{\\fldrslt some long result}}."));
    EXPECT_EQ(Paragraphs(text), "<B>.");
    ExpectMergeField(text, 0, u"B>", 1);

    TRtRTFText shortResult;
    ReadRtf(shortResult, Rtf("{\\field{\\*\\fldinst REF Total }{\\fldrslt 1}}."));
    EXPECT_EQ(Paragraphs(shortResult), "<Total>.");
}

TEST(RtfReader, RefFieldToABookmarkOfTheDocumentShowsItsResult) {
    TRtRTFTextIo text;
    const std::string rtf =
        Rtf("Due: {\\*\\bkmkstart amount_due}$120.00{\\*\\bkmkend amount_due}. Again: "
            "{\\field{\\*\\fldinst  REF amount_due \\\\h }{\\fldrslt $120.00}} please.");
    // Here the bookmark exists, unlike in the test before. The reference therefore does not become
    // a merge field, and the field object left in the text shows the stored result.
    ReadRtf(text, rtf);
    EXPECT_EQ(text.MergeFieldList().Count(), 0);
    std::u16string shown;
    for (const TTextObj& record : text.TextObjects())
        if (auto* field = dynamic_cast<TRtObjectField*>(record.Object.get()))
            field->GetFieldText(false, shown);
    EXPECT_EQ(shown, u"$120.00");
}

TEST(RtfReader, OtherFieldsBecomeFieldObjectsWithTheirOwnResults) {
    TRtRTFText text;
    // Both fields are of the same kind but hold different results, so they must not share one
    // object. Each takes a single object character in the text, and the character's Tag leads to
    // the record by its Id.
    ReadRtf(text, Rtf("{\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt 1}} / "
                      "{\\field{\\*\\fldinst PAGE}{\\fldrslt 2}}"));
    EXPECT_EQ(Chars(text), std::u16string(1, kObjectChar) + u" / " + kObjectChar);
    ASSERT_EQ(text.TextObjects().size(), 2u);
    EXPECT_NE(text.TextObjects().front().Object, text.TextObjects().back().Object);
    EXPECT_EQ(text.TextObjects().front().Object->ObjName(), "#PAGEFIELD");
    const auto* field =
        dynamic_cast<const TRtObjectField*>(text.TextObjects().front().Object.get());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->FieldName(), "PAGE");
    EXPECT_EQ(field->FieldMask(), "\\* MERGEFORMAT");  // the rest of the instruction, switches too
    EXPECT_EQ(field->Result(), u"1");
    EXPECT_TRUE(AttrAt(text, 0).Style.Contains(TOneWrtStyle::afsIsObject));
    EXPECT_EQ(AttrAt(text, 0).Tag, text.TextObjects().front().Id);
}

TEST(RtfReader, HyperlinkAndSymbolFields) {
    TRtRTFText text;
    ReadRtf(text, Rtf("{\\field{\\*\\fldinst HYPERLINK \"http://x.org\"}{\\fldrslt here}}"
                      "{\\field{\\*\\fldinst SYMBOL 169 \\\\f \"Arial\"}{\\fldrslt x}}"));
    // A link shows its result; the symbol's result stands in for the symbol, which is shown.
    EXPECT_EQ(Paragraphs(text), "here\u00a9");
    EXPECT_TRUE(AttrAt(text, 1).Style.Contains(TOneWrtStyle::afsHyperLink));
    EXPECT_FALSE(AttrAt(text, 4).Style.Contains(TOneWrtStyle::afsHyperLink));
    // A link without a stored result shows its address, so that it does not vanish from the text.
    TRtRTFText bare;
    ReadRtf(bare, Rtf("{\\field{\\*\\fldinst HYPERLINK \"http://x.org\"}}."));
    EXPECT_EQ(Paragraphs(bare), "http://x.org.");
}

// ------------------------------------------------------------------ styles

constexpr const char* kStyleSheet =
    "{\\stylesheet{\\s0\\fs20 Normal;}{\\s1\\sb240\\sa60\\b\\fs28 Heading;}"
    "{\\s2\\sbasedon1\\li720\\i Sub heading;}}";

TEST(RtfReader, StylesInheritFromTheirBase) {
    TRtRTFText text;
    // Style 2 is based on style 1 and takes over its spacing, its bold and its size of 28 half
    // points, which is 14, and adds the indent and the italic. Style 7 is not in the sheet: its
    // paragraph is flagged as a contents entry and otherwise falls back to style 0.
    ReadRtf(text, Rtf(std::string(kStyleSheet) + "\\pard\\s2 Sub\\par\\pard\\s1\\sb100 Head\\par"
                                                 "\\pard\\s7 Unknown"));
    const TParagraph* sub = text.ParagraphAt(0);
    EXPECT_EQ(sub->SpaceBefore(), 240);
    EXPECT_EQ(sub->SpaceAfter(), 60);
    EXPECT_EQ(sub->IndentLeft(), 720);
    EXPECT_TRUE(AttrAt(text, 0).Style.Contains(TOneWrtStyle::afsBold));
    EXPECT_TRUE(AttrAt(text, 0).Style.Contains(TOneWrtStyle::afsItalic));
    EXPECT_EQ(AttrAt(text, 0).Size, 14);
    EXPECT_EQ(text.ParagraphAt(1)->SpaceBefore(), 100);  // given after the style, it wins
    EXPECT_TRUE(text.ParagraphAt(2)->HasFlag(kParContentsEntry));
    // A paragraph without a style of its own has style 0.
    ASSERT_EQ(text.StyleNames(), (std::vector<std::string>{"sub heading", "heading", "normal"}));
    // Style numbers count from 1 in the order the paragraphs first use the styles, not in the
    // order of the style sheet. "sub heading" comes first and has number 1.
    EXPECT_EQ(sub->StyleNr(), 1);
    EXPECT_EQ(text.ParagraphAt(1)->StyleNr(), 2);
    EXPECT_EQ(text.ParagraphAt(2)->StyleNr(), 3);
}

TEST(RtfReader, CharactersThatDifferFromTheirStyleAreMarked) {
    TRtRTFText text;
    // The heading style is bold, so the bold "A" agrees with it and needs no mark. "B" switches
    // bold off, and the mark records that this bit was set against the style.
    ReadRtf(text, Rtf(std::string(kStyleSheet) + "\\pard\\s1 A{\\b0 B}"));
    EXPECT_FALSE(AttrAt(text, 0).Style.Contains(TOneWrtStyle::afsParStyleBold));
    EXPECT_TRUE(AttrAt(text, 1).Style.Contains(TOneWrtStyle::afsParStyleBold));
    // The space before came from the style and not from a word of the paragraph itself, so its bit
    // in the mask of explicit properties stays clear.
    EXPECT_EQ(text.ParagraphAt(0)->ExplicitMask() & (1u << propSpaceBefore), 0u);
}

// ------------------------------------------------------------------ headers, footers, footnotes

TEST(RtfReader, HeadersAndFootersGetTheirTexts) {
    TRtRTFText text;
    // The plain "header" word serves all pages, and "footerf" only the first one. Their paragraphs
    // go to texts of their own, so the body consists of "Body" alone, and the "par" in the header
    // adds nothing to it.
    ReadRtf(text, Rtf("{\\header\\pard\\qc Top\\par}{\\footerf\\pard First foot}Body"));
    EXPECT_EQ(Paragraphs(text), "Body");
    const TRtSpecialTextProperty* header = text.FindHeaderFooter(hfAllPages, true);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(ToUtf8(header->FirstPar()->FirstLine()->Text()), "Top");
    EXPECT_EQ(header->FirstPar()->Alignment(), TParAlign::paralCenter);
    const TRtSpecialTextProperty* footer = text.FindHeaderFooter(hfFirstPage, false);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(ToUtf8(footer->FirstPar()->FirstLine()->Text()), "First foot");
}

TEST(RtfReader, InsertingLeavesPageSetupAndHeadersAlone) {
    TRtRTFText text;
    const int32_t width = text.Header().PageWidth();
    TRtRtfReader reader;
    // Text and header have to be set before Parse is called. With inserting switched on, the new
    // paragraphs must not disturb the document they go into, so the paper width and the header
    // group of the source are passed over.
    reader.SetText(&text);
    reader.SetHeader(&text.Header());
    reader.SetInserting(true);
    std::istringstream in(Rtf("\\paperw5000{\\header H}A\\par B"));
    std::unique_ptr<TParagraph> chain;
    reader.Parse(in, chain);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(ToUtf8(chain->FirstLine()->Text()), "A");
    EXPECT_EQ(ToUtf8(chain->Next()->FirstLine()->Text()), "B");
    EXPECT_EQ(text.Header().PageWidth(), width);
    EXPECT_EQ(text.GetHeaderFooterCount(), 0);
    // Parse hands the paragraphs over as a separate chain that is not part of the text. The chain
    // is released through the text, which takes ownership by the move.
    text.FreeParagraphChain(std::move(chain));
}

TEST(RtfReader, FootnoteMarksThePrecedingCharacter) {
    TRtRTFText text;
    // The footnote is tied to the character just before its group, the "*" at index 4. That
    // character loses its superscript and gets the footnote style instead. The repeated mark and
    // the space at the start of the note are cut from the stored name, and the Tag of the mark
    // equals the key of the note.
    ReadRtf(text, Rtf("Word{\\super *}{\\footnote \\pard {\\super *} The note.}after"));
    EXPECT_EQ(Paragraphs(text), "Word*after");
    const TAttr& mark = AttrAt(text, 4);
    EXPECT_TRUE(mark.Style.Contains(TOneWrtStyle::afsIsFootnote));
    EXPECT_FALSE(mark.Style.Contains(TOneWrtStyle::afsSuper));
    ASSERT_EQ(text.Footnotes().size(), 1u);
    EXPECT_EQ(text.Footnotes().front().Name, "The note.");
    EXPECT_EQ(text.Footnotes().front().Key, mark.Tag);
}

TEST(RtfReader, MissingArguments) {
    // Neither SetText nor SetHeader is called, so Parse must refuse with an exception before it
    // builds anything. FAIL is reached only if it returns normally, and the message is compared
    // exactly, including its tab character.
    TRtRtfReader reader;
    std::istringstream in("{\\rtf1 x}");
    std::unique_ptr<TParagraph> chain;
    try {
        reader.Parse(in, chain);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Wrong Arguments in\tTRtRTFReader");
    }
}

TEST(RtfReader, StreamStandsAfterTheDocument) {
    TRtRTFText text;
    // The reader must stop right behind the brace that closes the document and not read ahead, so
    // that a caller can go on with whatever follows in the same stream.
    std::istringstream in(std::string("{\\rtf1 ab}tail"));
    TRtRtfReader reader;
    ReadDocument(text, reader, in);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "tail");
}

// ------------------------------------------------------------------ the engine's own words

TEST(RtfReader, RawRtfIsKeptLiterally) {
    TRtRTFText text;
    // Between "rtrtf1" and "rtrtf0" the reader copies braces and control words into the text as
    // they stand and does not act on them, so "par" ends no paragraph here. The code style covers
    // the literal part from index 1 on; the "b" at index 12 is ordinary text again.
    ReadRtf(text, Rtf("a\\rtrtf1 {\\b x}\\par\\rtrtf0 b"));
    EXPECT_EQ(Paragraphs(text), "a{\\b x}\\par b");
    EXPECT_TRUE(AttrAt(text, 1).Style.Contains(TOneWrtStyle::afsIsRTFCode));
    EXPECT_FALSE(AttrAt(text, 12).Style.Contains(TOneWrtStyle::afsIsRTFCode));
}

TEST(RtfReader, NumberingTextForOtherReadersIsSkipped) {
    TRtRTFText text;
    // The text between "rtnr" and "plain", here "1." and a tab, is a written-out number for
    // programs that do not know the word. Reading it as text would show the number as part of the
    // item.
    ReadRtf(text, Rtf("\\rtnr 1.\\tab\\plain item"));
    EXPECT_EQ(Paragraphs(text), "item");
}

TEST(RtfReader, NumberingGroups) {
    TRtRTFText text;
    // The section group defines the style of outline level 2, which is entry 1 of the outline
    // styles because those count from 0. In the paragraph groups "pnlvl3" sets an outline level
    // and no number style, while "pnlvlblt" does the opposite: level 0 and a number style of its
    // own.
    ReadRtf(text,
            Rtf("{\\*\\pnseclvl2\\pnlcrm{\\pntxtb (}{\\pntxta )}}"
                "\\pard{\\*\\pn\\pnlvl3}A\\par\\pard{\\pn\\pnlvlblt\\pnindent300{\\pntxta -}}B"));
    EXPECT_EQ(Paragraphs(text), "A|B");
    EXPECT_EQ(StyleKind(text.OutlineStyles()[1]), TRtNumberStyle::wp_i);
    EXPECT_EQ(text.OutlineStyles()[1].TextBefore, u"(");
    EXPECT_EQ(text.OutlineStyles()[1].TextAfter, u")");
    EXPECT_EQ(text.ParagraphAt(0)->OutlineLevel(), 3);
    EXPECT_EQ(text.ParagraphAt(0)->NumberStyle(), 0);
    const TParagraph* b = text.ParagraphAt(1);
    EXPECT_EQ(b->OutlineLevel(), 0);
    // Zero means that the paragraph has no number style, so the lookup on the next line needs
    // another value.
    ASSERT_NE(b->NumberStyle(), 0);
    const NumberStyleRec& style = text.NumberStyles().GetStyle(b->NumberStyle());
    EXPECT_EQ(StyleKind(style), TRtNumberStyle::wp_bullet);
    EXPECT_EQ(style.Indent, 300);
    EXPECT_EQ(style.TextAfter, u"-");
}

TEST(RtfReader, ParagraphFlagsAndIds) {
    TRtRTFText text;
    // The flags of A end with the "pard" before B, as the check on kParHidden shows. The name
    // "band" in the merge group describes the paragraph and must not appear in its text.
    ReadRtf(text, Rtf("\\pard\\rtparid77\\rtparhide\\rtparprot\\rtmergestart{\\*\\rtmergepar{band}}"
                      "A\\par\\pard\\rtparnowwrap\\rtnoparlines\\rtmergeend B"));
    EXPECT_EQ(Paragraphs(text), "A|B");
    const TParagraph* a = text.ParagraphAt(0);
    EXPECT_EQ(a->ParId(), 77);
    EXPECT_TRUE(a->HasFlag(kParHidden));
    EXPECT_TRUE(a->HasFlag(kParProtected));
    EXPECT_TRUE(a->HasFlag(kParMergeStart));
    const TParagraph* b = text.ParagraphAt(1);
    EXPECT_TRUE(b->HasFlag(kParNoWordWrap));
    EXPECT_TRUE(b->HasFlag(kParNoLines));
    EXPECT_TRUE(b->HasFlag(kParMergeEnd));
    EXPECT_FALSE(b->HasFlag(kParHidden));
}

TEST(RtfReader, StoredLineBreaks) {
    TRtRTFText text;
    // After "rtformatted1" the word "rtlin" ends a line and gives its height in twips. The space
    // before it belongs to the first line. The paragraph stays a single one, now made of two
    // lines.
    ReadRtf(text, Rtf("\\rtformatted1 first line \\rtlin240 second\\rtlin-240 \\par next"));
    EXPECT_EQ(Paragraphs(text), "first line second|next");
    EXPECT_EQ(CountLines(*text.FirstPar()), 2);
    EXPECT_EQ(testing::ToUtf8(text.FirstPar()->FirstLine()->Text()), "first line ");
    EXPECT_EQ(text.FirstPar()->FirstLine()->TwipsHeight(), 240);

    // Without "rtformatted1" the stored line ends are ignored, and the text stays in one line.
    TRtRTFText unformatted;
    ReadRtf(unformatted, Rtf("first \\rtlin240 second"));
    EXPECT_EQ(CountLines(*unformatted.FirstPar()), 1);
}

TEST(RtfReader, CellNamesAndTableDefinitions) {
    TRtRTFText text;
    // The table group stands before the first row and names the table that follows, so the cell's
    // table number leads to the name "Prices". The left offset and the gap in the table list come
    // from the row's "trleft" and "trgaph". Name, command and format belong to the single cell and
    // are kept in its data.
    ReadRtf(text, Rtf("{\\*\\rttable\\tblleft100\\tblright200 Prices}\\trowd\\trgaph50\\trleft100"
                      "\\cellx2000\\intbl{\\*\\rtcellname Price}{\\*\\rtcellcom SUM}\\rtcellfrm5 "
                      "A\\cell\\row"));
    const TParagraph* cell = text.FirstPar();
    const TParObjectTable* data = TRtRTFText::CellDataOf(*cell);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->CellName(), "Price");
    EXPECT_EQ(data->CellCommand(), "SUM");
    EXPECT_EQ(data->CellFormat(), 5);
    std::string name;
    TableItem item;
    ASSERT_TRUE(text.TableList().GetItem(&name, &item, data->TableId()));
    EXPECT_EQ(name, "Prices");
    EXPECT_EQ(item.LeftOffset, 100);
    EXPECT_EQ(item.Gap, 50);
}

TEST(RtfReader, SpecialHeaderTexts) {
    TRtRTFText text;
    // The first "headerl" has its usual meaning, the even pages. After the "rtspecialhf" group the
    // words mean something else: "headerr" gives the header of the last page and "footerl" the
    // footer of the middle pages.
    ReadRtf(text, Rtf("{\\headerl even}{\\rtspecialhf}{\\headerr last}{\\footerl middle}x"));
    EXPECT_NE(text.FindHeaderFooter(hfEvenPages, true), nullptr);
    EXPECT_NE(text.FindHeaderFooter(hfLastPage, true), nullptr);
    EXPECT_NE(text.FindHeaderFooter(hfMiddlePages, false), nullptr);
}

TEST(RtfReader, EmbeddedObjectsReplaceTheirStandardPicture) {
    // An object is saved through its own stream method and then written as hex digits, which is
    // how the document carries it. Name and width are set to values that a default object would
    // not have.
    TRtOImage rule;
    rule.SetObjName("Logo");
    rule.SetWidthTW(2000);
    std::stringstream stream;
    rule.SaveObjectStream(stream);
    std::string hex;
    for (unsigned char b : stream.str()) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    TRtRTFText text;
    ReadRtf(text, Rtf("a{\\*\\rttools{" + hex +
                      "}}{\\pict\\wmetafile8 0102030405}b"
                      "{\\*\\rttools\\ppar\\relx10\\rely20\\picwrap1{" +
                      hex + "}}"));
    EXPECT_EQ(Chars(text), std::u16string(u"a") + kObjectChar + u"b");
    ASSERT_EQ(text.TextObjects().size(), 2u);
    const TTextObj& first = text.TextObjects().front();
    const TTextObj& second = text.TextObjects().back();
    EXPECT_EQ(first.Object->ObjName(), "Logo");
    EXPECT_EQ(first.Object->WidthTW(), 2000);
    // The same name gives the same object another placement.
    EXPECT_EQ(second.Object, first.Object);
    EXPECT_EQ(second.ObjMode, omParagraph);
    EXPECT_EQ(second.XOffset, 10);
}

TEST(RtfReader, ForeignObjectDataKeepsTheStandardPicture) {
    TRtRTFText text;
    // The four bytes do not yield an object, so the picture that follows is not dropped but
    // becomes the text's only object.
    ReadRtf(text, Rtf("{\\*\\rttools{00112233}}{\\pict\\pngblip 00}"));
    ASSERT_EQ(text.TextObjects().size(), 1u);
    EXPECT_EQ(text.TextObjects().front().Object->ClassName(), "TRtOImage");
}

TEST(RtfReader, LoadOptions) {
    TRtRTFText text;
    // The options belong to the text's header and have to be set before reading. Each one makes
    // the reader pass over the matching words: the font table does not replace the names already
    // there, "fs48" does not lead to 24 points, and the header group creates no header text.
    text.Header().LoadOptions().Include(TOneLoadOption::loIgnoreFonts);
    text.Header().LoadOptions().Include(TOneLoadOption::loIgnoreFontSize);
    text.Header().LoadOptions().Include(TOneLoadOption::loIgnoreHeaderFooter);
    const std::string before = text.Header().Fonts().FontNames()[1];
    ReadRtf(text, Rtf("{\\header H}\\f1\\fs48 x"));
    EXPECT_EQ(text.Header().Fonts().FontNames()[1], before);
    // With sizes ignored, the character has the size that the text currently uses for new
    // characters.
    EXPECT_EQ(AttrAt(text, 0).Size, text.CurrentAttr().Size);
    EXPECT_EQ(text.GetHeaderFooterCount(), 0);
}

// ------------------------------------------------------------------ long paragraphs (F25)

TEST(RtfReader, ParagraphsOfAnyLength) {
    // One paragraph of 300000 characters must be read whole. The time limit is generous for work
    // that grows with the length, and is there to catch work that grows with its square.
    std::string body(300000, 'x');
    body += "\\par y";
    TRtRTFText text;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(ReadRtf(text, Rtf(body)).Partial);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(text.GetParagraphCount(), 2);
    // The length counts the characters alone, without the paragraph's end.
    EXPECT_EQ(text.GetParagraphLengthAt(0), 300000);
    EXPECT_EQ(Chars(text).back(), u'y');
}

// ------------------------------------------------------------------ reader choice

TEST(RtfReader, ReaderIsChosenByTheStreamsStart) {
    // Spaces and line ends before the opening brace do not prevent the choice of the RTF reader. A
    // brace followed by "rt" alone is not enough, and such a stream is read as plain text.
    std::istringstream rtf(" \r\n{\\rtf1 x}");
    EXPECT_EQ(ReaderForStream(rtf)->ClassName(), "TRtRTFReader");
    // Looking at the start must not use it up: the stream is back at 0, so the chosen reader sees
    // the whole document.
    EXPECT_EQ(rtf.tellg(), 0);
    std::istringstream plain("{\\rt x}");
    EXPECT_EQ(ReaderForStream(plain)->ClassName(), "TRtTextReader");
    TRtRTFText text;
    std::istringstream in("{\\rtf1 doc}");
    // This form of ReadDocument takes no reader and chooses one from the stream. The class name of
    // the one used is noted in the header as the last load format.
    ReadDocument(text, in);
    EXPECT_EQ(Paragraphs(text), "doc");
    EXPECT_EQ(text.Header().LastLoadFormat(), "TRtRTFReader");
}

TEST(RtfReader, ClassesAreRegisteredByName) {
    // The registry makes an object from a name, so the name it is asked for and the one the object
    // reports have to agree. The registered name is not always the C++ one: the reader class is
    // spelled TRtRtfReader in code but registered as "TRtRTFReader".
    for (const char* name : {"TRtTextReader", "TRtTextWriter", "TRtRTFReader", "TRtOImage",
                             "TRtOHorzLine", "TRtOPaintBox"}) {
        const auto object = Engine().ClassRegistry().CreateByName(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->ClassName(), name);
    }
}

}  // namespace
}  // namespace lks::richtext
