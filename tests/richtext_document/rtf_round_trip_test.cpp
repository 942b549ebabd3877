// What other word processors write survives reading and writing back: shading colours, raised
// runs, footnotes, fields, list labels, special characters, sections, and damaged input.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "richtext/document/picture_codecs.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/rtf_text_io.h"
#include "richtext/document/rtf_writer.h"
#include "richtext/document/text_fields.h"
#include "richtext/document/text_writer.h"
#include "richtext/document/units.h"
#include "tests/richtext_document/rtf_read_support.h"

namespace lks::richtext {
namespace {

using testing::Paragraphs;
using testing::ReadRtf;
using testing::ToUtf8;

std::string Rtf(std::string_view body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}"
           "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green192\\blue192;"
           "\\red0\\green0\\blue255;\\red255\\green0\\blue0;}" +
           std::string(body) + "}";
}

std::string WriteRtf(const TRtRTFText& text) {
    TRtRtfWriter writer;
    writer.SetSource(&text);
    std::ostringstream out;
    EXPECT_EQ(writer.Execute(out), kWriteOk);
    return out.str();
}

std::string WritePlain(const TRtRTFText& text) {
    TRtTextWriter writer;
    writer.SetSource(&text);
    writer.SetFlags(kWriterOmitNul);
    std::ostringstream out;
    EXPECT_EQ(writer.Execute(out), kWriteOk);
    return out.str();
}

// Reads rtf, writes it back and reads that into again.
void RoundTrip(std::string_view rtf, TRtRTFText& first, TRtRTFText& again, std::string& written) {
    EXPECT_FALSE(ReadRtf(first, rtf).Partial);
    written = WriteRtf(first);
    EXPECT_FALSE(ReadRtf(again, written).Partial) << written;
}

ColorEntry Entry(const TRtRTFText& text, int index) {
    return text.Header().ColorTable().Entries()[static_cast<std::size_t>(index)];
}

// The colour of a cell's shading background and pattern in 16-colour mode.
std::pair<ColorEntry, ColorEntry> CellShading(const TRtRTFText& text, int cell) {
    const TParagraph* p = text.FirstPar();
    for (int i = 0; p != nullptr && i < cell; ++i) p = p->Next().get();
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return {};
    EXPECT_TRUE(p->IsTableCell());
    return {Entry(text, p->ShadingColor() >> 4), Entry(text, p->ShadingColor() & 0x0F)};
}

TEST(RtfRoundTrip, ShadedCellsKeepTheirBackAndPatternColours) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("\\trowd\\clcbpat2\\cellx2000\\clcbpat3\\clcfpat4\\clshdng2500\\cellx4000"
                  "\\intbl a\\cell b\\cell\\row\\pard after"),
              first, again, written);
    const ColorEntry silver{192, 192, 192, true}, blue{0, 0, 255, true}, red{255, 0, 0, true};
    for (const TRtRTFText* text : {&first, &again}) {
        SCOPED_TRACE(text == &first ? "read" : "written back");
        EXPECT_EQ(CellShading(*text, 0).first, silver);
        EXPECT_EQ(CellShading(*text, 1).first, blue);
        EXPECT_EQ(CellShading(*text, 1).second, red);
    }
    EXPECT_EQ(first.FirstPar()->ShadingColor(), again.FirstPar()->ShadingColor()) << written;
    EXPECT_EQ(first.FirstPar()->ShadingValue(), again.FirstPar()->ShadingValue()) << written;
}

// The byte offset where the group that holds offset ends.
std::size_t GroupEnd(const std::string& rtf, std::size_t offset) {
    int depth = 0;
    for (std::size_t i = offset; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}' && depth-- == 0) {
            return i;
        }
    }
    return std::string::npos;
}

TEST(RtfRoundTrip, RaisedAndLoweredRunsEndWhereTheirTextEnds) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("H{\\sub 2}O and x{\\super 2} y\\par next"), first, again, written);
    for (const char* word : {"\\sub", "\\super"}) {
        const std::size_t at = written.find(word);
        ASSERT_NE(at, std::string::npos) << written;
        const std::size_t end = GroupEnd(written, at);
        ASSERT_NE(end, std::string::npos) << written;
        // Only the raised character lies inside the group.
        EXPECT_EQ(written.find('O', at), written.find('O', end)) << written;
        EXPECT_EQ(written.find(" y", at), written.find(" y", end)) << written;
    }
    EXPECT_EQ(Paragraphs(again), "H2O and x2 y|next");
    const std::u16string chars = testing::Chars(again);
    EXPECT_TRUE(testing::AttrAt(again, 1).Style.Contains(TOneWrtStyle::afsSub));
    EXPECT_FALSE(testing::AttrAt(again, 2).Style.Contains(TOneWrtStyle::afsSub));
    const int raised = static_cast<int>(chars.find(u"x2") + 1);
    EXPECT_TRUE(testing::AttrAt(again, raised).Style.Contains(TOneWrtStyle::afsSuper));
    EXPECT_FALSE(testing::AttrAt(again, raised + 1).Style.Contains(TOneWrtStyle::afsSuper));
}

TEST(RtfRoundTrip, FootnotesAreNumberedAndTheirAnchorTextIsKept) {
    TRtRTFText first, again;
    std::string written;
    std::string body = "Note{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain \\tab The first.}}";
    for (int i = 2; i <= 10; ++i)
        body += " n{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain Note " + std::to_string(i) +
                ".}}";
    body += " end{\\super \\chftn{\\*\\footnote\\ftnalt \\chftn\\pard\\plain The end note.}} here.";
    RoundTrip(Rtf(body), first, again, written);
    const std::string expected = "Note1 n2 n3 n4 n5 n6 n7 n8 n9 n10 endi here.";
    EXPECT_EQ(Paragraphs(first), expected);
    EXPECT_EQ(Paragraphs(again), expected) << written;
    const std::vector<FootnoteRec> notes(again.Footnotes().begin(), again.Footnotes().end());
    ASSERT_EQ(notes.size(), 11u);
    EXPECT_EQ(notes[0].Name, "The first.");
    EXPECT_EQ(notes[9].Name, "Note 10.");
    EXPECT_EQ(notes[9].Number, 10);
    EXPECT_TRUE(notes[10].Endnote);
    // "10" is one anchor: both digits belong to the tenth footnote.
    const std::u16string chars = testing::Chars(again);
    const int ten = static_cast<int>(chars.find(u"10"));
    EXPECT_EQ(testing::AttrAt(again, ten).Tag, testing::AttrAt(again, ten + 1).Tag);
    EXPECT_TRUE(testing::AttrAt(again, ten + 1).Style.Contains(TOneWrtStyle::afsIsFootnote));
}

// A note keeps its paragraphs: a break after its last one, as some writers end a note, ends
// no paragraph of its own, and an empty paragraph inside it stays.
TEST(RtfRoundTrip, ANoteKeepsItsParagraphs) {
    const std::pair<const char*, const char*> cases[] = {
        {"\\tab First.\\par\\pard\\plain Second.", "First.\nSecond."},
        {"One.\\par Two.\\par Three.\\par", "One.\nTwo.\nThree."},
        {"Above.\\par\\par Below.", "Above.\n\nBelow."},
        {"Alone.\\par\\par", "Alone."},
    };
    for (const auto& [note, name] : cases) {
        SCOPED_TRACE(note);
        TRtRTFText first, again;
        std::string written;
        RoundTrip(Rtf(std::string("Text{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain ") +
                      note + "}} after."),
                  first, again, written);
        for (const TRtRTFText* t : {&first, &again}) {
            ASSERT_EQ(t->Footnotes().size(), 1u) << written;
            EXPECT_EQ(t->Footnotes().front().Name, name) << written;
            EXPECT_EQ(Paragraphs(*t), "Text1 after.") << written;
        }
    }
}

