#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/editor/text_paint.h"
#include "tests/doubles/platform/fixed_font_metrics.h"

namespace lks::richtext {
namespace {

// Records what the engine asks of its window.
class RecordingWindow final : public EditorWindow {
  public:
    bool PostUpdateMessage() override {
        ++posted;
        return accepts;
    }
    void ScrollContent(int dx, int dy, const platform::PixelRect&) override {
        scrolls.emplace_back(dx, dy);
    }
    void InvalidateAll() override { ++invalidated; }
    void ValidateEditorArea() override {}

    bool accepts = true;
    int posted = 0;
    int invalidated = 0;
    std::vector<std::pair<int, int>> scrolls;
};

// Twips mode at 96 pixels per inch (15 twips a pixel), 10-point text: letters 100 wide,
// blanks 50, lines 240 high. The text area is 1000 twips wide, so "aaaa " words wrap after
// two (900 twips) per line. The window is 400 by 160 pixels (6000 by 2400 twips).
class CaretScrollTest : public ::testing::Test {
  protected:
    CaretScrollTest() {
        text.SetFontMetrics(&metrics);
        text.SetResolutionMode(TRtScreenResMode::rm1440);
        text.SetXOffset(0);
        text.SetEditorWindow(&window);
        text.SetClientSize(400, 160);
        attr.Size = 10;
        text.Clear();
        TTextHeader& h = text.Header();
        h.SetLeftMargin(1000);
        h.SetRightMargin(h.PageWidth() - 2000);
        text.UpdatePageMetrics(false);
    }

    TParagraph* Paragraph(int n, std::u16string_view chars) {
        TParagraph* p = n == 0 ? (text.SetParagraphText(0, chars, &attr), text.FirstPar())
                               : text.InsertParagraphText(n, chars, &attr);
        text.FormatAll();
        return p;
    }

    // Many paragraphs of one line each.
    void Lines(int count) {
        text.SetParagraphText(0, u"a", &attr);
        for (int i = 1; i < count; ++i) text.InsertParagraphText(i, u"a", &attr);
        text.FormatAll();
    }

