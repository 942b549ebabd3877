/*
 * Checks the RTF writer from three sides: exact text for small documents, particular rules such as
 * escaping or shared row definitions, and round trips. Most tests take one path: RTF source is
 * wrapped by Rtf(), ReadRtf() fills a model, Write() turns the model back into RTF, and the result
 * is searched, cut down by Body() or read into a second model. The expected text therefore depends
 * on the reader as well as the writer. ExpectRoundTrip() compares dumps of the two models, and is
 * used both for a fixed corpus and for random documents that are built in code rather than read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "richtext/document/document_reader.h"
#include "richtext/document/engine_state.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/rtf_writer.h"
#include "richtext/document/special_text.h"
#include "richtext/document/text_fields.h"
#include "tests/richtext_document/libreoffice_support.h"
#include "tests/richtext_document/model_dump_support.h"
#include "tests/richtext_document/rtf_read_support.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::DumpModel;
using testing::ReadRtf;

// The body goes in unescaped, so its braces must balance and literal braces or backslashes must
// already be escaped. It can use \f0 and \f1, which this table defines; text that names no font
// comes out as \f0 in the expected strings below.
std::string Rtf(std::string_view body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}" +
           std::string(body) + "}";
}

// A failing status is reported with EXPECT, not ASSERT, so the text written so far is still
// returned and can be shown by the caller's own checks.
std::string Write(const TRtRTFText& text, uint32_t flags = 0) {
    TRtRtfWriter writer;
    writer.SetSource(&text);
    writer.SetFlags(flags);
    std::ostringstream out;
    EXPECT_EQ(writer.Execute(out), kWriteOk);
    return out.str();
}

// What the writer puts between the header (with its outline table) and the closing brace.
std::string Body(const std::string& rtf) {
    // When the outline table is there, the search for the line break starts at its last level,
    // because breaks before that point belong to the header. Without the table the first break in
    // the file is taken.
    const std::size_t outline = rtf.find("{\\*\\pnseclvl9");
    const std::size_t start = rtf.find("\r\n", outline == std::string::npos ? 0 : outline);
    const std::size_t end = rtf.rfind("\r\n}");
    // If the markers are not found, the whole text is returned, so a comparison fails with
    // everything the writer produced on view.
    if (start == std::string::npos || end == std::string::npos || end < start) return rtf;
    return rtf.substr(start + 2, end - start - 2);
}

// ------------------------------------------------------------------ the prefix

TEST(RtfWriter, StartsWithThePrefixAndTheDocumentsOwnFonts) {
    TRtRTFText text;
    ReadRtf(text, Rtf("{\\f1 x}"));
    text.Header().SetTitle("A {title}");
    const std::string rtf = Write(text);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test. The
    // families \fswiss and \froman from the source are expected back as \fnil, each with its
    // character set.
    EXPECT_EQ(
        rtf.rfind("{\\rtf1\\ansi\\deff0\\deftab" + std::to_string(text.Header().DefaultTabstop()) +
                      "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 "
                      "Times New Roman;}}{\\colortbl\\red0\\green0\\blue0;",
                  0),
        0u)
        << rtf;
    // In the title even the blank is escaped, as \'20, while font names keep theirs. The braces
    // get a backslash, or they would open and close RTF groups.
    EXPECT_NE(rtf.find("{\\title A\\'20\\{title\\}}"), std::string::npos) << rtf;
    // Body() finds the end of the text by this same line break and brace.
    EXPECT_EQ(rtf.substr(rtf.size() - 3), "\r\n}");
}

TEST(RtfWriter, AFontOfANationalSetIsNamedWithItAndItsTextWrittenAsUnicode) {
    TRtRTFText text;
    ReadRtf(text,
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Times New Roman;}}"
            "caf\\'e9 {\\f1 \\'c6\\u233?}}");
    // The rest means nothing unless the reader has kept the character set, so the test stops here
    // if it has not.
    ASSERT_EQ(text.Header().Fonts().FontCharsets()[1], 204);
    const std::string rtf = Write(text);
    EXPECT_NE(rtf.find("{\\f1\\fnil\\fcharset204 Times New Roman;}"), std::string::npos) << rtf;
    // The ANSI font keeps its bytes; the Russian one reads its bytes in Windows-1251, so its
    // text goes as Unicode.
    EXPECT_NE(rtf.find("caf\\'e9"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\u1046?\\u233?"), std::string::npos) << rtf;

    TRtRTFText back;
    ReadRtf(back, rtf);
    EXPECT_EQ(testing::Paragraphs(back), "café Жé");
    EXPECT_EQ(back.Header().Fonts().FontCharsets()[1], 204);
}

// Font names keep their blanks; what RTF reserves and what lies outside ASCII is escaped, and
// every name reads back as it was.
TEST(RtfWriter, FontNamesEscapeOnlyWhatRtfNeedsEscaped) {
    // A letter that fits the ANSI set becomes a byte escape (U+00E9 gives \'e9), and others become
    // decimal Unicode: U+660E is 26126 and U+671D is 26397.
    const struct {
        std::string name, written;
    } cases[] = {
        {"Times New Roman", "Times New Roman"},
        {"Caf\u00e9 Sans", "Caf\\'e9 Sans"},
        {"A{b}\\c", "A\\{b\\}\\\\c"},
        {"\u660e\u671d", "\\u26126?\\u26397?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRtRTFText text;
        ReadRtf(text, Rtf("x"));
        // The returned index is used both for the expected \f number and for the lookup after
        // reading back, so the test does not depend on whether a name already in Rtf()'s table
        // gets a second entry.
        const int font = text.Header().AddFontName(c.name);
        const std::string rtf = Write(text);
        EXPECT_NE(rtf.find("{\\f" + std::to_string(font) + "\\fnil\\fcharset0 " + c.written + ";}"),
                  std::string::npos)
            << rtf;
        TRtRTFText back;
        ReadRtf(back, rtf);
        EXPECT_EQ(back.Header().Fonts().FontNames()[static_cast<std::size_t>(font)], c.name);
    }
}

TEST(RtfWriter, RegisteredByItsClassName) {
    EngineState engine;
    // The registry key is spelled TRtRTFWriter, while the C++ class is TRtRtfWriter, so the key
    // can't be had by copying the type's name.
    EXPECT_TRUE(engine.ClassRegistry().FindClass("TRtRTFWriter") != nullptr);
}

// ------------------------------------------------------------------ golden snippets

struct GoldenCase {
    // Becomes the last part of the gtest name through the lambda below, so it must be unique and
    // hold only letters, digits and underscores.
    const char* name;
    std::string model;         // read into the model first
    std::string body;          // what the writer writes for it
    bool storedLines = false;  // the text keeps its line breaks
};

class RtfWriterGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RtfWriterGolden, WritesTheExactRtf) {
    const GoldenCase& c = GetParam();
    TRtRTFText text;
    ReadRtf(text, c.model);
    // The option is set on the model after reading, since the RTF in the case does not carry it.
    if (c.storedLines) text.Header().StoreOptions().Include(TOneStoreOption::soWordwrapInformation);
    EXPECT_EQ(Body(Write(text)), c.body);
}

// The paragraph words expected when nothing is set: \sl stands without a number, and the last
// blank ends \sa0 and is not text.
const std::string kPlainPar = "\\pard\\ql\\li0\\fi0\\ri0\\sb0\\sl\\sa0 ";

// A run starts with \plain and its full attributes, so nothing has to be switched off. In "Runs",
// the source a{\b b}\par c gives one block for a, one with \b for b, and a third before \par for
// the paragraph's end. The last paragraph has no \par, and so no such block.
INSTANTIATE_TEST_SUITE_P(
    Snippets, RtfWriterGolden,
    ::testing::Values(
        GoldenCase{"Runs", Rtf("\\fs24 a{\\b b}\\par c"),
                   kPlainPar +
                       "\\plain\\f0\\fs24\\cf0 a\\plain\\f0\\fs24\\cf0\\b b\\plain\\f0\\fs24\\cf0 "
                       "\\par\r\n" +
                       kPlainPar + "\\plain\\f0\\fs24\\cf0 c"},
        GoldenCase{"EscapesAndNonAnsiText", Rtf("\\fs20 {\\\\}\\{\\}\\'e9\\u8364?\\u1046?\\tab x"),
                   kPlainPar + "\\plain\\f0\\fs20\\cf0 \\\\\\{\\}\\'e9\\u8364?\\u1046?\\tab x"},
        GoldenCase{"ParagraphWords",
                   Rtf("\\qc\\li720\\fi-360\\ri100\\sb120\\sl360\\slmult1\\sa60\\keep\\keepn"
                       "\\fs20 x"),
                   "\\pard\\keep\\keepn\\qc\\li720\\fi-360\\ri100\\sb120\\sl360\\slmult1"
                   "\\sa60 \\plain\\f0\\fs20\\cf0 x"},
        GoldenCase{"QuotedMergeFieldNames",
                   Rtf("\\fs20 {\\field{\\*\\fldinst MERGEFIELD \"Last Name\"}{\\fldrslt x}}"
                       "{\\field{\\*\\fldinst MERGEFIELD City}{\\fldrslt y}}"),
                   kPlainPar +
                       "\\plain\\f0\\fs20\\cf0 {\\field{\\*\\fldinst{MERGEFIELD \"Last Name\" "
                       "}}{\\fldrslt x}}{\\field{\\*\\fldinst{MERGEFIELD City }}{\\fldrslt y}}"},
        GoldenCase{
            "FootnoteInTheDocumentsOwnFont",
            Rtf("\\f1\\fs24 x{\\super 1{\\*\\footnote\\rtfnnr1 note}} y"),
            kPlainPar +
                "\\plain\\f1\\fs24\\cf0 x{\\super \\chftn {\\*\\footnote \\rtfnnr1 \\pard\\plain "
                "\\widctlpar \\f1\\fs24 {\\super \\chftn }\r\nnote}} y"},
        // With stored line breaks a TAB that starts a hanging-indent paragraph keeps its
        // own word; other TABs stay "\tab".
        GoldenCase{"HangingTabWithStoredLines",
                   Rtf("\\li720\\fi-360\\fs20 \\tab one\\tab two\\par \\tab three"),
                   "\\pard\\ql\\li720\\fi-360\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20\\cf0 "
                   "\\rttab one\\tab two\\rtlin0 \\par\r\n"
                   "\\pard\\ql\\li720\\fi-360\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20\\cf0 "
                   "\\rttab three\\rtlin0 ",
                   true},
        GoldenCase{"TabWithoutHangingIndentWithStoredLines", Rtf("\\li720\\fs20 \\tab one"),
                   "\\pard\\ql\\li720\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20\\cf0 "
                   "\\tab one\\rtlin0 ",
                   true},
        GoldenCase{"HangingTabWithoutStoredLines", Rtf("\\li720\\fi-360\\fs20 \\tab one"),
                   "\\pard\\ql\\li720\\fi-360\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20\\cf0 "
                   "\\tab one"}),
    [](const auto& info) { return std::string(info.param.name); });

std::size_t Count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    // The search goes on one character after the last match, so overlapping matches would count
    // too. A pattern also counts inside longer control words, which is why the callers add a blank
    // or a line break where that matters.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(RtfWriter, RowsOfEqualLayoutShareOneDefinition) {
    TRtRTFText text;
    ReadRtf(text, Rtf("\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row"
                      "\\trowd\\cellx2000\\cellx4000 c\\cell d\\cell\\row"
                      "\\trowd\\cellx3000 e\\cell\\row\\pard after"));
    // Gives the cells of all three rows the same table id, so that layout is what tells the rows
    // apart. CellDataOf() yields null for the closing paragraph "after", which is left alone.
    for (TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        if (TParObjectTable* cell = TRtRTFText::CellDataOf(*p)) cell->SetTableId(1);
    }
    const std::string rtf = Write(text);
    EXPECT_EQ(Count(rtf, "\\trowd"), 2u) << rtf;    // the third row's layout differs
    EXPECT_EQ(Count(rtf, "\\row\r\n"), 3u) << rtf;  // a single cell's row ends with "\row" too
    // Two column edges from the definition shared by the first two rows, plus one from the third
    // row's own.
    EXPECT_EQ(Count(rtf, "\\cellx"), 3u) << rtf;
    TRtRTFText back;
    ReadRtf(back, rtf);
    EXPECT_EQ(testing::Paragraphs(back), "a|b|c|d|e|after");
}

// A row gets a definition of its own only when the definition it writes differs: what a cell
// keeps beside it (its spacing, a border's width without a side) writes nothing there.
TEST(RtfWriter, ARowDefinitionIsWrittenAgainOnlyWhenItsTextDiffers) {
    TRtRTFText text;
    ReadRtf(text, Rtf("\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row"
                      "\\trowd\\cellx2000\\cellx4000 c\\cell d\\cell\\row\\pard after"));
    // Paragraphs count from 0 and each cell is one, so index 2 is "c", the first cell of the
    // second row.
    TParagraph* c = text.ParagraphAt(2);
    ASSERT_TRUE(c->IsTableCell());
    c->SetSpaceBefore(120);
    c->SetLineSpacing(360);
    TBorder widthOnly;
    widthOnly.Width = 3;
    c->SetBorder(widthOnly);
    const std::string rtf = Write(text);
    EXPECT_EQ(Count(rtf, "\\trowd"), 1u) << rtf;
    // The spacing is not lost: it goes out with the cell's paragraph words, outside the row
    // definition.
    EXPECT_NE(rtf.find("\\sb120"), std::string::npos) << rtf;
    TRtRTFText back;
    ReadRtf(back, rtf);
    // Compares written text instead of model dumps, so values that the writer leaves out do not
    // count as a difference.
    EXPECT_EQ(Write(back), rtf);
}

// An empty numbered paragraph's label takes the font of the paragraph's end, as a reader gives
// it back; what its line kept from text it once had does not count.
TEST(RtfWriter, AnEmptyNumberedParagraphsLabelTakesTheFontOfItsEnd) {
    TRtRTFText text;
    ReadRtf(text, Rtf("\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxta .}}"
                      "\\f0 \\par\\pard after"));
    TParagraph* numbered = text.FirstPar();
    ASSERT_NE(numbered->NumberStyle(), 0);
    // An empty line still holds one attribute entry, for its end. These checks make sure the entry
    // changed below exists and that no character uses it.
    ASSERT_EQ(numbered->FirstLine()->Length(), 0);
    ASSERT_TRUE(numbered->FirstLine()->HasAttrs());
    numbered->FirstLine()->Attrs()[0].FontNr = 1;  // left from text deleted since
    const std::string rtf = Write(text);
    EXPECT_NE(rtf.find("{\\pntext\\f0 "), std::string::npos) << rtf;
    TRtRTFText back;
    ReadRtf(back, rtf);
    EXPECT_EQ(Write(back), rtf);
}

TEST(RtfWriter, MergeFieldWithoutANameIsWrittenAsMarker) {
    TRtRTFText text;
    ReadRtf(text, Rtf("\\fs20 \\inspnt7 <\\inaut City>\\inaut0\\inspnt0 x"));
    // Without its entry in this list the field in the text has no name to write, so a \field group
    // with MERGEFIELD can't be made for it.
    text.MergeFieldList().Clear();
    const std::string rtf = Write(text);
    // The marker characters and their \inspnt and \inaut words are written in place of a field.
    // The source's closing \inspnt0 does not come back, yet the characters must read back
    // unchanged.
    EXPECT_EQ(Body(rtf), kPlainPar + "\\plain\\f0\\fs20\\cf0 \\inspnt7 <\\inaut City>\\inaut0 x");
    TRtRTFText back;
    ReadRtf(back, rtf);
    EXPECT_EQ(testing::Chars(back), testing::Chars(text));
}

TEST(RtfWriter, StopsOnACyclicParagraphChain) {
    TRtRTFText text;
    ReadRtf(text, Rtf("one\\par two\\par three"));
    TParagraph* first = text.FirstPar();
    TParagraph* last = first->Next()->Next().get();
    // Next() owns the paragraph it points to, so from here on the first paragraph has two owners.
    // The release after writing must come before the text is destroyed, or the paragraph would be
    // deleted twice. Write() also expects kWriteOk, so the writer has to end normally on such a
    // chain and not report an error.
    last->Next().reset(first);  // a damaged chain: the last paragraph links back to the first
    const std::string rtf = Write(text);
    (void)last->Next().release();
    EXPECT_NE(rtf.find("three"), std::string::npos);
    // A loose limit on prefix and text together: it catches paragraphs written over and over
    // without fixing the exact output.
    EXPECT_LT(rtf.size(), 2000u);
}

TEST(RtfWriter, ObjectsAreWrittenAsFieldsAndObjectStreams) {
    TRtRTFText text;
    ReadRtf(text, Rtf("a{\\pict\\pngblip\\picwgoal600\\pichgoal300 89504e470d0a1a0a}b"
                      "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"));
    ASSERT_EQ(text.TextObjects().size(), 2u);
    const std::string rtf = Write(text);
    // The picture is expected in an \rttools group, whereas the page number goes out as an
    // ordinary RTF field.
    EXPECT_NE(rtf.find("{\\*\\rttools{"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\field{\\*\\fldinst{PAGE}}{\\fldrslt{"), std::string::npos) << rtf;
    TRtRTFText back;
    ReadRtf(back, rtf);
    // The loop below moves through both lists in step and has no end check for the first one, so
    // it may run only when the sizes agree.
    ASSERT_EQ(back.TextObjects().size(), 2u);
    auto theirs = text.TextObjects().begin();
    for (const TTextObj& record : back.TextObjects()) {
        EXPECT_EQ(record.Object->ClassName(), theirs->Object->ClassName());
        EXPECT_EQ(record.Width, theirs->Width);
        EXPECT_EQ(record.Height, theirs->Height);
        ++theirs;
    }
}

// ------------------------------------------------------------------ write, then read

// The dump without the paragraph-end attributes, which the reader takes from the attribute in
// force at each paragraph end rather than from the model, and without the paragraph numbers
// the reader counts.
std::string WithoutEndAttributes(const std::string& dump) {
    // Three patterns are cut out: " end={...}", a whole "lineend={...}" line with the break before
    // it, and " number=" with its digits. The brace patterns stop at the first closing brace, so
    // these dump entries must not contain nested braces.
    static const std::regex end(R"( end=\{[^}]*\}|\n  lineend=\{[^}]*\}| number=\d+)");
    return std::regex_replace(dump, end, "");
}

// Reading what the writer wrote gives the model it was written from.
void ExpectRoundTrip(TRtRTFText& text, bool endAttributes = true) {
    const std::string before = DumpModel(text);
    const std::string rtf = Write(text);
    TRtRTFText back;
    const ReadStatus status = ReadRtf(back, rtf);
    // Checked apart from the dumps, so that a read which gave up early is reported with its reason
    // and not just as a difference between models.
    EXPECT_FALSE(status.Partial) << status.Reason << "\n" << rtf;
    // A model that came from ReadRtf() already has the end attributes a reader gives, so it can be
    // compared in full. One built in code may hold others, and passes false.
    if (endAttributes)
        EXPECT_EQ(DumpModel(back), before) << rtf;
    else
        EXPECT_EQ(WithoutEndAttributes(DumpModel(back)), WithoutEndAttributes(before)) << rtf;
}

class RtfRoundTrip : public ::testing::TestWithParam<std::string> {};

// The parameter is read first, and the comparison starts from that model. So the written RTF may
// differ from the parameter's text as long as it means the same to the reader.
TEST_P(RtfRoundTrip, ReadingTheWrittenRtfGivesTheSameModel) {
    TRtRTFText text;
    ReadRtf(text, GetParam());
    ExpectRoundTrip(text);
}

// No name generator is given, so gtest numbers these cases by position. A new entry in the middle
// shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(
    ReaderCorpus, RtfRoundTrip,
    ::testing::Values(
        Rtf("a{b{\\b c}}d\\par e"), Rtf("\\{x\\}\\\\y\\~z"),
        Rtf("\\fs30 {\\i i}{\\ul u}{\\strike s}{\\super p}{\\sub b}{\\v h}\\'e9\\u8364?\\u1046?"),
        Rtf("{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{\\cf1 red}{\\cb2 blue}"),
        Rtf("\\qc centred\\par\\pard\\qr\\li400\\ri300\\fi-200 right\\par\\pard\\qj\\sb100\\sa80"
            "\\sl300\\slmult1 block\\par\\pard\\keep\\keepn kept"),
        Rtf("a\\line b\\tab c\\page d"),
        Rtf("\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row\\trowd\\cellx2000\\cellx4000 "
            "c\\cell "
            "d\\cell\\row\\pard after"),
        Rtf("\\trowd\\cellx3000 one\\cell\\row\\pard after"),
        Rtf("\\trowd\\cellx3000 one\\cell\\row\\page\\pard next page"),
        Rtf("Dear {\\field{\\*\\fldinst {MERGEFIELD Name}}{\\fldrslt x}}, {\\field{\\*\\fldinst "
            "MERGEFIELD \"Last Name\"}{\\fldrslt y}}"),
        Rtf("{\\header head text}{\\footer foot}body"),
        Rtf("\\titlepg{\\headerf first}{\\header all}body"),
        Rtf("x{\\super 1{\\*\\footnote\\rtfnnr1 note}} y"),
        Rtf("a{\\*\\bkmkstart Here}marked{\\*\\bkmkend Here} b"),
        Rtf("{\\title T{i}tle}{\\subject S}{\\comment C} x"),
        Rtf("{\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt 1}} / "
            "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 2}}"),
        Rtf("a{\\pict\\pngblip\\picwgoal600\\pichgoal300 89504e470d0a1a0a}b"),
        Rtf("\\rttab a\\par\\pard\\li720\\fi-360\\rttab b\\tab c")));

TEST(RtfRoundTrip, HangingTabsKeepTheirPlaceThroughStoredLines) {
    TRtRTFText text;
    ReadRtf(text, Rtf("\\li720\\fi-360 \\tab one\\tab two\\par\\pard\\tab three"));
    text.Header().StoreOptions().Include(TOneStoreOption::soWordwrapInformation);
    const std::string rtf = Write(text);
    EXPECT_NE(rtf.find("\\rtformatted1"), std::string::npos);
    // Of the three TABs only the first both starts its paragraph and stands under a negative first
    // indent. The second is inside the text, and \pard has removed the indent before the third.
    EXPECT_EQ(Count(rtf, "\\rttab "), 1u) << rtf;
    ExpectRoundTrip(text);
}

// Random documents of paragraphs with random properties and character runs.
TEST(RtfRoundTrip, RandomDocuments) {
    // The fixed seed makes a run repeatable. Each call of pick() uses up one number, so adding or
    // moving a call changes all documents after it.
    std::mt19937 random(20261212);
    // Holds characters that RTF reserves, a TAB, letters inside the ANSI set and others outside
    // it. Each is a single UTF-16 unit, so picking units one by one can't split a character.
    const std::u16string alphabet = u"abc XYZ 019.,;{}\\\t\u00e9\u00fc\u20ac\u0416\u4e2d";
    // Gives 0 to n - 1, so n must be above zero.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int hangingTabs = 0;
    for (int round = 0; round < 40; ++round) {
        TRtRTFText text;
        // Two names are needed because the runs below pick font number 0 or 1.
        text.Header().AddFontName("Arial");
        text.Header().AddFontName("Courier New");
        // Every third document keeps its line breaks (and so its hanging-indent TABs).
        if (round % 3 == 0)
            text.Header().StoreOptions().Include(TOneStoreOption::soWordwrapInformation);
        const int pars = 1 + pick(5);
        for (int p = 0; p < pars; ++p) {
            std::u16string chars;
            // One paragraph in three starts with a TAB. Chance alone would seldom put one first,
            // and the hanging-indent case needs it there.
            if (pick(3) == 0) chars.push_back(u'\t');
            const int length = pick(30);
            for (int i = 0; i < length; ++i)
                chars.push_back(
                    alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))]);
            TParagraph* par = testing::AddParagraph(text, chars);
            par->SetAlignment(static_cast<TParAlign>(pick(4)));
            par->SetIndentLeft(static_cast<int16_t>(pick(3) * 360));
            // Gives -180, 0 or 180. Only the negative value makes a hanging indent, and so lets a
            // leading TAB be written as \rttab.
            par->SetIndentFirst(static_cast<int16_t>(pick(3) * 180 - 180));
            par->SetSpaceBefore(static_cast<int16_t>(pick(2) * 120));
            par->SetSpaceAfter(static_cast<int16_t>(pick(2) * 60));
            if (pick(3) == 0) par->SetParFlags(par->ParFlags() | kParKeepWithNext);
            if (pick(3) == 0) par->SetParFlags(par->ParFlags() | kParKeepTogether);
            // Both merge flags are cleared before one may be chosen, so a paragraph never has the
            // two together.
            par->SetParFlags(par->ParFlags() & ~(kParMergeStart | kParMergeEnd));
            if (pick(6) == 0)
                par->SetParFlags(par->ParFlags() | (pick(2) == 0 ? kParMergeStart : kParMergeEnd));
            // Numbering: outline levels, or number styles added in the order they appear (as
            // a reader adds them). Empty paragraphs carry no numbering.
            par->SetNumberStyle(0);  // not taken from the paragraph before
            par->SetOutlineLevel(0);
            par->SetParNumber(0);
            // The length leaves out the leading TAB, so a paragraph holding nothing but that TAB
            // gets no numbering either.
            if (length > 0 && pick(3) == 0) {
                if (pick(2) == 0) {
                    par->SetOutlineLevel(static_cast<uint8_t>(1 + pick(9)));
                } else {
                    const auto kind = static_cast<TRtNumberStyle>(1 + pick(6));
                    par->SetNumberStyle(text.NumberStyles().FindOrAddStyle(MakeNumberStyle(
                        kind, pick(2) == 0 ? u"" : u"(", u")", static_cast<int16_t>(pick(4) * 180),
                        kind == TRtNumberStyle::wp_bullet ? 1 : 0)));
                }
            }
            TLine& line = *par->FirstLine();
            // Runs one past the last character, because the attribute list has a further entry for
            // the end of the line.
            for (int i = 0; i <= line.Length(); ++i) {
                TAttr& a = line.Attrs()[static_cast<std::size_t>(i)];
                // Two times in three a character copies the attributes of the one before, which
                // builds runs of several characters. The first character and the end entry are
                // always chosen afresh.
                if (i > 0 && pick(3) != 0 && i < line.Length()) {
                    a = line.Attrs()[static_cast<std::size_t>(i - 1)];
                    continue;
                }
                a = TAttr{};
                a.FontNr = static_cast<uint8_t>(pick(2));
                a.Size = static_cast<uint8_t>(8 + pick(20));
                a.Style = {};
                if (pick(3) == 0) a.Style.Include(TOneWrtStyle::afsBold);
                if (pick(3) == 0) a.Style.Include(TOneWrtStyle::afsItalic);
                if (pick(4) == 0) a.Style.Include(TOneWrtStyle::afsUnderline);
                if (pick(5) == 0) a.Style.Include(TOneWrtStyle::afsStrikeOut);
            }
        }
        SCOPED_TRACE(round);
        // The attributes above are set through the first line alone, so they have to be in place
        // while the paragraph's text is still one line. Formatting may break it into several.
        text.FormatAll();
        ExpectRoundTrip(text, false);
        hangingTabs += static_cast<int>(Count(Write(text), "\\rttab "));
    }
    // Makes sure that the random documents really include hanging-indent TABs, since otherwise the
    // round trips would pass without trying them.
    EXPECT_GT(hangingTabs, 0);
}

}  // namespace
}  // namespace lks::richtext

namespace lks::richtext {
namespace {

// The line between paragraphs alone, as another program writes it, comes back alone; the
// boxes with lines between that the editor makes, a paragraph's and a new table's, are
// written as they always were: "brdrbtw" and the box's sides.
TEST(RtfWriter, TheLineBetweenParagraphsAloneComesBackAlone) {
    TRtRTFText read;
    ReadRtf(read, Rtf("\\pard\\brdrbtw\\brdrs\\brdrw10 a\\par b\\par\\pard c"));
    const std::string written = Body(Write(read));
    EXPECT_NE(written.find("\\pard\\brdrbtw\\brdrs\\brdrw10\\ql"), std::string::npos) << written;
    // No top side may appear, because that would turn the single line between paragraphs into a
    // box.
    EXPECT_EQ(written.find("\\brdrt"), std::string::npos) << written;
    TRtRTFText again;
    ReadRtf(again, Write(read));
    EXPECT_EQ(Body(Write(again)), written);

    TRtRTFTextIo box;
    TParagraph* p = testing::AddParagraph(box, u"boxed");
    // The border is set before the next paragraph is added, and the expected text shows "after"
    // with the same border words, so the order of these steps matters.
    p->Border().Flags = kBorderPresent | kBorderBetween;
    p->Border().Width = 10;
    testing::AddParagraph(box, u"after");
    EXPECT_EQ(Body(Write(box)),
              "\\pard\\brdrbtw\\brdrs\\brdrt\\brdrs\\brdrw10\\ql\\li0\\fi0\\ri0\\sb0\\sl\\sa0 "
              "\\plain\\f0\\fs20\\cf0 boxed\\par\r\n"
              "\\pard\\brdrbtw\\brdrs\\brdrt\\brdrs\\brdrw10\\ql\\li0\\fi0\\ri0\\sb0\\sl\\sa0 "
              "\\plain\\f0\\fs20\\cf0 after");

    TRtRTFTextIo table;
    TParagraph* cell = testing::AddParagraph(table, u"cell");
    testing::AddParagraph(table, u"after");
    // The cursor has to stand in the paragraph that is to become a cell. "after" is added before
    // the split, and stays outside the table.
    table.SetCursor({cell, cell->FirstLine().get(), 1});
    table.SplitTableCells();
    ASSERT_TRUE(cell->IsTableCell());
    // The cell flag is masked out, which leaves the same two flags that the boxed paragraph above
    // was given by hand.
    ASSERT_EQ(cell->Border().Flags & ~kBorderCell, kBorderPresent | kBorderBetween);
    // In a table these flags come out within the row definition, as \clbrdrt for each cell, and
    // \brdrbtw is not written. The definition stands before the first cell only; the empty second
    // cell has just \intbl and closes the row.
    EXPECT_EQ(
        Body(Write(table)),
        "\\pard\\trowd\\trgaph0\\trleft0\\clbrdrt\\brdrs\\brdrw0\\cellx4223\\clbrdrt\\brdrs"
        "\\brdrw0\\cellx8480\\intbl\\ql\\li0\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20\\cf0 "
        "cell\\cell\r\n"
        "\\pard\\intbl\\ql\\li0\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20\\cf0 \\cell\\row\r\n"
        "\\pard\\ql\\li0\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20\\cf0 after");
}

// The names a letter holds (its bookmarks, merge fields, other fields' instructions and
// table names), one per line.
std::string Names(TRtRTFText& text) {
    // Each line begins with the kind of name, so a name that came back in the wrong list would
    // show as a difference, as would a changed order.
    std::string names;
    for (const std::string& name : text.Bookmarks()) names += "bookmark " + name + "\n";
    for (const auto& item : text.MergeFieldList().Items())
        names += "merge field " + item.Name + "\n";
    for (const auto& item : text.TableList().Items()) names += "table " + item.Name + "\n";
    for (const TTextObj& record : text.TextObjects()) {
        // Objects that are not fields, such as pictures, fail the cast and are left out.
        if (const auto* field = dynamic_cast<const TRtObjectField*>(record.Object.get()))
            names += "field " + field->FieldName() + " " + field->FieldMask() + "\n";
    }
    return names;
}

// Names in letters of other alphabets go into the file as RTF's escapes, as text does: the
// file is 7-bit, and every reader reads the names that were written.
TEST(RtfWriter, NamesOutsideAsciiAreEscapedAndReadBack) {
    const std::string office = testing::ReadFile(std::filesystem::path(LKS_TEST_SOURCE_DIR) /
                                                 "tests/fixtures/rtf/field_names_libreoffice.rtf");
    const std::string written =
        Rtf("{\\*\\bkmkstart \\u916?\\u941?\\u955?\\u964?\\u945?}Delta{\\*\\bkmkend "
            "\\u916?\\u941?\\u955?\\u964?\\u945?} {\\field{\\*\\fldinst DOCPROPERTY Stra\\'dfe}"
            "{\\fldrslt x}}\\par {\\*\\rttable Stra\\'dfe\\'a7}\\trowd\\cellx2000\\intbl "
            "cell\\cell\\row\\pard after\\par");
    for (const std::string& rtf : {office, written}) {
        TRtRTFTextIo text;
        ASSERT_FALSE(ReadRtf(text, rtf).Partial);
        const std::string names = Names(text);
        // Guards the comparison at the end: if the first read had lost the names, two equally poor
        // lists would still match.
        ASSERT_NE(names.find("Stra\u00dfe"), std::string::npos) << names;

        const std::string ours = Write(text);
        // char may be signed, and then bytes above 127 would be negative and never found, hence
        // the cast.
        const auto wide = std::find_if(ours.begin(), ours.end(),
                                       [](char c) { return static_cast<unsigned char>(c) > 127; });
        // On failure this shows 80 characters from 40 before the first wide byte. The start is
        // held at 0 when that byte comes earlier than that.
        EXPECT_EQ(wide, ours.end()) << ours.substr(
            static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, wide - ours.begin() - 40)), 80);
        TRtRTFTextIo again;
        ASSERT_FALSE(ReadRtf(again, ours).Partial);
        EXPECT_EQ(Names(again), names);
    }
}

}  // namespace
}  // namespace lks::richtext