// The border lines of a table inside a cell are kept cell by cell: a side named and then
// taken away ("\\brdrnone") has none.
TEST(RtfRoundTrip, InnerCellsKeepTheirBorderLines) {
    const std::string rtf =
        "{\\rtf1\\ansi\\trowd\\cellx4000\\pard\\intbl Outer\\par"
        "\\pard\\intbl\\itap2 a\\nestcell\\pard\\intbl\\itap2 b\\nestcell"
        "{\\*\\nesttableprops\\trowd\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\clbrdrb\\brdrs"
        "\\clbrdrr\\brdrs\\cellx700\\clbrdrb\\brdrs\\clbrdrr\\brdrnone\\cellx1500\\cellx2000"
        "\\nestrow}{\\nonesttables\\par}\\pard\\intbl tail\\cell\\row}";
    TRtRTFText first, again;
    std::string written;
    RoundTrip(rtf, first, again, written);
    for (const TRtRTFText* t : {&first, &again}) {
        const NestedRowRec* row = t->FindNestedRow(1);
        ASSERT_NE(row, nullptr) << written;
        EXPECT_EQ(row->CellRights, (std::vector<int32_t>{700, 1500, 2000})) << written;
        EXPECT_EQ(row->CellBorders,
                  (std::vector<uint8_t>{kNestedTop | kNestedLeft | kNestedBottom | kNestedRight,
                                        kNestedBottom, 0}))
            << written;
    }
}

// A cell whose text ends with an inner table and is followed by a paragraph outside the
// table, with no cell or row end between (as LibreOffice writes it), ends there: the next
// paragraph stands below the table, and the plain text has no empty line for the row end.
TEST(RtfRoundTrip, ACellEndingWithAnInnerTableEndsWhereTheTableDoes) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("\\trowd\\cellx2000\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\clcbpat2\\cellx4000"
                  "\\pard\\intbl left\\cell"
                  "\\pard\\intbl\\itap2 n1\\nestcell\\pard\\intbl\\itap2 n2\\nestcell"
                  "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
                  "\\pard\\qc After.\\par"),
              first, again, written);
    for (const TRtRTFText* t : {&first, &again}) {
        const TParagraph* left = t->FirstPar();
        ASSERT_NE(left, nullptr);
        const TParagraph* inner = left->Next().get();
        ASSERT_NE(inner, nullptr) << written;
        const TParagraph* after = inner->Next().get();
        ASSERT_NE(after, nullptr) << written;
        EXPECT_TRUE(left->IsTableCell()) << written;
        EXPECT_TRUE(inner->IsTableCell()) << written;
        EXPECT_TRUE(inner->HasFlag(kParCellHasLeft)) << written;
        EXPECT_FALSE(after->IsTableCell()) << written;
        EXPECT_EQ(ToUtf8(after->FirstLine()->Text()), "After.") << written;
        // The paragraph below keeps its own properties and takes nothing of the cell's look.
        EXPECT_EQ(after->Border().Flags, 0) << written;
        EXPECT_EQ(after->ShadingColor(), 0) << written;
        EXPECT_NE(inner->ShadingColor(), 0) << written;
        EXPECT_EQ(after->Alignment(), TParAlign::paralCenter) << written;
        EXPECT_EQ(WritePlain(*t), "left\r\nn1\nn2\r\nAfter.") << written;
    }
}

// A note whose mark is a character of its own keeps it, and the numbered notes count on
// without it; the note is written in its mark's group, where other readers take the mark.
TEST(RtfRoundTrip, ANotesOwnMarkIsKeptAndNotCounted) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("Starred{\\super *{\\*\\footnote *\\pard\\plain A star.}}, numbered"
                  "{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain A number.}} and "
                  "daggered{\\super \\u8224?{\\*\\footnote \\u8224?\\pard\\plain A dagger.}}."),
              first, again, written);
    for (const TRtRTFText* t : {&first, &again}) {
        EXPECT_EQ(Paragraphs(*t), "Starred*, numbered1 and daggered\u2020.") << written;
        const std::vector<FootnoteRec> notes(t->Footnotes().begin(), t->Footnotes().end());
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_TRUE(notes[0].CustomMark);
        EXPECT_EQ(notes[0].MarkChar, u'*');
        EXPECT_FALSE(notes[1].CustomMark);
        EXPECT_EQ(notes[1].Number, 1);
        EXPECT_TRUE(notes[2].CustomMark);
    }
    EXPECT_NE(written.find("{\\super *{\\*\\footnote "), std::string::npos) << written;
}

// A note keeps the type its text was written in, apart from its mark's, for the page's foot
// and for the file written back.
TEST(RtfRoundTrip, ANotesTextKeepsItsType) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
        "\\f0\\fs28 Big{\\super\\chftn{\\*\\footnote\\pard\\plain\\f1\\fs18{\\super"
        "\\chftn} Small note.}} text.}",
        first, again, written);
    for (const TRtRTFText* t : {&first, &again}) {
        ASSERT_EQ(t->Footnotes().size(), 1u) << written;
        const FootnoteRec& note = t->Footnotes().front();
        EXPECT_EQ(note.Name, "Small note.") << written;
        EXPECT_EQ(note.TextSize, 9) << written;
        EXPECT_EQ(note.TextFont, 1) << written;
        EXPECT_EQ(note.MarkSize, 14) << written;
    }
}

// A table inside a cell keeps its cells and rows, each row with its cell edges, and is
// written back as a table inside the cell; text after it stays in the outer cell.
TEST(RtfRoundTrip, ATableInsideACellKeepsItsRows) {
    TRtRTFText first, again;
    std::string written;
    const std::string nestedRow =
        "{\\*\\nesttableprops\\trowd\\cellx700\\cellx1500\\nestrow}{\\nonesttables\\par}";
    RoundTrip(Rtf("\\trowd\\cellx2000\\cellx4000\\pard\\intbl Outer\\par"
                  "\\pard\\intbl\\itap2 a\\nestcell\\pard\\intbl\\itap2 b\\nestcell" +
                  nestedRow + "\\pard\\intbl\\itap2 c\\nestcell\\pard\\intbl\\itap2 d\\nestcell" +
                  nestedRow + "\\pard\\intbl tail\\cell\\pard\\intbl right\\cell\\row"),
              first, again, written);
    for (const TRtRTFText* t : {&first, &again}) {
        // The letter ends in the table: no paragraph follows its last row.
        EXPECT_EQ(Paragraphs(*t), "Outer\na\nb\nc\nd\ntail|right") << written;
        std::vector<std::vector<int32_t>> rows;
        int cells = 0;
        const TLine& line = *t->FirstPar()->FirstLine();
        for (const TLine* l = &line; l != nullptr; l = l->Next().get())
            for (int32_t i = 0; i < l->Length(); ++i) {
                const TAttr& a = l->Attrs()[static_cast<std::size_t>(i)];
                if (a.Style.Contains(TOneWrtStyle::afsNestedCell)) ++cells;
                if (!a.Style.Contains(TOneWrtStyle::afsNestedRow)) continue;
                const NestedRowRec* row = t->FindNestedRow(a.Tag);
                ASSERT_NE(row, nullptr) << written;
                rows.push_back(row->CellRights);
            }
        EXPECT_EQ(cells, 4) << written;
        EXPECT_EQ(rows, (std::vector<std::vector<int32_t>>{{700, 1500}, {700, 1500}})) << written;
    }
    EXPECT_NE(written.find("Outer\\par\\pard\\intbl\\itap2 a\\nestcell"), std::string::npos)
        << written;
    EXPECT_NE(written.find("\\cellx700\\cellx1500\\nestrow}"), std::string::npos) << written;
}

// A macro button shows the text its instruction gives after the macro's name, as other
// readers show it ("Sender's name" for LibreOffice's placeholders), unless it has a result;
// one without any text shows nothing.
TEST(RtfRoundTrip, AMacroButtonShowsItsTextAndKeepsIt) {
    TRtRTFTextIo first, again;
    std::string written;
    RoundTrip(Rtf("{\\field{\\*\\fldinst MACROBUTTON  None Sender's name}}|"
                  "{\\field{\\*\\fldinst MACROBUTTON Go Click}{\\fldrslt Shown}}|"
                  "{\\field{\\*\\fldinst MACROBUTTON Alone}}."),
              first, again, written);
    EXPECT_EQ(WritePlain(first), "Sender's name|Shown|.");
    EXPECT_EQ(WritePlain(again), WritePlain(first)) << written;
}

