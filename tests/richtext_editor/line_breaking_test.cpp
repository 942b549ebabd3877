/*
 * Checks how paragraphs are broken into lines, justified, tabbed, numbered and divided into pages.
 * The fixture supplies fixed character widths and a text area 1000 wide, so expected values can be
 * worked out by adding widths. A typical test fills a paragraph, adjusts its properties, formats
 * the text and reads the results from the chain of lines and the attributes of their characters.
 * After a first layout, tests either format everything again or mark paragraphs and call
 * ReformatAll. Paragraph() empties the text first, so paragraph properties have to be set after
 * it, not before.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "richtext/document/text_fields.h"
#include "richtext/editor/text_paint.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::richtext {
namespace {

using S = TOneWrtStyle;

// Supplies a class name and no size: the layout takes width and height from the TTextObj record
// that the text keeps for the object.
class Picture : public TRtObjectBase {
  public:
    std::string ClassName() const override { return "Picture"; }
};

// Twips as layout units and 10-point text: lower-case letters and digits are 100 wide,
// blanks, tabs and dots 50, capitals 125; a line is 240 high. The text is 1000 wide.
class LineBreakingTest : public ::testing::Test {
  protected:
    LineBreakingTest() {
        text.SetFontMetrics(&metrics);
        // An inch has 1440 twips, so at this resolution one device pixel equals one twip.
        text.SetResolution(1440, 1440);
        attr.Size = 10;
        Clear();
    }

    // An empty text on a page with a text area 1000 wide.
    void Clear() {
        text.Clear();
        TTextHeader& h = text.Header();
        h.SetLeftMargin(1000);
        // Page width less 1000 on the left and (page width - 2000) on the right leaves 1000,
        // whatever the page measures.
        h.SetRightMargin(h.PageWidth() - 2000);
        h.SetDefaultTabstop(500);
    }

    TParagraph* Paragraph(std::u16string_view chars, TParAlign align = TParAlign::paralLeft,
                          uint32_t flags = 0) {
        Clear();
        text.SetParagraphText(0, chars, &attr);
        TParagraph* par = text.FirstPar();
        par->SetAlignment(align);
        par->SetParFlags(par->ParFlags() | flags);
        return par;
    }

    // The attribute of character index of par.
    static TAttr& AttrAt(TParagraph& par, int32_t index) {
        // The index counts through the whole paragraph, and the loop turns it into an offset
        // within a line: with lines of 10 and 9 characters, index 12 is offset 2 of the second. It
        // must be below the paragraph's length, because the walk does not look for the end of the
        // chain.
        TLine* l = par.FirstLine().get();
        while (index >= l->Length()) {
            index -= l->Length();
            l = l->Next().get();
        }
        return l->Attrs()[index];
    }

    // Blanks and soft breaks count as characters of the line they end, so the lengths add up to
    // the length of the paragraph.
    static std::vector<int32_t> Lengths(const TParagraph& par) {
        std::vector<int32_t> out;
        for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get())
            out.push_back(l->Length());
        return out;
    }

    // Declared before text, which is given its address: members are destroyed in reverse order, so
    // the metrics outlive the text.
    platform::FixedFontMetrics metrics;
    TRtRTFTextPaint text;
    TAttr attr;
};

struct BreakCase {
    const char* name;
    std::u16string chars;
    TParAlign align;
    uint32_t flags;
    std::vector<int32_t> lengths;
};

TEST_F(LineBreakingTest, LineLengthsFollowTheBreakingRules) {
    // A letter that would bring the line to exactly 1000 no longer fits: nine letters make 900,
    // and the tenth starts the next line. Blanks are treated differently. After "aaaa bbbb" (850)
    // three blanks reach 1000, and the fourth, ending at 1050, still belongs to the line, which
    // gives 13 characters.
    const BreakCase cases[] = {
        {"plain: breaks after the last blank, which stays on the line",
         u"aaaa bbbb cccc",
         TParAlign::paralLeft,
         0,
         {10, 4}},
        {"a word wider than the line breaks where it overflows",
         u"aaaaaaaaaaaaa",
         TParAlign::paralLeft,
         0,
         {9, 4}},
        {"a blank at index 1 is no break point",
         u"a bbbbbbbbbbbb",
         TParAlign::paralLeft,
         0,
         {10, 4}},
        {"blanks stay on the line until they pass the margin",
         u"aaaa bbbb          cc",
         TParAlign::paralLeft,
         0,
         {13, 8}},
        {"soft line break ends the line after itself", u"aa\nbb", TParAlign::paralLeft, 0, {3, 2}},
        {"no-wrap never breaks",
         u"aaaa bbbb cccc dddd eeee",
         TParAlign::paralLeft,
         kParNoWordWrap,
         {24}},
        {"centred with tabs: a tab is a break point of its measured width",
         u"aaaa\tbbbb\tcccc",
         TParAlign::paralCenter,
         0,
         {10, 4}},
        {"justified", u"aa bb cc dddddd", TParAlign::paralBlock, 0, {9, 6}},
    };
    for (const BreakCase& c : cases) {
        TParagraph* par = Paragraph(c.chars, c.align, c.flags);
        text.FormatAll();
        EXPECT_EQ(Lengths(*par), c.lengths) << c.name;
    }
}

TEST_F(LineBreakingTest, JustificationSpreadsTheRoomOverTheBlanksBeforeTheBreak) {
    TParagraph* par = Paragraph(u"aa bb cc dddddd", TParAlign::paralBlock);
    // A negative indent widens the line beyond the text area.
    par->SetIndentRight(-1);  // 1001 wide: one unit of remainder
    text.FormatAll();
    const TLine& first = *par->FirstLine();
    // Two blanks of 50 between the words, 700 of text: (100 + 1001 - 700) over 2 blanks.
    EXPECT_EQ(first.JustifyStart(), 0);
    // This is the full width of a blank, not an addition to its 50: 600 for the letters plus 2 *
    // 200 + 1 gives 1001. The blank at the break takes no share.
    EXPECT_EQ(first.JustifyExtra(), 200);
    EXPECT_EQ(first.JustifyRemainder(), 1);
    const TLine& last = *first.Next();
    // The last line of a justified paragraph is not stretched unless kParJustifyLastLine is set.
    EXPECT_EQ(last.JustifyExtra(), 0);
    EXPECT_EQ(last.JustifyRemainder(), 0);

    par->SetParFlags(par->ParFlags() | kParJustifyLastLine);
    par = Paragraph(u"aa bb cc dd", TParAlign::paralBlock, kParJustifyLastLine);
    text.FormatAll();
    // One line: 3 blanks (150) + 1000 - 950 over 3 blanks.
    EXPECT_EQ(par->FirstLine()->JustifyExtra(), 66);
    // The sum is 200, and 3 * 66 = 198 leaves 2. The single line is also the last one, so it is
    // spread because of the flag.
    EXPECT_EQ(par->FirstLine()->JustifyRemainder(), 2);
}

TEST_F(LineBreakingTest, JustificationStartsAfterTheLastTab) {
    TParagraph* par = Paragraph(u"a b\tcc dd eeeeeeee", TParAlign::paralBlock);
    text.FormatAll();
    const TLine& first = *par->FirstLine();
    // Index 4 is the first c, directly behind the tab at index 3. The blank at index 1 lies before
    // the start and so outside the stretch that is justified.
    EXPECT_EQ(first.JustifyStart(), 4);
}

TEST_F(LineBreakingTest, TabsTakeTheDistanceToTheirStop) {
    TParagraph* par = Paragraph(u"ab\tcd");
    text.FormatAll();
    EXPECT_EQ(par->FirstLine()->Attrs()[2].Width, 300);  // default stops every 500

    par = Paragraph(u"ab\tcd");
    TTextHeader& h = text.Header();
    // "ab" ends at 200 and "cd" is 200 wide. To end at 700 it must start at 500, so the tab takes
    // 300; centred on 700 it starts at 600, and the tab takes 400.
    h.TabPositions()[0] = 700;
    h.TabLayoutPositions()[0] = 700;
    h.TabKinds()[0] = tkRight;
    par->TabSet().Include(0);
    text.FormatAll();
    EXPECT_EQ(par->FirstLine()->Attrs()[2].Width, 300);  // "cd" ends at the right stop

    h.TabKinds()[0] = tkCenter;
    // The kind of the stop belongs to the header, so changing it is no edit of the paragraph. It
    // is marked by hand before ReformatAll.
    par->MarkForFormat();
    text.ReformatAll(true);
    EXPECT_EQ(par->FirstLine()->Attrs()[2].Width, 400);  // "cd" centred on the stop

    h.TabKinds()[0] = tkDecimal;
    // The stop at 700 is still in the header after the text is emptied here, but the new paragraph
    // has to include it in its own tab set again.
    par = Paragraph(u"ab\t1.50");
    par->TabSet().Include(0);
    text.FormatAll();
    EXPECT_EQ(par->FirstLine()->Attrs()[2].Width, 400);  // "1" before the point ends at 700

    // In a centred paragraph a tab does not reach for a stop but counts like a blank.
    par = Paragraph(u"ab\tcd", TParAlign::paralCenter);
    text.FormatAll();
    EXPECT_EQ(par->FirstLine()->Attrs()[2].Width, 50);  // its measured width
}

TEST_F(LineBreakingTest, LineSpacingAndPageBreaksFollowTheDocumentRules) {
    Clear();
    for (int i = 0; i < 3; ++i) text.InsertParagraphText(i, u"aaaa", &attr);
    TParagraph* exact = text.ParagraphAt(0);
    // A negative value sets the exact line height: 360, although the font needs 240.
    exact->SetLineSpacing(-360);
    TParagraph* multiple = text.ParagraphAt(1);
    multiple->SetLineSpacing(120);  // below single: raised to single
    multiple->SetParFlags(multiple->ParFlags() | kParLineSpacingMultiple);
    text.ParagraphAt(2)->SetParFlags(text.ParagraphAt(2)->ParFlags() | kParPageBreak);
    text.FormatAll();
    EXPECT_EQ(exact->FirstLine()->Height(), 360);
    EXPECT_EQ(multiple->FirstLine()->Height(), 240);
    // The raised value is also stored in the paragraph, replacing the 120 set above.
    EXPECT_EQ(multiple->LineSpacing(), 240);
    // Page numbers on lines count from 0, so the second page is 1 while PageCount() is 2.
    EXPECT_EQ(text.ParagraphAt(2)->FirstLine()->PageNumber(), 1);
    EXPECT_EQ(text.PageCount(), 2);
}

TEST_F(LineBreakingTest, NoWrapCharactersBeyondTheEdgeHaveNoWidth) {
    TParagraph* par = Paragraph(u"aaaa bbbb cccc", TParAlign::paralLeft, kParNoWordWrap);
    text.FormatAll();
    const TLine& line = *par->FirstLine();
    // A character that starts inside the edge keeps its full width; one that starts on the edge or
    // beyond gets none. "aaaa bbbb " takes 900, so index 10 is the last with a width.
    EXPECT_EQ(line.Attrs()[10].Width, 100);  // starts at 900
    EXPECT_EQ(line.Attrs()[11].Width, 0);    // starts at 1000
    EXPECT_EQ(line.Attrs()[13].Width, 0);
}

TEST_F(LineBreakingTest, HiddenMarkersTakeNoRoomAndNeverBreak) {
    TParagraph* par = Paragraph(u"aaaa<<Name>>aaaa");
    // Indexes 4 to 11 are the eight characters of "<<Name>>". Without them the line holds eight
    // letters, 800 wide, and fits.
    for (int i = 4; i < 12; ++i) AttrAt(*par, i).Style.Include(S::afsIsInsertpoint);
    text.Settings().HideInsertpoints = true;
    text.FormatAll();
    EXPECT_EQ(Lengths(*par), std::vector<int32_t>{16});
    EXPECT_EQ(AttrAt(*par, 5).Width, 0);

    // Shown, "Name" alone adds 425 to the 800, so the text passes 1000 and needs a second line.
    text.Settings().HideInsertpoints = false;
    text.FormatAll();
    EXPECT_EQ(Lengths(*par).size(), 2u);
}

TEST_F(LineBreakingTest, NumberingReservesTheWidthOfItsLabel) {
    TParagraph* par = Paragraph(u"aaaa bbbb cccc");
    par->SetNumberStyle(
        text.NumberStyles().FindOrAddStyle(MakeNumberStyle(TRtNumberStyle::wp_1, u"", u".", 360)));
    par->SetParNumber(12);
    text.FormatAll();
    // ".12": 50 + 100 + 100.
    EXPECT_EQ(text.GetNumberingWidth(*par, *par->FirstLine()), 250);
    // With the label the first line holds 250 + 450, and "bbbb" would take it to 1100. The second
    // line has no label: its 850 would not fit beside another 250.
    EXPECT_EQ(Lengths(*par), (std::vector<int32_t>{5, 9}));

    par->SetAlignment(TParAlign::paralCenter);
    // The hanging indent of 400 now decides the width, not the 250 of the label.
    par->SetIndentFirst(-400);
    EXPECT_EQ(text.GetNumberingWidth(*par, *par->FirstLine()), 400);
    par->SetIndentFirst(0);
    par->SetNumberStyle(
        text.NumberStyles().FindOrAddStyle(MakeNumberStyle(TRtNumberStyle::wp_1, u"", u"", 360)));
    EXPECT_EQ(text.GetNumberingWidth(*par, *par->FirstLine()), 360);  // the style's indent
    text.SetOutputModeFlags(text.OutputMode() | kOutNoNumbering);
    EXPECT_EQ(text.GetNumberingWidth(*par, *par->FirstLine()), 0);
}

// An item with nothing in it shows its label as one with text does, so the caret stands
// after the label.
TEST_F(LineBreakingTest, AnEmptyNumberedParagraphReservesItsLabelToo) {
    TParagraph* par = Paragraph(u"");
    par->SetNumberStyle(
        text.NumberStyles().FindOrAddStyle(MakeNumberStyle(TRtNumberStyle::wp_1, u"", u".", 360)));
    par->SetParNumber(12);
    text.FormatAll();
    // ".12", as for the paragraph with text above.
    EXPECT_EQ(text.GetNumberingWidth(*par, *par->FirstLine()), 250);
}

TEST_F(LineBreakingTest, OneAttributeParagraphMeasuresEveryCharacterLikeTheFirst) {
    TParagraph* par = Paragraph(u"aaaaaaaaaaaa", TParAlign::paralLeft, kParOneAttribute);
    // The larger size on the other characters must have no effect: the flag makes the first
    // attribute count for the whole paragraph. Formatting also writes it back, so index 11, offset
    // 2 of the second line, ends up with size 10.
    for (int i = 1; i < 12; ++i) AttrAt(*par, i).Size = 20;
    text.FormatAll();
    EXPECT_EQ(Lengths(*par), (std::vector<int32_t>{9, 3}));
    EXPECT_EQ(par->FirstLine()->Next()->Attrs()[2].Size, 10);
    EXPECT_EQ(par->FirstLine()->Height(), 240);
}

TEST_F(LineBreakingTest, InLineObjectTakesItsSizeAndRaisesTheLine) {
    // The literal is split because a \x escape takes in as many hexadecimal digits as follow it,
    // and the letter a is one.
    TParagraph* par = Paragraph(
        u"aaaa\x01"
        u"aaaa");
    auto object = std::make_shared<Picture>();
    TTextObj* record = text.AddTextObject(object);
    record->Width = 300;
    record->Height = 600;
    TAttr& a = AttrAt(*par, 4);
    a.Style.Include(S::afsIsObject);
    // The character leads to the record through its Tag, which holds the record's Id; the style
    // marks it as an object.
    a.Tag = record->Id;
    text.FormatAll();
    EXPECT_EQ(Lengths(*par), (std::vector<int32_t>{7, 2}));  // 400 + 300 + 200 fit
    EXPECT_EQ(par->FirstLine()->Attrs()[4].Width, 300);
    EXPECT_EQ(par->FirstLine()->Height(), 600);
    EXPECT_NE(par->FirstLine()->LineFlags() & kLineHoldsObject, 0);
    EXPECT_EQ(record->LayoutX, 400);
}

TEST_F(LineBreakingTest, CaretAndSelectionStayOnTheirCharacters) {
    TParagraph* par = Paragraph(u"aaaa bbbb cccc dddd");
    // The line becomes 3000 wide, and the text needs 1750.
    par->SetIndentRight(-2000);  // wide: one line
    text.FormatAll();
    ASSERT_EQ(Lengths(*par).size(), 1u);
    TLine* line = par->FirstLine().get();
    text.SetCursor({par, line, 12});                                 // in "cccc"
    text.SetSelectionEnds({{par, line, 5}, {par, line, 10}, true});  // "bbbb "
    par->SetIndentRight(0);
    par->MarkForFormat();
    text.ReformatAll(true);
    ASSERT_EQ(Lengths(*par), (std::vector<int32_t>{10, 9}));
    // The second line comes into being with the new layout, so it is fetched after it. The caret
    // at offset 12 moves to 12 - 10 = 2 on that line.
    TLine* second = par->FirstLine()->Next().get();
    EXPECT_EQ(text.Cursor(), (TextPosition{par, second, 2}));
    EXPECT_EQ(text.Selection().A, (TextPosition{par, par->FirstLine().get(), 5}));
    // The end of a line that now wraps: the start of the next line.
    EXPECT_EQ(text.Selection().B, (TextPosition{par, second, 0}));

    // And back to one line.
    text.SetCursor({par, second, 9});
    par->SetIndentRight(-2000);
    par->MarkForFormat();
    text.ReformatAll(true);
    // Offset 9 of the second line lies behind the 10 characters of the first, which makes 19, the
    // end of the text.
    EXPECT_EQ(text.Cursor(), (TextPosition{par, par->FirstLine().get(), 19}));
}

TEST_F(LineBreakingTest, CompareReportsWhatChanged) {
    TParagraph* par = Paragraph(u"aaaa bbbb cccc");
    text.FormatAll();
    // Neither expected answer is -1, so a result that was not written would show up.
    int result = -1;
    text.BreakParagraph(par, true, result);
    EXPECT_EQ(result, 0);
    par->SetIndentRight(-2000);
    // Wider by 2000, the paragraph goes from two lines to one, and the comparison with the
    // existing lines must no longer answer 0.
    text.BreakParagraph(par, true, result);
    EXPECT_EQ(result, 3);
}

TEST_F(LineBreakingTest, PaginationStartsPagesWhereTheTextAreaIsFull) {
    Clear();
    for (int i = 0; i < 100; ++i) text.InsertParagraphText(i, u"aaaa", &attr);
    text.FormatAll();
    // Integer division counts whole lines. Paragraphs are numbered from 0, so the one with index
    // perPage is the first that no longer fits on the first page.
    const int32_t perPage = text.Header().TextHeight() / 240;
    const TParagraph* p = text.ParagraphAt(static_cast<int>(perPage));
    EXPECT_NE(p->FirstLine()->LineFlags() & kLineStartsPage, 0);
    EXPECT_EQ(p->FirstLine()->PageNumber(), 1);
    // Page breaks add no height of their own: the text is as high as its lines.
    EXPECT_EQ(text.TextHeight(), 240 * text.GetParagraphCount());
}

TEST_F(LineBreakingTest, ReformattingMoreThanAHundredParagraphsReportsProgress) {
    std::vector<int32_t> gauge;
    text.Events().OnSetGaugeValue = [&](int32_t value) { gauge.push_back(value); };
    Clear();
    for (int i = 0; i < 100; ++i) text.InsertParagraphText(i, u"aaaa", &attr);
    gauge.clear();
    for (TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) p->MarkForFormat();
    text.ReformatAll(true);
    // The count must be exact, as the limit lies between 100 and 101 paragraphs: the first pass
    // reports nothing, and the second, with one more, does.
    ASSERT_EQ(text.GetParagraphCount(), 100);
    EXPECT_TRUE(gauge.empty());
    text.InsertParagraphText(100, u"aaaa", &attr);
    // Cleared after the insertion, so that the values come from ReformatAll alone.
    gauge.clear();
    for (TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) p->MarkForFormat();
    text.ReformatAll(true);
    EXPECT_FALSE(gauge.empty());
}

TEST_F(LineBreakingTest, TextInATableCellBreaksAtTheCellsWidth) {
    // Words of 400 and blanks of 50: two words fit the text area of 1000, one a cell of
    // half of it.
    TParagraph* par = Paragraph(u"aaaa aaaa aaaa aaaa");
    text.FormatAll();
    EXPECT_EQ(Lengths(*par), (std::vector<int32_t>{10, 9}));
    par->SetParFlags(par->ParFlags() | kParTableCell);
    TParObjectTable* cell = text.GetParTable(*par);
    cell->SetCellLeft(0);
    cell->SetCellWidth(128);
    text.FormatAll();
    // Half of 1000 is 500: "aaaa " takes 450, and a further word would need 850.
    EXPECT_EQ(Lengths(*par), (std::vector<int32_t>{5, 5, 5, 4}));
}

TEST_F(LineBreakingTest, AFieldIsAsWideAsItsText) {
    TParagraph* par = Paragraph(u"a\u0001b");
    auto field = std::make_shared<TRtObjectField>();
    field->SetFieldName("DATE");
    field->SetResult(u"1 May");
    field->SetHasResult(true);
    field->SetLocked(true);
    TTextObj* record = text.AddTextObject(field);
    TAttr& object = AttrAt(*par, 1);
    object.Style.Include(S::afsIsObject);
    object.Tag = record->Id;
    text.FormatAll();
    // "1 May": a digit 100, a blank 50, a capital 125, two letters 100 each.
    EXPECT_EQ(AttrAt(*par, 1).Width, 475);
    EXPECT_EQ(AttrAt(*par, 1).Height, 240);
}

// A field that shows the page count, or a page number in its widest form, is laid out again
// when the count grows from 9 to 10 pages, though its paragraph was not edited.
TEST_F(LineBreakingTest, PageFieldsTakeTheWidthOfTheNewPageCount) {
    for (const char* name : {"NUMPAGES", "PAGE"}) {
        SCOPED_TRACE(name);
        Clear();
        for (int i = 0; i < 10; ++i)
            text.InsertParagraphText(i, i == 0 ? u"a\u0001b" : u"aaaa", &attr);
        auto field = std::make_shared<TRtObjectField>();
        field->SetFieldName(name);
        field->SetOwnerText(&text);
        TTextObj* record = text.AddTextObject(field);
        TParagraph* first = text.ParagraphAt(0);
        TAttr& object = AttrAt(*first, 1);
        object.Style.Include(S::afsIsObject);
        object.Tag = record->Id;
        // Paragraphs 1 to 8 each start a page, which makes nine pages with the first; paragraph 9
        // shares the ninth until it gets a break too.
        for (int i = 1; i < 9; ++i)
            text.ParagraphAt(i)->SetParFlags(text.ParagraphAt(i)->ParFlags() | kParPageBreak);
        text.FormatAll();
        ASSERT_EQ(text.PageCount(), 9);
        EXPECT_EQ(AttrAt(*first, 1).Width, 100);  // one digit
        // The test does not set this flag itself: formatting puts it on the paragraph that holds a
        // field.
        EXPECT_TRUE(first->HasFlag(kParHasFieldObjects));
        EXPECT_FALSE(text.ParagraphAt(1)->HasFlag(kParHasFieldObjects));

        TParagraph* last = text.ParagraphAt(9);
        last->SetParFlags(last->ParFlags() | kParPageBreak);
        // The last paragraph is marked and the first is not, so the new width of the field has to
        // come from the change in the page count.
        last->MarkForFormat();
        text.ReformatAll(true);
        ASSERT_EQ(text.PageCount(), 10);
        EXPECT_EQ(AttrAt(*first, 1).Width, 200);  // two digits, not squeezed into one
        EXPECT_EQ(first->FirstLine()->Length(), 3);
    }
}

// Only the paragraphs in the window are measured again.
TEST_F(LineBreakingTest, ReformatVisibleMeasuresThePartInTheWindow) {
    Clear();
    for (int i = 0; i < 3; ++i) text.InsertParagraphText(i, u"aaaa", &attr);
    text.FormatAll();
    text.SetClientSize(400, 10);  // 150 units: the first paragraph's line only
    // Zero serves as a trace: a paragraph that is measured again gets its 100 back, while one that
    // is passed over keeps the 0. The second paragraph starts at 240, below the window's 150.
    for (int i : {0, 2}) AttrAt(*text.ParagraphAt(i), 0).Width = 0;
    text.ReformatVisible();
    EXPECT_EQ(AttrAt(*text.ParagraphAt(0), 0).Width, 100);
    EXPECT_EQ(AttrAt(*text.ParagraphAt(2), 0).Width, 0);
}

}  // namespace
}  // namespace lks::richtext
