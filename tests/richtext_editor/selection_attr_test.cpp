/*
 * Exercises attribute changes on a selection or caret, along with hidden-character skipping and
 * paragraph text. Each test builds paragraphs through the fixture, which formats them at once,
 * then selects or places the caret and reads the result back from the attributes of the
 * paragraph's lines. Formatting replaces line objects, so lines are fetched from the paragraph
 * again after a reformat.
 */
#include <gtest/gtest.h>

#include "richtext/editor/text_paint.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

// Twips mode, 10-point text: letters 100 wide, bold ones 110 (bold adds a tenth).
class SelectionAttrTest : public ::testing::Test {
  protected:
    // The insert attribute is assigned after Clear so that every test starts from this 10-point
    // attribute, whatever Clear leaves behind.
    SelectionAttrTest() {
        text.SetFontMetrics(&metrics);
        text.SetResolutionMode(TRtScreenResMode::rm1440);
        attr.Size = 10;
        text.Clear();
        text.CurrentAttr() = attr;
    }

    // Paragraph 0 is overwritten in place, while higher numbers insert a new paragraph, so tests
    // add them in ascending order. Formatting comes before the return because callers go straight
    // to FirstLine and its widths.
    TParagraph* Add(int n, std::u16string_view chars) {
        TParagraph* p = n == 0 ? (text.SetParagraphText(0, chars, &attr), text.FirstPar())
                               : text.InsertParagraphText(n, chars, &attr);
        text.FormatAll();
        return p;
    }

    static bool Bold(const TLine& line, int i) {
        return line.Attrs()[i].Style.Contains(S::afsBold);
    }

    platform::FixedFontMetrics metrics;
    TRtRTFTextPaint text;
    TAttr attr;
};

TEST_F(SelectionAttrTest, ApplyAttrChangesTheSelectedCharactersAndTheInsertAttribute) {
    text.Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
    TParagraph* par = Add(0, u"aa bb cc");
    // Start and length: positions 3 and 4, the "bb" between the blanks.
    ASSERT_TRUE(text.SelectRange(3, 2));
    TAttr bold;
    bold.Style.Include(S::afsBold);
    text.ApplyAttr(bold, kAttrChangeAddStyles);
    const TLine& line = *par->FirstLine();
    for (int i = 0; i < line.Length(); ++i) EXPECT_EQ(Bold(line, i), i == 3 || i == 4) << i;
    EXPECT_EQ(line.Attrs()[3].Width, 110);  // measured again in the bold font
    EXPECT_EQ(line.Attrs()[0].Width, 100);
    EXPECT_TRUE(text.CurrentAttr().Style.Contains(S::afsBold));
    EXPECT_EQ(text.GetUndoKind(), ukAttributeModification);
    text.Undo();
    // Starts again from FirstPar, so the check does not rest on the paragraph and line pointers
    // taken before the undo.
    EXPECT_FALSE(Bold(*text.FirstPar()->FirstLine(), 3));
}

TEST_F(SelectionAttrTest, ASelectedParagraphEndTakesTheChangeToo) {
    TParagraph* first = Add(0, u"ab");
    TParagraph* second = Add(1, u"cd");
    // The paragraph end counts as one position: a is 0, b is 1, the end is 2 and c is 3, so three
    // positions from 1 reach into the second paragraph.
    ASSERT_TRUE(text.SelectRange(1, 3));  // "b", the paragraph end and "c"
    TAttr red;
    SetColors(red, 4, 0, false);
    text.ApplyAttr(red, kAttrChangeColor);
    EXPECT_EQ(TextColorIndex(first->EndAttr(), false), 4);
    EXPECT_EQ(TextColorIndex(first->FirstLine()->Attrs()[0], false), 0);
    EXPECT_EQ(TextColorIndex(first->FirstLine()->Attrs()[1], false), 4);
    EXPECT_EQ(TextColorIndex(second->FirstLine()->Attrs()[0], false), 4);
    EXPECT_EQ(TextColorIndex(second->FirstLine()->Attrs()[1], false), 0);
    // The second paragraph's own end lies outside the selection and keeps colour 0.
    EXPECT_EQ(TextColorIndex(second->EndAttr(), false), 0);
}

TEST_F(SelectionAttrTest, WithoutSelectionOnlyTheInsertAttributeChanges) {
    TParagraph* par = Add(0, u"ab");
    text.SetCursor({par, par->FirstLine().get(), 1});
    TAttr big;
    big.Size = 20;
    text.ApplyAttr(big, kAttrChangeSize);
    EXPECT_EQ(text.CurrentAttr().Size, 20);
    // The characters on both sides of the caret keep size 10; only text entered later could take
    // the 20.
    EXPECT_EQ(par->FirstLine()->Attrs()[0].Size, 10);
    EXPECT_EQ(par->FirstLine()->Attrs()[1].Size, 10);
}

TEST_F(SelectionAttrTest, ApplyAttrAndReformatSetsAndClearsStyles) {
    TParagraph* par = Add(0, u"abc");
    int saves = 0;
    text.SetOnSaveForUNDO([&] { ++saves; });
    text.SetCursor({par, par->FirstLine().get(), 0});
    ASSERT_TRUE(text.SelectRange(0, 2));
    TWrtStyle italic;
    italic.Include(S::afsItalic);
    // Mode 1 sets the given styles and mode 2 below clears them.
    text.ApplyAttrAndReformat(italic, 1);
    EXPECT_TRUE(par->FirstLine()->Attrs()[1].Style.Contains(S::afsItalic));
    EXPECT_FALSE(par->FirstLine()->Attrs()[2].Style.Contains(S::afsItalic));
    text.ApplyAttrAndReformat(italic, 2);
    EXPECT_FALSE(par->FirstLine()->Attrs()[1].Style.Contains(S::afsItalic));
    // The counter is never reset, so this one save covers both the setting and the clearing call.
    EXPECT_EQ(saves, 1);  // one per paragraph
    text.SetReadOnly(true);
    // Italic is clear at this point, so a call that got through in read-only mode would show up as
    // a set bit.
    text.ApplyAttrAndReformat(italic, 1);
    EXPECT_FALSE(par->FirstLine()->Attrs()[1].Style.Contains(S::afsItalic));
}

TEST_F(SelectionAttrTest, SkipZeroWidthPassesHiddenCharacters) {
    TParagraph* par = Add(0, u"abcd");
    TLine& line = *par->FirstLine();
    // Setting the style alone does not measure anything; the width becomes 0 in the FormatAll
    // below.
    line.Attrs()[1].Style.Include(S::afsHidden);
    line.Attrs()[2].Style.Include(S::afsHidden);
    text.FormatAll();  // breaks the paragraph into new lines
    ASSERT_EQ(par->FirstLine()->Attrs()[1].Width, 0);
    // From 1 the caret passes the two zero-width characters at 1 and 2 and stops before "d" at 3.
    text.SetCursor({par, par->FirstLine().get(), 1});
    text.SkipZeroWidth();
    EXPECT_EQ(text.Cursor().Pos, 3);
}

TEST_F(SelectionAttrTest, ParagraphTextCarriesItsNumberingLabel) {
    TParagraph* par = Add(0, u"first");
    EXPECT_EQ(text.GetParagraphText(*par), u"first");
    TParagraph* empty = Add(1, u"");
    EXPECT_EQ(text.GetParagraphText(*empty), u"");
    EXPECT_EQ(text.GetParagraphNumber(*empty), u"1");
}

}  // namespace
}  // namespace lks::richtext