TEST(RtfRoundTrip, FieldsKeepTheirWholeInstructionAndShowTheirResult) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("Date {\\field\\fldlock{\\*\\fldinst  DATE \\\\@\"d MMMM yyyy\" }"
                  "{\\fldrslt 1 May 2024}}, seq {\\field{\\*\\fldinst SEQ Figure \\\\* ARABIC}"
                  "{\\fldrslt 7}}, link {\\field{\\*\\fldinst HYPERLINK \"https://example.org/\"}"
                  "{\\fldrslt {\\ul Example}}}, title {\\field{\\*\\fldinst TITLE}{\\fldrslt }}."),
              first, again, written);
    for (const TRtRTFText* text : {&first, &again}) {
        SCOPED_TRACE(text == &first ? "read" : "written back");
        EXPECT_EQ(WritePlain(*text), "Date 1 May 2024, seq 7, link Example, title .");
        const TRtObjectField* date = nullptr;
        for (const TTextObj& record : text->TextObjects()) {
            const auto* field = dynamic_cast<const TRtObjectField*>(record.Object.get());
            if (field != nullptr && field->FieldName() == "DATE") date = field;
        }
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->FieldMask(), "\\@\"d MMMM yyyy\"");
        EXPECT_TRUE(date->Locked());
    }
    EXPECT_NE(written.find("{\\fldrslt{1 May 2024}}"), std::string::npos) << written;
    EXPECT_NE(written.find("SEQ Figure \\\\* ARABIC"), std::string::npos) << written;
}

TEST(RtfRoundTrip, ListLabelsTheEngineWritesAlikeBecomeItsNumberingAndStaySo) {
    TRtRTFTextIo text;
    EXPECT_FALSE(ReadRtf(text, Rtf("{\\listtext\\pard\\plain  1.\\tab}\\ls1 One\\par"
                                   "{\\listtext\\pard\\plain  \\u8226\\'95\\tab}\\ls2 Dot\\par"
                                   "{\\pntext 3.\\tab}{\\*\\pn\\pnlvlbody\\pndec}Own\\par\\pard"
                                   "{\\listtext\\pard\\plain \\tab}\\ls3 Heading\\par"))
                     .Partial);
    EXPECT_EQ(Paragraphs(text), "One|Dot|Own|Heading");
    for (int i = 0; i < 3; ++i) EXPECT_NE(text.ParagraphAt(i)->NumberStyle(), 0) << i;
    text.UpdateNumbering();
    EXPECT_EQ(WritePlain(text), "    1. One\r\n    \u2022 Dot\r\n    1 Own\r\nHeading");
    TRtRTFTextIo again;
    const std::string written = WriteRtf(text);
    EXPECT_FALSE(ReadRtf(again, written).Partial);
    again.UpdateNumbering();
    EXPECT_EQ(WritePlain(again), WritePlain(text)) << written;
}

// Written as plain text straight after reading, with no layout in between: the labels are
// there, as the RTF writer writes them.
TEST(RtfRoundTrip, PlainTextWrittenStraightAfterReadingHasTheListLabels) {
    TRtRTFTextIo text;
    EXPECT_FALSE(ReadRtf(text, Rtf("{\\listtext\\pard\\plain  1.\\tab}\\ls1 One\\par"
                                   "{\\listtext\\pard\\plain  2.\\tab}\\ls1 Two\\par"
                                   "{\\listtext\\pard\\plain  \\u8226\\'95\\tab}\\ls2 Dot"))
                     .Partial);
    EXPECT_EQ(WritePlain(text), "    1. One\r\n    2. Two\r\n    \u2022 Dot");
}

// The body's plain text, lines joined by "|", is `plain`, and the RTF written from it reads
// back to the same plain text.
void ExpectListPlainTextAndRoundTrip(const std::string& body, const std::string& plain) {
    TRtRTFTextIo text;
    EXPECT_FALSE(ReadRtf(text, Rtf(body)).Partial);
    text.UpdateNumbering();
    std::string shown = WritePlain(text);
    for (std::size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, "|");
    EXPECT_EQ(shown, plain);
    TRtRTFTextIo again;
    const std::string written = WriteRtf(text);
    EXPECT_FALSE(ReadRtf(again, written).Partial);
    again.UpdateNumbering();
    EXPECT_EQ(WritePlain(again), WritePlain(text)) << written;
}

