/*
 * Checks that text outside the single-byte code pages passes through the document unchanged. Text
 * goes in as UTF-16 by way of paragraphs, lines, table cells and number styles, while cell, table
 * and font names are UTF-8 strings. It is then read back whole, after a copy or after a change of
 * storage. Lengths and positions count UTF-16 code units, not visible characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/document/rtf_text.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddLine;
using testing::AddParagraph;
using testing::AllText;
using testing::ParagraphText;

// Characters no single-byte code page of Western Europe holds, and one outside the BMP.
const std::u16string kSamples[] = {u"Łódź",        u"Ωμέγα",   u"東京",
                                   u"Привет, мир", u"€ š ž Ÿ", u"👋 Grüße"};

TEST(UnicodeText, ParagraphsKeepEveryCodeUnit) {
    TRtRTFText text;
    for (const auto& s : kSamples) AddParagraph(text, s);
    int n = 0;
    for (const auto& s : kSamples) EXPECT_EQ(ParagraphText(text, n++), s);
    // Sample 5 has 2 + 1 + 5 = 8 code units.
    EXPECT_EQ(text.GetParagraphLengthAt(5), 8);  // the emoji takes two positions
}

TEST(UnicodeText, CopyTextCopiesUnchanged) {
    TRtRTFText text;
    TParagraph* p = AddParagraph(text, u"Łódź ");
    AddLine(text, *p, u"Ωμέγα");
    AddParagraph(text, u"東京👋");
    // With empty buffers the call only yields the length. The buffer gets one element more because
    // the result is read below as a null-terminated string.
    const int32_t count = text.CopyText({}, {});
    std::vector<char16_t> chars(static_cast<size_t>(count) + 1);
    std::vector<TAttr> attrs(chars.size());
    ASSERT_EQ(text.CopyText(chars, {}), count);
    EXPECT_EQ(std::u16string(chars.data()), u"Łódź Ωμέγα\r\n東京👋");
    ASSERT_EQ(text.CopyText(chars, attrs), count - 1);
    EXPECT_EQ(std::u16string(chars.data()), u"Łódź Ωμέγα\r東京👋");
}

TEST(UnicodeText, SurvivesMemoryFormatSwitchesAndLineGrowth) {
    TRtRTFText text;
    TParagraph* p = AddParagraph(text, u"Łódź");
    text.SetMemoryFormat(TRtMemoryFormat::fmPlainText);
    // Both sizes, 100 and 6, exceed the 4 characters held, so neither may cut the text.
    text.ReallocLine(*p->FirstLine(), 100);
    text.SetMemoryFormat(TRtMemoryFormat::fmRichText);
    text.ReallocLine(*p->FirstLine(), 6);
    EXPECT_EQ(AllText(text), u"Łódź");
}

TEST(UnicodeText, WordsOfOtherScriptsCount) {
    TRtRTFText text;
    AddParagraph(text, u"Ωμέγα και 東京, Łódź");
    EXPECT_EQ(text.CountWords(), 4);
}

TEST(UnicodeText, TableCellsAndNamesKeepTheirText) {
    TRtRTFText text;
    std::vector<TParProps> cells(3);
    cells[0].Text = u"Łódź";
    cells[1].Text = u"Ωμέγα";
    cells[2].Text = u"東京";
    // Only the third cell is named, and the name is read through p, so p must stand at that cell
    // after the call.
    cells[2].CellName = "Straße";
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, cells);
    EXPECT_EQ(AllText(text), u"Łódź|Ωμέγα|東京");
    EXPECT_EQ(text.GetParTable(*p)->CellName(), "Straße");

    const int32_t key = text.AddTable("Łódź", 0, 0, 0);
    TRtList<TableItem> copy;
    copy.Assign(text.TableList());
    EXPECT_EQ(copy.GetName(key), "Łódź");
    // The lookup ignores case for letters beyond ASCII too.
    EXPECT_EQ(copy.FindKeyByName("ŁÓDŹ"), key);

    text.Header().AddFontName("MS 明朝");
    TTextHeader header;
    header.Assign(text.Header());
    EXPECT_EQ(header.Fonts().FontNames()[0], "MS 明朝");

    const auto style = MakeNumberStyle(TRtNumberStyle::wp_1, u"§ ", u" →", 360);
    EXPECT_EQ(text.NumberStyles().GetStyle(text.NumberStyles().FindOrAddStyle(style)).TextAfter,
              u" →");
}

}  // namespace
}  // namespace lks::richtext