    platform::FixedFontMetrics metrics;
    RecordingWindow window;
    TRtRTFTextPaint text;
    TAttr attr;
};

TEST_F(CaretScrollTest, CharacterIndexAtAnX) {
    // Two lines: "aaaa aaaa " (10) and "aa" (2). Character k of line 1 starts at 1 + its
    // widths (the twips mode keeps the first x at least 1).
    TParagraph* par = Paragraph(0, u"aaaa aaaa aa");
    const TLine& first = *par->FirstLine();
    const TLine& second = *first.Next();
    ASSERT_EQ(first.Length(), 10);
    ASSERT_EQ(second.Length(), 2);
    struct Case {
        const TLine* line;
        int32_t x;
        int32_t index;
    } cases[] = {
        {&first, 0, 0},
        {&first, 1, 0},
        {&first, 100, 0},
        {&first, 101, 1},
        {&first, 430, 4},
        {&first, 451, 5},
        {&first, 850, 8},
        {&first, 5000, 9},  // beyond a wrapped line's end: before its last
                            // character
        {&second, 150, 1},
        {&second, 5000, 2},  // the paragraph's last line: at its end
    };
    for (const Case& c : cases) EXPECT_EQ(text.GetCharIndexAt(*par, *c.line, c.x), c.index) << c.x;
    EXPECT_EQ(text.GetCharX(*par, first, 0), 1);
    EXPECT_EQ(text.GetCharX(*par, first, 5), 451);
    // The caret index goes to the nearer side: 3 pixels (45 twips) before an edge counts.
    EXPECT_EQ(text.GetCaretIndexAt(*par, first, 56), 1);
    EXPECT_EQ(text.GetCaretIndexAt(*par, first, 50), 0);
}

TEST_F(CaretScrollTest, SurrogatePairsAreNeverSplit) {
    TParagraph* par = Paragraph(0, u"a\U0001F600b");
    const TLine& line = *par->FirstLine();
    ASSERT_EQ(line.Length(), 4);
    const int32_t pairLeft = text.GetCharX(*par, line, 1);
    const int32_t secondHalf = text.GetCharX(*par, line, 2);
    const int32_t inSecondHalf = secondHalf + (line.Attrs()[2].Width > 0 ? 1 : 0);
    EXPECT_EQ(text.GetCharIndexAt(*par, line, pairLeft), 1);
    EXPECT_EQ(text.GetCharIndexAt(*par, line, inSecondHalf), 3);
    // Through a click: after the pair, or before it while extending a selection backwards.
    const int32_t y = 10;
    text.CaretFromPoint(inSecondHalf, y, false, false);
    EXPECT_EQ(text.Cursor().Pos, 3);
    text.SetExtendingBackwards(true);
    text.CaretFromPoint(inSecondHalf, y, false, false);
    EXPECT_EQ(text.Cursor().Pos, 1);
}

TEST_F(CaretScrollTest, FindLineAtTakesTheCellUnderX) {
    std::vector<TParProps> cells(2);
    cells[0].Text = u"left";
    cells[1].Text = u"right";
    cells[0].CellWidth = cells[1].CellWidth = 127;
    TParagraph* p = text.FirstPar();
    text.AppendTableRow(p, cells);
    text.FormatAll();
    TParagraph* first = nullptr;
    for (TParagraph* q = text.FirstPar(); q != nullptr; q = q->Next().get())
        if (q->IsTableCell()) {
            first = q;
            break;
        }
    ASSERT_NE(first, nullptr);
    TParagraph* second = first->Next().get();
    ASSERT_TRUE(second->IsTableCell());
    // Cells lie side by side: a point in the right half finds the second cell.
    second->FirstLine()->SetY(first->FirstLine()->Y());
    const int32_t y = first->FirstLine()->Y() + 10;
    struct Case {
        int32_t x;
        TParagraph* par;
    } cases[] = {{10, first}, {400, first}, {600, second}, {990, second}, {5000, second}};
    for (const Case& c : cases) {
        TParagraph* par = nullptr;
        TLine* line = nullptr;
        text.FindLineAt(par, line, c.x, y);
        EXPECT_EQ(par, c.par) << c.x;
    }
}

TEST_F(CaretScrollTest, NothingMatchingGivesTheLastLine) {
    Lines(3);
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    text.FindLineAt(par, line, 5, 1000000);
    EXPECT_EQ(par, text.ParagraphAt(2));
    text.FindLineAt(par, line, 5, 250);
    EXPECT_EQ(par, text.ParagraphAt(1));
}

TEST_F(CaretScrollTest, SelectionStartingAtAWrappedLineEnd) {
    TParagraph* par = Paragraph(0, u"aaaa aaaa aa");
    TLine* first = par->FirstLine().get();
    TLine* second = first->Next().get();
    // Position 10 is the end of the first line: the selection starts on the second.
    ASSERT_TRUE(text.SelectRange(10, 2));
    const TextSelection& sel = text.Selection();
    EXPECT_EQ(sel.A.Line, second);
    EXPECT_EQ(sel.A.Pos, 0);
    EXPECT_EQ(sel.B.Line, second);
    EXPECT_EQ(sel.B.Pos, 2);
    EXPECT_EQ(first->LineFlags() & kLineInSelection, 0);
    EXPECT_NE(second->LineFlags() & kLineInSelection, 0);
    int32_t start = 0, length = 0;
    ASSERT_TRUE(text.GetSelectionRange(start, length));
    EXPECT_EQ(start, 10);
    EXPECT_EQ(length, 2);
    // A selection ending at a line end keeps its end there; the line is not selected with
    // its end.
    ASSERT_TRUE(text.SelectRange(2, 8));
    EXPECT_EQ(text.Selection().B.Line, first);
    EXPECT_EQ(text.Selection().B.Pos, 10);
    EXPECT_EQ(first->LineFlags() & kLineSelectedWithEnd, 0);
    EXPECT_FALSE(text.SelectRange(3, 0));
    EXPECT_FALSE(text.GetSelectionRange(start, length));
}

TEST_F(CaretScrollTest, SelStartAndLengthSelectOnceBothAreGiven) {
    Paragraph(0, u"ab");
    Paragraph(1, u"cd");
    text.SetSelStart(1);
    int32_t start = 0, length = 0;
    EXPECT_FALSE(text.GetSelectionRange(start, length));
    text.SetSelLength(3);  // "b", the paragraph end and "c"
    ASSERT_TRUE(text.GetSelectionRange(start, length));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(text.Selection().B.Par, text.ParagraphAt(1));
    EXPECT_EQ(text.Selection().B.Pos, 1);
}

TEST_F(CaretScrollTest, UpdateRequestsAreCoalesced) {
    text.PostUpdateRequest(kUpdateFormatted);
    text.PostUpdateRequest(kUpdateSelection);
    text.PostUpdate();
    EXPECT_EQ(window.posted, 1);
    EXPECT_EQ(text.TakePendingUpdates(), (1u << 1) | (1u << 4));
    text.PostUpdateRequest(kUpdateHorzScroll);
    EXPECT_EQ(window.posted, 2);
    // A window that cannot take the message yet: the next request posts again.
    text.TakePendingUpdates();
    window.accepts = false;
    text.PostUpdateRequest(kUpdateFormatted);
    window.accepts = true;
    text.PostUpdateRequest(kUpdateSelection);
    EXPECT_EQ(window.posted, 4);
    text.PostUpdateRequest(kUpdateSelection);
    EXPECT_EQ(window.posted, 4);
    text.SetOutputModeFlags(text.OutputMode() | kOutPrinting);
    text.TakePendingUpdates();
    text.PostUpdateRequest(kUpdateSelection);
    EXPECT_EQ(text.TakePendingUpdates(), 0u);
}

// 100 lines of 240 twips (16 pixels): 24000 twips of text in a window of 2400.
TEST_F(CaretScrollTest, VerticalScrollCommands) {
    Lines(100);
    ASSERT_EQ(text.TextHeight(), 24000);
    struct Step {
        int kind;
        int32_t position;
        int32_t expected;  // twips at the window top afterwards
        bool movesPixels;
    } steps[] = {
        {sbLineDown, 0, 240, true},
        {sbLineDown, 0, 480, true},
        {sbLineUp, 0, 240, true},
        {sbPageDown, 0, 2640, false},
        {sbPageUp, 0, 240, false},
        {sbLineUp, 0, 0, true},
        {sbLineUp, 0, 0, false},
        {sbThumbTrack, 1200, 1200, true},
        {sbThumbPosition, 6000, 6000, false},
        {sbTop, 0, 0, false},
        // The end: the last line's top less two thirds of the window.
        {sbBottom, 0, 23760 - 1600, false},
        {sbEndScroll, 0, 23760 - 1600, false},
    };
    for (const Step& s : steps) {
        window.scrolls.clear();
        window.invalidated = 0;
        text.VertScrollCommand(s.kind, s.position);
        EXPECT_EQ(text.VertScrollPos(), s.expected) << s.kind;
        if (s.movesPixels) {
            ASSERT_EQ(window.scrolls.size(), 1u) << s.kind;
            EXPECT_EQ(window.invalidated, 0);
        }
    }
    // At the end of the text a line down does nothing.
    text.VertScrollCommand(sbThumbPosition, 24000 - 2400);
    const int32_t end = text.VertScrollPos();
    text.VertScrollCommand(sbLineDown, 0);
    EXPECT_EQ(text.VertScrollPos(), end);
    text.VertScrollCommand(sbPageDown, 0);
    EXPECT_EQ(text.VertScrollPos(), end);
}

TEST_F(CaretScrollTest, ScrollingMovesPixelsOrRepaintsAll) {
    Lines(100);
    window.invalidated = 0;
    text.ScrollDown(10);
    ASSERT_EQ(window.scrolls.size(), 1u);
    EXPECT_EQ(window.scrolls[0], std::make_pair(0, -10));
    EXPECT_EQ(window.invalidated, 0);
    text.ScrollUp(10);
    EXPECT_EQ(window.scrolls.back(), std::make_pair(0, 10));
    text.ScrollDown(400);  // more than the window: a jump
    EXPECT_EQ(window.invalidated, 1);
    EXPECT_EQ(window.scrolls.size(), 2u);
    text.SetOutputModeFlags(text.OutputMode() | kOutNoScrolling);
    const int32_t before = text.VertScrollPos();
    text.ScrollDown(10);
    EXPECT_EQ(text.VertScrollPos(), before);
}

TEST_F(CaretScrollTest, HorizontalScrollCommands) {
    // A window narrower than the text: 40 pixels (600 twips) for 1000 twips.
    text.SetClientSize(40, 160);
    Lines(3);
    // The text's right end (1000 twips, 67 pixels) meets the window's right edge.
    const int32_t lowest = (40 - 67) * 15;
    struct Step {
        int kind;
        int32_t position;
        int32_t expected;
    } steps[] = {
        {sbLineDown, 0, -240},   {sbLineDown, 0, lowest},   {sbLineUp, 0, lowest + 240},
        {sbTop, 0, 0},           {sbBottom, 0, lowest},     {sbPageUp, 0, 0},
        {sbPageDown, 0, lowest}, {sbThumbTrack, 150, -150}, {sbThumbPosition, 0, 0},
    };
    for (const Step& s : steps) {
        text.HorzScrollCommand(s.kind, s.position);
        EXPECT_EQ(text.HorzScrollPos(), s.expected) << s.kind;
    }
}

TEST_F(CaretScrollTest, ShowCaretScrollsTheCursorLineIntoView) {
    Lines(100);
    TParagraph* par = text.ParagraphAt(50);
    text.SetCursor({par, par->FirstLine().get(), 0});
    text.ShowCaret();
    // The line (12000..12240) is far below: a jump puts it in view.
    EXPECT_LE(text.VertScrollPos(), 12000);
    EXPECT_GE(text.VertScrollPos() + 2400, 12240);
    EXPECT_TRUE(text.Caret().Shown);
    const int32_t scroll = text.VertScrollPos();
    // A line just below the window scrolls by pixels.
    par = text.ParagraphAt(scroll / 240 + 10);
    window.scrolls.clear();
    text.SetCursor({par, par->FirstLine().get(), 0});
    text.ShowCaret();
    EXPECT_EQ(window.scrolls.size(), 1u);
    EXPECT_GE(text.VertScrollPos() + 2400, par->FirstLine()->Y() + 240);
}

TEST_F(CaretScrollTest, CaretTakesTheCharacterWidthWhenOverwriting) {
    TParagraph* par = Paragraph(0, u"aWa");
    text.SetCursor({par, par->FirstLine().get(), 1});
    text.UpdateCaretMetrics();
    EXPECT_EQ(text.Caret().Width, 15);  // one pixel in twips
    text.Options().Inserting = false;
    text.UpdateCaretMetrics();
    EXPECT_EQ(text.Caret().Width, par->FirstLine()->Attrs()[1].Width);
    EXPECT_EQ(text.Caret().X, text.GetCharX(*par, *par->FirstLine(), 1));
    // One above and one below the character's ascent.
    EXPECT_EQ(text.Caret().Height, par->FirstLine()->Attrs()[1].Ascent + 2);
}

TEST_F(CaretScrollTest, ClickMovesTheCursor) {
    Paragraph(0, u"aaaa aaaa aa");
    Paragraph(1, u"bb");
    ASSERT_TRUE(text.CaretFromPoint(250, 480 + 10, false, false));
    EXPECT_EQ(text.Cursor().Par, text.ParagraphAt(1));
    EXPECT_EQ(text.Cursor().Pos, 2);
    text.SetOutputModeFlags(text.OutputMode() | kOutNoHitTest);
    EXPECT_TRUE(text.CaretFromPoint(0, 0, false, false));
    EXPECT_EQ(text.Cursor().Par, text.ParagraphAt(1));
    text.SetOutputModeFlags(kOutPrinting);
    EXPECT_FALSE(text.CaretFromPoint(0, 0, false, false));
}

}  // namespace
}  // namespace lks::richtext