// Lists of other programs ("\\ls", "\\ilvl" and the label as "\\listtext"): what the engine
// numbers alike is numbered by it, level by level; other labels stay the paragraph's text.
TEST(RtfRoundTrip, ListLevelsAreNumberedAsWrittenAndOtherLabelsStayText) {
    const auto item = [](const char* label, int list, int level, const char* body) {
        return std::string("\\pard{\\listtext\\pard\\plain ") + label + "\\tab}\\ilvl" +
               std::to_string(level) + "\\ls" + std::to_string(list) + " " + body + "\\par";
    };
    const struct {
        const char* name;
        std::string rtf;
        std::string plain;
    } cases[] = {
        {"levels",
         item("1.", 1, 0, "A") + item("a)", 1, 1, "B") + item("b)", 1, 1, "C") +
             item("i.", 1, 2, "D") + item("2.", 1, 0, "E") + item("a)", 1, 1, "F"),
         "    1. A|        a) B|        b) C|            i. D|    2. E|        a) F"},
        {"a letter list keeps its letters", item("h.", 1, 0, "x"), "h.\tx"},
        {"lists one after another",
         item("1.", 1, 0, "A") + item("2.", 1, 0, "B") + "\\pard Between\\par" +
             item("1.", 2, 0, "C"),
         "    1. A|    2. B|Between|    1. C"},
        {"a list that starts elsewhere stays text", item("3.", 1, 0, "x"), "3.\tx"},
        {"a label of two levels stays text", item("1.2.", 1, 1, "x"), "1.2.\tx"},
        // LibreOffice writes "        1.1 Fees": the label of a nested level with the number
        // of the level around it.
        {"nested levels that show the outer numbers",
         item("1.", 1, 0, "Intro") + item("1.1", 1, 1, "Fees") + item("1.2", 1, 1, "Costs") +
             item("2.", 1, 0, "Terms") + item("2.1", 1, 1, "Dates"),
         "    1. Intro|        1.1 Fees|        1.2 Costs|    2. Terms|        2.1 Dates"},
        {"a second list of the same look straight after stays text",
         item("1.", 1, 0, "A") + item("1.", 2, 0, "B"), "    1. A|1.\tB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectListPlainTextAndRoundTrip(c.rtf, c.plain);
    }
}

// Lists the list table defines whose paragraphs bring no label: through a paragraph style
// ("\\s" with "\\ls" in the style sheet) or their own "\\ls". Their labels are what
// LibreOffice shows for the same file.
TEST(RtfRoundTrip, ListsOfTheListTableShowTheirLabelsWhereTheFileGivesNone) {
    const std::string table =
        "{\\*\\listtable"
        "{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1"
        "{\\leveltext\\leveltemplateid7\\'01\\u8226 "
        "?;}{\\levelnumbers;}\\fi-360\\li720}\\listid100}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc4\\levelstartat1"
        "{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid200}"
        "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}\\listid300}"
        "{\\list{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}}\\listid400}}"
        "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid200\\listoverridecount0\\ls2}"
        "{\\listoverride\\listid300\\listoverridecount0\\ls3}"
        "{\\listoverride\\listid400\\listoverridecount0\\ls4}}"
        "{\\stylesheet{\\s0 Normal;}{\\s20\\fi-360\\li720\\ls1\\ilvl0\\sbasedon0 List Bullet;}"
        "{\\s21\\fi-360\\li720\\ls2\\sbasedon0 List Number;}}";
    const struct {
        const char* name;
        std::string rtf;
        std::string plain;
    } cases[] = {
        {"lists of paragraph styles",
         "\\pard\\plain Shopping:\\par\\pard\\plain\\s20\\fi-360\\li720 Stamps\\par"
         "\\pard\\plain\\s20\\fi-360\\li720 Envelopes\\par\\pard\\plain Steps:\\par"
         "\\pard\\plain\\s21\\fi-360\\li720 Print\\par\\pard\\plain\\s21\\fi-360\\li720 Fold\\par"
         "\\pard\\plain Done.\\par",
         "Shopping:|    \u2022 Stamps|    \u2022 Envelopes|Steps:|    1. Print|    2. Fold|"
         "Done."},
        {"a paragraph's own list and level",
         "\\pard\\ls2 One\\par\\pard\\ls2\\ilvl1 Sub\\par\\pard\\ls2\\ilvl1 Sub\\par"
         "\\pard\\ls2 Two\\par",
         "    1. One|        a) Sub|        b) Sub|    2. Two"},
        {"a bullet in the Symbol font's code", "\\pard\\ls3 Dot\\par", "    \u2022 Dot"},
        {"a list starting at 3 keeps its label as text", "\\pard\\ls4 Third\\par", "3.\tThird"},
        {"a label the file gives wins", "\\pard{\\listtext\\pard\\plain  1.\\tab}\\ls2 One\\par",
         "    1. One"},
        {"a list the table lacks has no label", "\\pard\\ls9 None\\par", "None"},
        // LibreOffice shows "    1. " and "    2. Next": the empty item counts.
        {"an item with nothing in it", "\\pard\\s21\\par\\pard\\s21 Next\\par",
         "    1. |    2. Next"},
        // A section or page break after a list's last item is no item of its own.
        {"a section break after the last item",
         "\\pard\\ls1 Dot\\par\\sect\\sectd\\pard After\\par", "    \u2022 Dot|After"},
        {"a page break after the last item", "\\pard\\ls2 One\\par\\page\\pard After\\par",
         "    1. One|After"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectListPlainTextAndRoundTrip(table + c.rtf, c.plain);
    }
}

// Bullets other word processors write in symbol fonts: a byte of Symbol or Wingdings, or the
// same in the font's private-use range (U+F0xx, as LibreOffice writes them back, with or
// without the font), show the bullet the character means, each level its own, and are written
// back as that bullet.
TEST(RtfRoundTrip, BulletsOfSymbolFontsShowTheBulletTheyMean) {
    const std::string fonts =
        "{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\ftech\\fcharset2 Symbol;}"
        "{\\f2\\fnil\\fcharset2 Wingdings;}}";
    const auto item = [](const std::string& label, int level, const char* body) {
        return "\\pard{\\listtext\\pard\\plain" + label + "\\tab}\\fi-360\\li" +
               std::to_string(720 * (level + 1)) + "\\ilvl" + std::to_string(level) + "\\ls1 " +
               body + "\\par";
    };
    const struct {
        const char* name;
        std::string rtf;
        std::string plain;
    } cases[] = {
        {"Symbol's bullet", item("\\f1 \\'b7", 0, "A"), "    \u2022 A"},
        {"Wingdings' bullets",
         item("\\f2 \\'a7", 0, "A") + item("\\f2 \\'d8", 1, "B") + item("\\f2 \\'76", 2, "C") +
             item("\\f2 \\'fc", 3, "D") + item("\\f2 \\'6c", 4, "E"),
         "    \u25AA A|        \u27A2 B|            \u2756 C|                \u2714 D|"
         "                    \u25CF E"},
        {"private-use characters in the symbol font",
         item("\\f1 \\u-3913 ?", 0, "A") + item("\\f2 \\u-3880 ?", 1, "B"),
         "    \u2022 A|        \u27A2 B"},
        {"private-use characters in no symbol font",
         item(" \\u61623\\'3f", 0, "A") + item(" \\u61607\\'3f", 1, "B") +
             item(" \\u61623\\'3f", 0, "C"),
         "    \u2022 A|        \u25AA B|    \u2022 C"},
        {"each level keeps its own bullet",
         item("\\f0 \\u8211 ?", 0, "A") + item("\\f1 \\'b7", 1, "B") +
             item("\\f0 \\u8211 ?", 0, "C") + item("\\f1 \\'b7", 1, "D"),
         "    \u2013 A|        \u2022 B|    \u2013 C|        \u2022 D"},
        {"a character of a symbol font no list uses stays", item("\\f2 \\'e0", 0, "A"),
         "    \u00E0 A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectListPlainTextAndRoundTrip(fonts + c.rtf, c.plain);
    }
    // The list table's level text gives the label where the paragraph brings none.
    ExpectListPlainTextAndRoundTrip(
        fonts +
            "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3880 ?;}\\f2}"
            "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3929 ?;}\\f2}\\listid7}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
            "\\pard\\ls1 A\\par\\pard\\ls1\\ilvl1 B\\par",
        "    \u27A2 A|        \u25AA B");
}

// Headings in a list whose levels show no number (LibreOffice's outline): each keeps its
// list and level, written back so that other readers place it alike, and its plain text is
// indented as LibreOffice's text export indents it: four blanks a level, then one blank, or
// three where the level has nothing after its empty label.
TEST(RtfRoundTrip, ListLevelsWithoutANumberKeepTheirListAndLevel) {
    std::string table = "{\\*\\listtable";
    for (int follow : {0, 2}) {
        table += "{\\list\\listtemplateid" + std::to_string(follow + 1);
        for (int l = 0; l < 9; ++l)
            table += "{\\listlevel\\levelnfc255\\leveljc0\\levelstartat1\\levelfollow" +
                     std::to_string(follow) + "{\\leveltext \\'00;}{\\levelnumbers;}\\fi0\\li0}";
        table += "\\listid" + std::to_string(follow + 1) + "}";
    }
    table +=
        "}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid3\\listoverridecount0\\ls3}}";
    const auto heading = [](int list, int level, const char* body) {
        return "\\pard\\plain\\ilvl" + std::to_string(level) +
               "{\\listtext\\pard\\plain \\tab}\\ls" + std::to_string(list) + " " + body + "\\par";
    };
    const struct {
        const char* name;
        std::string rtf;
        std::string plain;
    } cases[] = {
        {"a tab after the empty label",
         heading(1, 0, "Name") + heading(1, 2, "Education") + "\\pard\\plain Text\\par",
         "     Name|             Education|Text"},
        {"nothing after the empty label",
         heading(3, 0, "Name") + heading(3, 1, "Skills") + "\\pard\\plain Text\\par",
         "       Name|           Skills|Text"},
        {"no label text in the file", "\\pard\\plain\\ilvl1\\ls1 Sub\\par", "         Sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectListPlainTextAndRoundTrip(table + c.rtf, c.plain);
    }
    // The paragraph is in the list at its level, with no label and no indent of its own.
    TRtRTFTextIo text;
    EXPECT_FALSE(ReadRtf(text, Rtf(table + heading(1, 2, "Education"))).Partial);
    const TParagraph* par = text.ParagraphAt(0);
    ASSERT_NE(par, nullptr);
    EXPECT_NE(par->NumberStyle(), 0);
    EXPECT_EQ(par->OutlineLevel() & 0x0F, 3);
    EXPECT_EQ(text.GetNumberingText(const_cast<TParagraph&>(*par)), u"");
    EXPECT_EQ(text.GetParNumberStyle(*par).Indent, 0);
}

// Widow and orphan control is the paragraph's own, and other readers paginate by it.
TEST(RtfRoundTrip, WidowControlStaysWithItsParagraphs) {
    TRtRTFTextIo text, again;
    std::string written;
    RoundTrip(Rtf("\\pard\\widctlpar A\\par\\pard B\\par\\pard\\widctlpar\\nowidctlpar C\\par"
                  "\\pard\\widctlpar D"),
              text, again, written);
    for (const TRtRTFText* t : {&text, &again}) {
        EXPECT_EQ(Paragraphs(*t), "A|B|C|D");
        const bool expected[] = {true, false, false, true};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t->ParagraphAt(i)->HasFlag(kParWidowControl), expected[i]) << i << written;
    }
}

// A list table before the first paragraph sets none of its words on it.
TEST(RtfRoundTrip, TheListTablesIndentsAreNotTheFirstParagraphs) {
    TRtRTFTextIo text;
    EXPECT_FALSE(ReadRtf(text, Rtf("{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext"
                                   "\\'02\\'00.;}\\fi-360\\li720\\widctlpar}\\listid1}}First"))
                     .Partial);
    EXPECT_EQ(text.FirstPar()->IndentLeft(), 0);
    EXPECT_EQ(text.FirstPar()->IndentFirst(), 0);
    EXPECT_FALSE(text.FirstPar()->HasFlag(kParWidowControl));
}

TEST(RtfRoundTrip, SpecialCharactersKeepTheirMeaning) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("A\\~B soft\\-hyphen nb\\_hy C:\\\\dir"), first, again, written);
    const std::string expected = "A\u00A0B soft\u00ADhyphen nb\u2011hy C:\\dir";
    EXPECT_EQ(Paragraphs(first), expected);
    EXPECT_EQ(Paragraphs(again), expected) << written;
}

TEST(RtfRoundTrip, NestedCellsAreSeparated) {
    TRtRTFText text;
    EXPECT_FALSE(ReadRtf(text, Rtf("\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell"
                                   "\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell"
                                   "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
                                   "{\\nonesttables\\par}\\cell\\row\\pard after"))
                     .Partial);
    EXPECT_EQ(Paragraphs(text), "a|n1\nn2\n|after");
}

TEST(RtfRoundTrip, ASectionThatGoesOnOnTheSamePageStartsNoPage) {
    TRtRTFText text;
    EXPECT_FALSE(ReadRtf(text, Rtf("First\\par\\sect\\sectd\\sbknone\\pard Same page\\par"
                                   "\\sect\\sectd\\pard New page\\par"
                                   "\\page\\sect\\sectd\\sbknone\\pard Still new"))
                     .Partial);
    EXPECT_EQ(Paragraphs(text), "First|Same page|New page|Still new");
    EXPECT_FALSE(text.ParagraphAt(1)->HasFlag(kParPageBreak));
    EXPECT_TRUE(text.ParagraphAt(2)->HasFlag(kParPageBreak));
    EXPECT_TRUE(text.ParagraphAt(3)->HasFlag(kParPageBreak));
}

// A section that holds nothing but a table ends with an empty paragraph after the table, as
// other readers keep it; a section with text before its table has no such paragraph.
TEST(RtfRoundTrip, ASectionOfATableAloneKeepsTheParagraphThatEndsIt) {
    const std::string row =
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell\\pard\\intbl B\\cell\\row";
    const struct {
        const char* name;
        std::string rtf;
        std::string paragraphs;
    } cases[] = {
        {"tables alone",
         "\\sectd\\sbknone" + row + "\\pard\\sect\\sectd\\sbknone" + row +
             "\\pard\\sect\\sectd\\sbknone\\pard End",
         "A|B||A|B||End"},
        {"text before the table", "\\pard Top\\par" + row + "\\pard\\sect\\sectd\\pard End",
         "Top|A|B|End"},
        {"a table after the section's text",
         "\\pard Top\\par\\sect\\sectd\\sbknone" + row + "\\pard\\sect\\sectd\\pard End",
         "Top|A|B||End"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRtRTFText first, again;
        std::string written;
        RoundTrip(Rtf(c.rtf), first, again, written);
        EXPECT_EQ(Paragraphs(first), c.paragraphs);
        EXPECT_EQ(Paragraphs(again), c.paragraphs) << written;
    }
}

// A row that starts a new page: its cells keep their own word for it, with no page break
// written between them, which other readers take for the end of the row.
TEST(RtfRoundTrip, ARowThatStartsAPageKeepsItsBreakInItsCells) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("Before\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\pagebb A\\cell"
                  "\\pard\\intbl\\pagebb B\\cell\\row\\pard After"),
              first, again, written);
    EXPECT_EQ(written.find("\\page\r\n"), std::string::npos) << written;
    EXPECT_EQ(Paragraphs(again), Paragraphs(first)) << written;
    ASSERT_EQ(again.GetParagraphCount(), 4) << written;
    for (int i : {1, 2}) {
        EXPECT_TRUE(again.ParagraphAt(i)->IsTableCell()) << i;
        EXPECT_TRUE(again.ParagraphAt(i)->HasFlag(kParPageBreak)) << i;
    }
    EXPECT_FALSE(again.ParagraphAt(3)->HasFlag(kParPageBreak));
}

TEST(RtfRoundTrip, ColoursOutsideTheStandardSixteenSurviveASave) {
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red31\\green122\\blue58;"
        "\\red255\\green228\\blue181;\\red255\\green0\\blue0;}"
        "{\\cf1\\cb2 green on wheat} {\\cf3 red}}";
    TRtRTFText first, again;
    std::string written;
    RoundTrip(rtf, first, again, written);
    EXPECT_NE(written.find("\\red31\\green122\\blue58;"), std::string::npos) << written;
    for (const TRtRTFText* text : {&first, &again}) {
        SCOPED_TRACE(text == &first ? "read" : "written back");
        EXPECT_TRUE(text->Options().ColorMode256);
        const TAttr& green = testing::AttrAt(*text, 0);
        EXPECT_EQ(Entry(*text, TextColorIndex(green, true)), (ColorEntry{31, 122, 58, true}));
        EXPECT_EQ(Entry(*text, BackColorIndex(green, true)), (ColorEntry{255, 228, 181, true}));
        const TAttr& red = testing::AttrAt(*text, 15);
        EXPECT_EQ(Entry(*text, TextColorIndex(red, true)), (ColorEntry{255, 0, 0, true}));
    }
    // Standard colours alone leave the text in 16-colour mode.
    TRtRTFText standard;
    ReadRtf(standard, "{\\rtf1{\\colortbl;\\red250\\green0\\blue0;}{\\cf1 x}}");
    EXPECT_FALSE(standard.Options().ColorMode256);
    EXPECT_EQ(TextColorIndex(testing::AttrAt(standard, 0), false), 1);
}

// ------------------------------------------------------------------ pictures

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

std::string FromBase64(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const std::size_t v = alphabet.find(c);
        if (v == std::string_view::npos) continue;
        bits = bits << 6 | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

// A 16 x 12 PNG and JPEG, and a placeable metafile that fills a green rectangle over most of
// its 1000 x 750 units.
const std::string kPng = FromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAMEAIAAAC0FXaVAAAABGdBTUEAALGPC/"
    "xhBQAAACBjSFJNAAB6JgAAgIQAAPoAAACA"
    "6AAAdTAAAOpgAAA6mAAAF3CculE8AAAABmJLR0T///////"
    "8JWPfcAAAAB3RJTUUH6gwNEjEt0LGLQQAAAEVJREFUOMtjZGBo"
    "aGCgIWARd+OZTlsLXLlpbIEbzwyaWiDhRnsf0DoOaG0BjYOIcZfeXUta+4C2qYjWccD4/////"
    "7S0AABidBAeHUPN9gAAACV0"
    "RVh0ZGF0ZTpjcmVhdGUAMjAyNi0xMi0xM1QxODo0OTo0NSswMDowMJxiNXoAAAAldEVYdGRhdGU6bW9kaWZ5ADIwMjYtMT"
    "It"
    "MTNUMTg6NDk6NDUrMDA6MDDtP43GAAAAAElFTkSuQmCC");
const std::string kJpeg = FromBase64(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/"
    "2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDREN"
    "Dg8QEBEQCgwSExIQEw8QEBD/"
    "2wBDAQMDAwQDBAgEBAgQCwkLEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ"
    "EBAQEBAQEBAQEBAQEBD/wAARCAAMABADAREAAhEBAxEB/8QAFgABAQEAAAAAAAAAAAAAAAAAAAcI/"
    "8QAGxAAAQQDAAAAAAAA"
    "AAAAAAAAAAEEFRZTY5H/xAAXAQEBAQEAAAAAAAAAAAAAAAAACAUJ/8QAHBEAAQMFAAAAAAAAAAAAAAAAABYXUgQFYmOh/"
    "9oA"
    "DAMBAAIRAxEAPwDJtn2J03mh1lrOln0WfYnQ0OsOln0mUg6yHRZNW6BBihr5iQdZAmrdAKGvmf/Z");
const std::string kWmf = FromBase64(
    "183GmgAAAAAAAOgD7gKgBQAAAAC3UwEACQAAAygAAAABAAcAAAAAAAUAAAALAgAAAAAFAAAADALuAugDBwAAAPwCAAAiqj"
    "MA"
    "AAAEAAAALQEAAAcAAAAbBLwCtgMyADIAAwAAAAAA");

std::vector<const TRtOImage*> Pictures(const TRtRTFText& text) {
    std::vector<const TRtOImage*> out;
    for (const TTextObj& record : text.TextObjects())
        if (const auto* image = dynamic_cast<const TRtOImage*>(record.Object.get()))
            out.push_back(image);
    return out;
}

// Each row of a long run of table rows keeps its own indent and gap, and its cells their text,
// through a read and a write.
TEST(RtfRoundTrip, ThousandsOfTableRowsKeepTheirTablesAndCells) {
    constexpr int kRows = 3000;
    std::string body;
    for (int row = 1; row <= kRows; ++row) {
        const std::string n = std::to_string(row);
        body += "\\trowd\\trgaph" + std::to_string(20 + row % 50) + "\\trleft" +
                std::to_string(row % 7 * 10) + "\\cellx2000\\cellx4000\\intbl r" + n + "a\\cell r" +
                n + "b\\cell\\row\n";
    }
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf(body + "\\pard end"), first, again, written);
    // The tables of the cells in text order.
    const auto tables = [](const TRtRTFText& text) {
        std::vector<TableItem> cells;
        for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
            const TParObjectTable* cell = TRtRTFText::CellDataOf(*p);
            if (cell == nullptr) continue;
            TableItem item;
            EXPECT_TRUE(text.TableList().GetItem(nullptr, &item, cell->TableId()));
            cells.push_back(item);
        }
        return cells;
    };
    const auto read = tables(first);
    ASSERT_EQ(read.size(), 2u * kRows);
    EXPECT_NE(read[0], read[2]);  // rows of other gaps are other tables
    EXPECT_EQ(tables(again), read);
    const std::string texts = Paragraphs(first);
    EXPECT_NE(texts.find("|r100a|r100b|r101a|"), std::string::npos);
    EXPECT_EQ(Paragraphs(again), texts);
}

// What the writer writes reads back into a model that writes the same again: a raised
// paragraph end, cells with space after them, a table the program made without a name.
TEST(RtfRoundTrip, WrittenAgainAfterReadingItIsTheSame) {
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"raised paragraph end", "\\pard a{\\super b\\par}c\\par d"},
        {"lowered paragraph end", "\\pard {\\sub x\\par}y"},
        {"raised cell ends",
         "\\trowd\\cellx2000\\cellx4000\\pard\\intbl {\\super a\\cell}{\\super b\\cell}\\row\\pard "
         "end"},
        {"raised cell ends with borders",
         "\\trowd\\clbrdrt\\brdrs\\brdrw20\\cellx2000\\clbrdrb\\brdrs\\brdrw20\\cellx4000\\pard\\in"
         "tbl "
         "{\\super a\\cell}{\\super b\\cell}\\row\\pard end"},
        {"space after cells",
         "\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl\\sa15 a\\cell\\pard\\intbl\\sa15 "
         "b\\cell\\pard\\intbl\\sa0 c\\cell\\row\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard"
         "\\intbl\\sa30 d\\cell\\pard\\intbl\\sa15 e\\cell\\pard\\intbl f\\cell\\row\\pard end"},
        {"space after cells of a named table",
         "{\\*\\rttable\\tblright100 T}\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\sa15 a\\cell"
         "\\pard\\intbl\\sa15 b\\cell\\row\\pard end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRtRTFText first, again;
        std::string written;
        RoundTrip(Rtf(c.body), first, again, written);
        EXPECT_EQ(WriteRtf(again), written);
        // Cell borders stay where they were.
        for (const char* word : {"\\clbrdrt", "\\clbrdrb"})
            EXPECT_EQ(written.find(word) != std::string::npos,
                      std::string(c.body).find(word) != std::string::npos)
                << word << "\n"
                << written;
    }
}

TEST(RtfRoundTrip, ARaisedParagraphEndStaysRaised) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("\\pard a{\\super b\\par}c\\par d"), first, again, written);
    for (const TRtRTFText* text : {&first, &again}) {
        SCOPED_TRACE(text == &first ? "read" : "written back");
        EXPECT_TRUE(text->FirstPar()->EndAttr().Style.Contains(TOneWrtStyle::afsSuper));
        EXPECT_FALSE(text->FirstPar()->Next()->EndAttr().Style.Contains(TOneWrtStyle::afsSuper));
    }
}

TEST(RtfRoundTrip, CellsKeepTheirSpaceAfter) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("\\trowd\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl\\sa0 a\\cell\\pard"
                  "\\intbl\\sa15 b\\cell\\pard\\intbl\\sa45 c\\cell\\row\\pard end"),
              first, again, written);
    for (const TRtRTFText* text : {&first, &again}) {
        SCOPED_TRACE(text == &first ? "read" : "written back");
        std::vector<int> after;
        for (const TParagraph* p = text->FirstPar(); p != nullptr; p = p->Next().get())
            after.push_back(p->SpaceAfter());
        EXPECT_EQ(after, (std::vector<int>{0, 15, 45, 0})) << written;
    }
}

// A table the program made has no entry in the table list; reading it back makes one, which
// says no more than none.
TEST(RtfRoundTrip, ATableWithoutANameWritesNoTableGroup) {
    TRtRTFText text;
    ASSERT_FALSE(ReadRtf(text, Rtf("\\pard x\\par y")).Partial);
    std::vector<TParProps> cells(2);
    cells[0].Text = u"a";
    cells[1].Text = u"b";
    cells[0].CellWidth = cells[1].CellWidth = 127;
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, cells);
    ASSERT_TRUE(text.FirstPar()->Next() && text.FirstPar()->Next()->IsTableCell());
    const std::string written = WriteRtf(text);
    EXPECT_EQ(written.find("rttable"), std::string::npos) << written;
    TRtRTFText again;
    ASSERT_FALSE(ReadRtf(again, written).Partial);
    EXPECT_EQ(WriteRtf(again), written);
}

// Two tables side by side stay two tables through a write and a read, alike or not, named or
// not; the rows of one table stay one table however their cells differ.
TEST(RtfRoundTrip, TablesSideBySideStayApartAndRowsOfOneTableTogether) {
    struct Case {
        const char* name;
        std::string body;
        const char* groups;
        bool tableGroup;  // whether the written text needs the program's table group
    };
    const std::string row = "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row";
    const std::string otherRow =
        "\\trowd\\clbrdrt\\brdrs\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row";
    const Case cases[] = {
        {"two tables alike", row + "{\\*\\rttable }" + row + "\\pard after", "1122-", true},
        {"two tables unlike", row + "{\\*\\rttable }" + otherRow + "\\pard after", "1122-", true},
        {"a named table after another", row + "{\\*\\rttable Prices}" + row + "\\pard after",
         "1122-", true},
        {"one table of unlike rows", row + otherRow + row + "\\pard after", "111111-", false},
        {"tables with a paragraph between", row + "\\pard mid\\par " + row + "\\pard after",
         "11-22-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRtRTFText first, again;
        std::string written;
        RoundTrip(Rtf(c.body), first, again, written);
        EXPECT_EQ(testing::TableGroups(first.FirstPar()), c.groups);
        EXPECT_EQ(testing::TableGroups(again.FirstPar()), c.groups) << written;
        EXPECT_EQ(written.find("{\\*\\rttable") != std::string::npos, c.tableGroup) << written;
        EXPECT_EQ(WriteRtf(again), written);
    }
}

// A letter that ends in a table reads back ending in it: no paragraph is added after its
// last row, also when the letter is written and read again.
TEST(RtfRoundTrip, ALetterEndingInATableReadsBackEndingInIt) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("\\pard x\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row"
                  "\\trowd\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row"),
              first, again, written);
    for (const TRtRTFText* text : {&first, &again}) {
        SCOPED_TRACE(text == &first ? "read" : "written back");
        EXPECT_EQ(Paragraphs(*text), "x|a|b|c|d") << written;
        EXPECT_EQ(text->GetParagraphCount(), 5) << written;
    }
    EXPECT_EQ(WriteRtf(again), written);

    // An empty paragraph after the table is kept.
    TRtRTFText withEnd, withEndAgain;
    RoundTrip(Rtf("\\trowd\\cellx2000\\pard\\intbl a\\cell\\row\\pard "), withEnd, withEndAgain,
              written);
    EXPECT_EQ(Paragraphs(withEnd), "a|");
    EXPECT_EQ(Paragraphs(withEndAgain), "a|") << written;
}

// The last paragraph that another program ends with "par" is the last one read; an empty last
// paragraph, which this program writes without one, stays all the same.
TEST(RtfRoundTrip, TheLastParagraphsAreTheFilesOwn) {
    for (const auto& [rtf, paragraphs] :
         std::vector<std::pair<std::string, std::string>>{{Rtf("One\\par Two\\par "), "One|Two"},
                                                          {Rtf("One\\par\\par "), "One|"},
                                                          {Rtf("One\\par\\par\\par "), "One||"}}) {
        SCOPED_TRACE(rtf);
        TRtRTFText first, again;
        std::string written;
        RoundTrip(rtf, first, again, written);
        EXPECT_EQ(Paragraphs(first), paragraphs);
        EXPECT_EQ(Paragraphs(again), paragraphs) << written;
    }
}

// The last paragraph keeps its border, after a table or another paragraph alike.
TEST(RtfRoundTrip, TheLastParagraphKeepsItsBorder) {
    const char* const bodies[] = {
        "\\pard a\\par\\pard\\brdrt\\brdrs\\brdrw40 b",
        "\\pard\\brdrt\\brdrs\\brdrw40 a\\par\\pard\\brdrt\\brdrs\\brdrw40 b",
        "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row\\pard\\brdrt\\brdrs\\brdrw40 b",
        "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row\\pard\\brdrt\\brdrs\\brdrw40 b\\par "
        "\\pard\\brdrb\\brdrs\\brdrw40 c",
        // after a table whose cells have borders, with and without groups in the paragraph
        "\\trowd\\clbrdrt\\brdrs\\brdrw20\\cellx2000\\pard\\intbl a\\cell\\row\\pard\\brdrt\\brdrs"
        "\\brdrw40 b",
        "\\trowd\\clbrdrt\\brdrs\\brdrw20\\cellx2000\\pard\\intbl a\\cell\\row\\pard\\brdrt\\brdrs"
        "\\brdrw40 b{\\b c}d",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        TRtRTFText first, again;
        std::string written;
        RoundTrip(Rtf(body), first, again, written);
        for (const TRtRTFText* text : {&first, &again}) {
            SCOPED_TRACE(text == &first ? "read" : "written back");
            const TParagraph* last = text->FirstPar();
            while (last->Next()) last = last->Next().get();
            EXPECT_NE(last->Border().Flags & kBorderPresent, 0) << written;
        }
    }
}

// A cell's paragraph with lines of its own keeps them and the cell its frame, written and
// read back; a paragraph without writes none.
TEST(RtfRoundTrip, ACellsParagraphKeepsItsOwnBorders) {
    TRtRTFText first, again;
    std::string written;
    RoundTrip(Rtf("\\trowd\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx2000\\cellx4000"
                  "\\pard\\intbl\\brdrt\\brdrs\\brdrw10\\brdrb\\brdrs\\brdrw10 Ruled\\cell"
                  "\\pard\\intbl Plain\\cell\\row"),
              first, again, written);
    for (const TRtRTFText* text : {&first, &again}) {
        SCOPED_TRACE(text == &first ? "read" : "written back");
        const TParagraph* ruled = text->ParagraphAt(0);
        EXPECT_EQ(ruled->Border().Flags & (kBorderTop | kBorderBottom | kBorderCell),
                  kBorderTop | kBorderBottom | kBorderCell)
            << written;
        EXPECT_EQ(TRtRTFText::CellDataOf(*ruled)->OwnBorder().Flags,
                  kBorderPresent | kBorderTop | kBorderBottom)
            << written;
        EXPECT_EQ(TRtRTFText::CellDataOf(*text->ParagraphAt(1))->OwnBorder().Flags, 0) << written;
    }
    EXPECT_EQ(WriteRtf(again), written);
    // The cell's words are in the row's definition, the paragraph's after "intbl".
    const std::size_t plain = written.find("Plain");
    ASSERT_NE(plain, std::string::npos);
    const std::size_t intbl = written.rfind("\\intbl", plain);
    EXPECT_EQ(written.substr(intbl, plain - intbl).find("\\brdr"), std::string::npos) << written;
    EXPECT_NE(written.find("\\intbl\\brdrt"), std::string::npos) << written;
}

// A paragraph with a border between it and the next, right after a table, keeps that border
// through a write and a read, the last paragraph of the letter and one before another alike.
TEST(RtfRoundTrip, ABorderBetweenParagraphsAfterATableStays) {
    const std::string table = "\\trowd\\cellx2000\\pard\\intbl a\\cell\\row";
    const std::string between = "\\pard\\brdrbtw\\brdrs\\brdrt\\brdrs\\brdrw0 ";
    for (const std::string& body : {table + between + "b", table + between + "b\\par\\pard c"}) {
        SCOPED_TRACE(body);
        TRtRTFText first, again;
        std::string written;
        RoundTrip(Rtf(body), first, again, written);
        for (const TRtRTFText* text : {&first, &again}) {
            SCOPED_TRACE(text == &first ? "read" : "written back");
            const TParagraph* b = text->ParagraphAt(1);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->Border().Flags & (kBorderBetween | kBorderTop),
                      kBorderBetween | kBorderTop)
                << written;
        }
        EXPECT_EQ(WriteRtf(again), written);
    }
}

// The label written for a numbered paragraph is its number now, also when the text was not
// laid out since a change took a paragraph out of the list.
TEST(RtfRoundTrip, NumberLabelsAreWrittenAsTheTextNumbersThemNow) {
    TRtRTFTextIo text;
    const std::string pn =
        "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnhang\\pnindent360{\\pntxta{.}}}";
    std::istringstream in(Rtf("\\pard" + pn + " a\\par\\pard" + pn + " b\\par\\pard" + pn + " c"));
    text.LoadFromStream(in);
    ASSERT_EQ(text.LastIOResult(), 0);
    const std::string before = WriteRtf(text);
    EXPECT_NE(before.find("{\\pntext\\f0 3.\\tab}"), std::string::npos) << before;
    text.FirstPar()->SetNumberStyle(0);
    text.FirstPar()->SetOutlineLevel(0);
    const std::string after = WriteRtf(text);
    EXPECT_NE(after.find("{\\pntext\\f0 1.\\tab}"), std::string::npos) << after;
    EXPECT_NE(after.find("{\\pntext\\f0 2.\\tab}"), std::string::npos) << after;
    EXPECT_EQ(after.find("{\\pntext\\f0 3.\\tab}"), std::string::npos) << after;
}

// An empty numbered paragraph is an item with its number, as other programs show it, and the
// paragraphs after it keep theirs when the letter is read back.
TEST(RtfRoundTrip, AnEmptyNumberedParagraphStaysNumbered) {
    TRtRTFTextIo text;
    const std::string pn =
        "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnhang\\pnindent360{\\pntxta{.}}}";
    std::istringstream in(Rtf("\\pard" + pn + "a\\par\\pard" + pn + "\\par\\pard" + pn + "c"));
    text.LoadFromStream(in);
    ASSERT_EQ(text.LastIOResult(), 0);
    ASSERT_NE(text.ParagraphAt(1)->NumberStyle(), 0);
    const std::string written = WriteRtf(text);
    EXPECT_NE(written.find("{\\pntext\\f0 2.\\tab}"), std::string::npos) << written;
    EXPECT_NE(written.find("{\\pntext\\f0 3.\\tab}{\\*\\pn "
                           "\\pnlvlbody\\pndec\\pnstart1\\pnhang\\pnindent360{\\pntxta{.}}}"
                           "\\ql\\li0\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20\\cf0 c"),
              std::string::npos)
        << written;
    TRtRTFTextIo again;
    std::istringstream back(written);
    again.LoadFromStream(back);
    ASSERT_EQ(again.LastIOResult(), 0);
    EXPECT_EQ(Paragraphs(again), "a||c");
    EXPECT_NE(again.ParagraphAt(1)->NumberStyle(), 0) << written;
    EXPECT_EQ(WriteRtf(again), written);
}

TEST(RtfRoundTrip, PngAndJpegPicturesAreKeptAndWrittenBack) {
    // LibreOffice's form: the PNG in "\shppict", a metafile stand-in in "\nonshppict".
    const std::string rtf = Rtf(
        "a{\\*\\shppict{\\pict\\picw16\\pich12\\picwgoal240\\pichgoal180\\pngblip " + Hex(kPng) +
        "}}{\\nonshppict{\\pict\\wmetafile8\\picw423\\pich317\\picwgoal240\\pichgoal180 " +
        Hex(kWmf.substr(22)) + "}} b{\\pict\\jpegblip\\picwgoal480\\pichgoal360 " + Hex(kJpeg) +
        "} c");
    TRtRTFText first, again;
    std::string written;
    RoundTrip(rtf, first, again, written);
    for (const TRtRTFText* text : {&first, &again}) {
        SCOPED_TRACE(text == &first ? "read" : "written back");
        const std::vector<const TRtOImage*> pictures = Pictures(*text);
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(pictures[0]->Kind(), PictureKind::Png);
        EXPECT_EQ(pictures[0]->Data(), kPng);
        EXPECT_EQ(pictures[0]->WidthTW(), 240);
        EXPECT_EQ(pictures[1]->Kind(), PictureKind::Jpeg);
        EXPECT_EQ(pictures[1]->Data(), kJpeg);
        EXPECT_EQ(pictures[1]->HeightTW(), 360);
    }
    EXPECT_NE(written.find("\\pngblip"), std::string::npos);
    EXPECT_NE(written.find("\\jpegblip"), std::string::npos);
    const platform::Image png = DecodePng(kPng);
    const platform::Image jpeg = DecodeJpeg(kJpeg);
    EXPECT_EQ(png.width, 16);
    EXPECT_EQ(png.height, 12);
    EXPECT_EQ(jpeg.width, 16);
    EXPECT_EQ(jpeg.height, 12);
}

TEST(RtfRoundTrip, MetafilesAreDrawnWithinTheSizeLimits) {
    const platform::Image image = RenderMetafile(kWmf, 100, 75);
    ASSERT_EQ(image.width, 100);
    ASSERT_EQ(image.height, 75);
    // The rectangle's fill in the middle, green (0x22, 0xAA, 0x33).
    const uint32_t middle = image.Pixel(50, 37) & 0xFFFFFF;
    EXPECT_EQ(middle, 0x22AA33u) << std::hex << middle;
    EXPECT_TRUE(RenderMetafile(kWmf, 100000, 100000).IsEmpty());
    EXPECT_TRUE(RenderMetafile(kWmf.substr(0, 30), 100, 75).IsEmpty());
    EXPECT_TRUE(DecodePng(kPng.substr(0, 40)).IsEmpty());
    EXPECT_TRUE(DecodeJpeg(kJpeg.substr(0, 100)).IsEmpty());
}

// Lengths far beyond any page (a cell edge of 99,999,999 twips, the ends of the number
// range, negative ones) are held within the longest length a document keeps when read, and
// written on the paper: every length written is sane, the file reads back with its text and
// writes the same again.
TEST(RtfRoundTrip, HugeAndNegativeLengthsAreWrittenSaneAndReadBack) {
    struct Case {
        const char* name;
        std::string body;
    };
    const std::string png = Hex(kPng);
    const Case cases[] = {
        {"a huge cell edge",
         "\\trowd\\trgaph108\\trleft0\\cellx99999999\\pard\\intbl a\\cell\\row\\pard end"},
        {"edges at the ends of the number range",
         "\\trowd\\trgaph2147483647\\trleft2147483647\\cellx-2147483648\\cellx2147483647\\pard"
         "\\intbl a\\cell b\\cell\\row\\pard end"},
        {"huge paper, margins, tabs and indents",
         "\\paperw2147483647\\paperh2147483647\\margl-2147483648\\margr2147483647\\deftab99999999"
         "\\trowd\\cellx99999999\\pard\\intbl a\\cell\\row\\pard\\tqr\\tx2147483647\\li99999999"
         "\\fi-99999999\\ri-2147483648 end"},
        {"a named table with huge offsets",
         "{\\*\\rttable\\tblleft2147483647\\tblright-2147483648 T}\\trowd\\cellx3000"
         "\\cellx99999999\\pard\\intbl a\\cell b\\cell\\row\\pard end"},
        {"a huge picture",
         "a{\\pict\\pngblip\\picw2147483647\\pich2147483647\\picwgoal2147483647"
         "\\pichgoal-2147483648\\picscalex2147483647\\picscaley2147483647 " +
             png + "} b"},
        {"a huge shape",
         "a{\\shp{\\*\\shpinst\\shpleft-2147483648\\shptop2147483647\\shpright2147483647"
         "\\shpbottom-2147483648{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal240\\pichgoal180 " +
             png + "}}}}} b"},
    };
    const std::regex lengthWord(
        "\\\\(cellx|trleft|trgaph|paperw|paperh|marg[lrtb]|deftab|tx|li|ri|fi|tblleft|tblright|"
        "picwgoal|pichgoal|shpleft|shptop|shpright|shpbottom|relx|rely)(-?[0-9]+)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRtRTFText first, again;
        std::string written;
        RoundTrip(Rtf(c.body), first, again, written);
        const int64_t paper = first.Header().PageWidth();
        EXPECT_LE(paper, kMaxTwips);
        for (std::sregex_iterator m(written.begin(), written.end(), lengthWord), end; m != end;
             ++m) {
            const std::string word = (*m)[1];
            const int64_t value = std::stoll((*m)[2]);
            const bool row = word == "cellx" || word == "trleft" || word == "trgaph";
            // A shape's right and bottom are its offset and its size together.
            const bool sum = word == "shpright" || word == "shpbottom";
            EXPECT_LE(std::abs(value), row   ? paper
                                       : sum ? 2 * kMaxTwips
                                             : kMaxTwips)
                << m->str() << "\n"
                << written;
        }
        EXPECT_EQ(Paragraphs(again), Paragraphs(first));
        EXPECT_EQ(WriteRtf(again), written);
    }
}

// ------------------------------------------------------------------ damaged documents

struct DamageCase {
    const char* name;
    std::string rtf;
    const char* kept;  // text that must be read all the same
};

class DamagedDocuments : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDocuments, ReadWhatIsThereAndSayTheReadIsPartial) {
    TRtRTFText text;
    const ReadStatus status = ReadRtf(text, GetParam().rtf);
    EXPECT_TRUE(status.Partial);
    EXPECT_FALSE(status.Reason.empty());
    EXPECT_NE(Paragraphs(text).find(GetParam().kept), std::string::npos) << Paragraphs(text);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedDocuments,
    ::testing::Values(DamageCase{"Truncated", "{\\rtf1\\ansi first\\par second par", "second par"},
                      DamageCase{"NulInTheMiddle",
                                 std::string("{\\rtf1 before\0after\\par rest}", 29),
                                 "beforeafter|rest"},
                      DamageCase{"StrayControlByte",
                                 "{\\rtf1 before\x03"
                                 "after\\par rest}",
                                 "beforeafter|rest"},
                      DamageCase{"BraceTooMany", "{\\rtf1 before} after\\par rest}", "after|rest"},
                      DamageCase{"BraceTooFew", "{\\rtf1 {\\b bold\\par rest", "bold|rest"},
                      DamageCase{"BadHexEscape", "{\\rtf1 a\\'zzb\\par rest}", "rest"},
                      DamageCase{"HugeNumber", "{\\rtf1 a\\fs99999999999999 b\\par rest}", "rest"}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lks::richtext
