#include <gtest/gtest.h>

#include <vector>

#include "richtext/document/rtf_text_io.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddLine;
using testing::AddParagraph;

constexpr uint16_t kLine = 1440;  // every test line is an inch high
constexpr int32_t kBody = 12960;  // 15840 less two margins of 1440: nine lines

// A text in twips mode on letter paper with inch margins; lines keep the heights the tests
// give them (as the layout would have measured them).
struct Fixture {
    Fixture() {
        text.Options().ScreenResMode = TRtScreenResMode::rm1440;
        TTextHeader& h = text.Header();
        h.SetResolutionX(1440);
        h.SetResolutionY(1440);
        h.SetPageWidth(12240);
        h.SetPageHeight(15840);
        h.SetTopMargin(1440);
        h.SetBottomMargin(1440);
        h.SetMarginHeader(720);
        h.SetMarginFooter(720);
        h.SetPrintHeaderFooterInPageMargins(false);
    }
    // A paragraph of n lines of height kLine.
    TParagraph* Par(int n = 1, uint32_t flags = 0) {
        TParagraph* par = AddParagraph(text, u"x");
        for (int i = 1; i < n; ++i) AddLine(text, *par, u"x");
        for (TLine* l = par->FirstLine().get(); l != nullptr; l = l->Next().get()) SetHeight(*l);
        par->SetParFlags(flags);  // nothing taken over from the paragraph before
        par->SetSpaceBefore(0);
        par->SetSpaceAfter(0);
        return par;
    }
    static void SetHeight(TLine& line, uint16_t height = kLine) {
        line.SetHeight(height);
        for (int32_t i = 0; i <= line.Length(); ++i) {
            line.Attrs()[i].Height = height;
            line.Attrs()[i].Ascent = static_cast<uint16_t>(height * 3 / 4);
        }
    }
    // A row of cells with the given line counts, equal widths.
    std::vector<TParagraph*> Row(std::vector<int> lines) {
        std::vector<TParagraph*> cells;
        const auto n = static_cast<int>(lines.size());
        for (int i = 0; i < n; ++i) {
            TParagraph* cell = Par(lines[static_cast<std::size_t>(i)], kParTableCell);
            if (i > 0) cell->SetParFlags(cell->ParFlags() | kParCellHasLeft);
            if (i + 1 < n) cell->SetParFlags(cell->ParFlags() | kParCellHasRight);
            TParObjectTable* data = text.GetParTable(*cell);
            data->SetCellWidth(static_cast<uint8_t>(255 / n));
            data->SetCellLeft(static_cast<uint8_t>(255 / n * i));
            cells.push_back(cell);
        }
        return cells;
    }
    // A header (or footer) text for range with one line of height.
    void HeaderFooter(uint8_t range, bool isHeader, uint16_t height) {
        TRtSpecialTextProperty* hf = text.GetHeaderFooter(range, isHeader);
        auto par = text.NewStandaloneParagraph(8);
        testing::SetLineText(text, *par->FirstLine(), u"h");
        SetHeight(*par->FirstLine(), height);
        hf->SetText(std::move(par));
    }
    // Index of every line that starts a page, counting lines from the text's start.
    std::vector<int> PageStarts() const {
        std::vector<int> starts;
        int i = 0;
        for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get())
            for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get(), ++i)
                if ((l->LineFlags() & kLineStartsPage) != 0) starts.push_back(i);
        return starts;
    }
    TRtRTFTextIo text;
};

TEST(Pagination, TextFittingExactlyDoesNotBreak) {
    Fixture f;
    for (int i = 0; i < 9; ++i) f.Par();
    EXPECT_EQ(f.text.Paginate(), kBody);
    EXPECT_EQ(f.text.PageCount(), 1);
    EXPECT_TRUE(f.PageStarts().empty());

    TParagraph* tenth = f.Par();
    EXPECT_EQ(f.text.Paginate(), kBody + kLine);
    EXPECT_EQ(f.text.PageCount(), 2);
    EXPECT_EQ(f.PageStarts(), std::vector<int>{9});
    EXPECT_EQ(tenth->FirstLine()->Y(), kBody);
    EXPECT_EQ(tenth->FirstLine()->PageNumber(), 1);
    EXPECT_EQ(f.text.FirstPar()->FirstLine()->PageNumber(), 0);
    EXPECT_EQ(tenth->ParIndex(), 9);
}

TEST(Pagination, PageBreakBeforeTheFirstParagraphIsCleared) {
    Fixture f;
    TParagraph* first = f.Par(1, kParPageBreak);
    TParagraph* second = f.Par(1, kParPageBreak);
    f.text.Paginate();
    EXPECT_FALSE(first->HasFlag(kParPageBreak));
    EXPECT_EQ(f.text.PageCount(), 2);
    EXPECT_EQ(first->FirstLine()->PageNumber(), 0);
    EXPECT_EQ(second->FirstLine()->PageNumber(), 1);
    EXPECT_EQ(second->FirstLine()->Y(), kLine);  // the running y goes on without a gap
}

TEST(Pagination, KeepTogetherMovesTheWholeParagraph) {
    Fixture f;
    for (int i = 0; i < 7; ++i) f.Par();
    TParagraph* kept = f.Par(3, kParKeepTogether);
    f.text.Paginate();
    EXPECT_EQ(f.PageStarts(), std::vector<int>{7});  // its first line starts page 2
    EXPECT_EQ(LastLineOf(*kept)->PageNumber(), 1);

    kept->SetParFlags(kept->ParFlags() & ~kParKeepTogether);
    f.text.Paginate();
    EXPECT_EQ(f.PageStarts(), std::vector<int>{9});  // its third line
}

TEST(Pagination, KeepTogetherParagraphStartingAPageBreaksInside) {
    Fixture f;
    f.Par();
    f.Par(12, kParKeepTogether | kParPageBreak);
    f.text.Paginate();
    EXPECT_EQ(f.PageStarts(), std::vector<int>{10});  // nine lines on page 2, then page 3
    EXPECT_EQ(f.text.PageCount(), 3);
}

// Widow and orphan control: no first line of a paragraph alone at a page's foot, no last line
// alone at a page's head; a paragraph too short to split so stays whole or as it falls.
TEST(Pagination, WidowControlLeavesNoSingleLineAtAPageFootOrHead) {
    const struct {
        const char* name;
        int before;  // one-line paragraphs before the controlled one; nine fill a page
        int lines;
        std::vector<int> starts;  // without control the page starts at line 9
    } cases[] = {
        {"its first line alone at the foot goes over", 8, 4, {8}},
        {"its last line alone at the head takes one more", 6, 4, {8}},
        {"two lines on either side stay", 7, 4, {9}},
        {"two lines alone move together", 8, 2, {8}},
        {"three lines move whole", 7, 3, {7}},
        {"a paragraph starting the page breaks where it must", 0, 12, {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (int i = 0; i < c.before; ++i) f.Par();
        TParagraph* controlled = f.Par(c.lines, kParWidowControl);
        f.Par();
        f.text.Paginate();
        EXPECT_EQ(f.PageStarts(), c.starts);
        controlled->SetParFlags(controlled->ParFlags() & ~kParWidowControl);
        f.text.Paginate();
        EXPECT_EQ(f.PageStarts(), std::vector<int>{9});
    }
}

TEST(Pagination, TallLineAtAPageTopMakesNoEmptyPage) {
    Fixture f;
    TParagraph* par = f.Par();
    Fixture::SetHeight(*par->FirstLine(), 20000);
    f.Par();
    f.text.Paginate();
    EXPECT_EQ(f.text.PageCount(), 2);
    EXPECT_EQ(f.PageStarts(), std::vector<int>{1});
}

TEST(Pagination, HeaderAndFooterSpaceDependsOnThePrintSetting) {
    struct Case {
        TRtPrintHeaderFooter mode;
        bool insideMargins;
        int firstPageLines;
        int secondPageLines;
    };
    // A header of 720 and a footer of 720 each take 720 + 720 twips; inside the margins
    // they take only what exceeds the 1440 margins: nothing.
    for (const Case& c : {
             Case{TRtPrintHeaderFooter::rtrOnAllPages, false, 7, 7},
             Case{TRtPrintHeaderFooter::rtrNotOnFirstPage, false, 9, 7},
             Case{TRtPrintHeaderFooter::rtrOnlyOnFirstPage, false, 7, 9},
             Case{TRtPrintHeaderFooter::rtrNever, false, 9, 9},
             Case{TRtPrintHeaderFooter::rtrOnAllPages, true, 9, 9},
         }) {
        Fixture f;
        f.text.Header().SetPrintHeaderFooterInPageMargins(c.insideMargins);
        f.text.Pagination().PrintHeaderFooter = c.mode;
        f.HeaderFooter(hfAllPages, true, 720);
        f.HeaderFooter(hfAllPages, false, 720);
        for (int i = 0; i < 30; ++i) f.Par();
        f.text.Paginate();
        const std::vector<int> starts = f.PageStarts();
        ASSERT_GE(starts.size(), 2u);
        EXPECT_EQ(starts[0], c.firstPageLines) << static_cast<int>(c.mode);
        EXPECT_EQ(starts[1] - starts[0], c.secondPageLines) << static_cast<int>(c.mode);
    }
}

TEST(Pagination, FirstOddAndEvenSetsFallBackToAllPages) {
    Fixture f;
    f.HeaderFooter(hfAllPages, true, 720);    // 1440: seven lines... with no footer eight
    f.HeaderFooter(hfFirstPage, true, 2160);  // 2880: seven lines
    f.HeaderFooter(hfEvenPages, true, 3600);  // 4320: six lines
    for (int i = 0; i < 40; ++i) f.Par();
    f.text.Paginate();
    const std::vector<int> starts = f.PageStarts();
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[0], 7);              // page 1: first-page header
    EXPECT_EQ(starts[1] - starts[0], 6);  // page 2: even-page header
    EXPECT_EQ(starts[2] - starts[1], 8);  // page 3: all-pages header
}

TEST(Pagination, LastPageTextsReserveTheMiddleSetAndMoveNoBreak) {
    Fixture plain;
    plain.HeaderFooter(hfAllPages, false, 720);
    for (int i = 0; i < 30; ++i) plain.Par();
    plain.text.Paginate();

    Fixture last;
    last.HeaderFooter(hfAllPages, false, 720);
    last.HeaderFooter(hfLastPage, false, 8000);  // would squeeze any page it counted on
    for (int i = 0; i < 30; ++i) last.Par();
    last.text.Paginate();
    EXPECT_EQ(last.PageStarts(), plain.PageStarts());

    Fixture middle;
    middle.HeaderFooter(hfAllPages, false, 720);
    middle.HeaderFooter(hfLastPage, false, 8000);
    middle.HeaderFooter(hfMiddlePages, false, 2160);  // 2880: seven lines after page 1
    for (int i = 0; i < 30; ++i) middle.Par();
    middle.text.Paginate();
    const std::vector<int> starts = middle.PageStarts();
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(starts[0], 8);
    EXPECT_EQ(starts[1] - starts[0], 7);
}

TEST(Pagination, MeasurePageEventSetsEachPagesSize) {
    Fixture f;
    std::vector<int> asked;
    f.text.SetOnMeasurePage([&](int page, int32_t& height, int32_t& top, int32_t& bottom) {
        asked.push_back(page);
        EXPECT_EQ(height, 15840);
        EXPECT_EQ(top, 1440);
        EXPECT_EQ(bottom, 1440);
        if (page == 1) height -= 2 * kLine;  // the second page is two lines shorter
    });
    for (int i = 0; i < 20; ++i) f.Par();
    f.text.Paginate();
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(f.PageStarts(), (std::vector<int>{9, 16}));
}

TEST(Pagination, OneCellRowBecomesAnOrdinaryParagraph) {
    Fixture f;
    f.Par();
    TParagraph* cell = f.Row({1})[0];
    cell->SetSpaceAfter(300);
    f.text.Paginate();
    EXPECT_FALSE(cell->IsTableCell());
    EXPECT_EQ(cell->SpaceAfter(), 0);

    // A cell whose right neighbour is no cell loses its flags as well.
    Fixture g;
    TParagraph* orphan = g.Par(1, kParTableCell | kParCellHasRight);
    g.Par();
    g.text.Paginate();
    EXPECT_FALSE(orphan->HasFlag(kParTableCell | kParCellHasRight | kParCellHasLeft));
}

TEST(Pagination, RowCellsEndTogetherAndTheRowMovesWhole) {
    Fixture f;
    for (int i = 0; i < 7; ++i) f.Par();
    const std::vector<TParagraph*> row = f.Row({1, 3});
    TParagraph* after = f.Par();
    f.text.Paginate();

    // Side by side from the row's top; the short cell gets the evening space.
    const int32_t top = 7 * kLine;
    EXPECT_EQ(row[0]->FirstLine()->Y(), top);
    EXPECT_EQ(row[1]->FirstLine()->Y(), top);
    EXPECT_EQ(row[0]->SpaceAfter(), 2 * kLine);
    EXPECT_EQ(row[1]->SpaceAfter(), 0);
    EXPECT_EQ(row[0]->FirstLine()->Height(), 3 * kLine);
    EXPECT_EQ(after->FirstLine()->Y(), top + 3 * kLine);

    // 7 + 3 lines overflow: the row starts page 2 at its first cell.
    EXPECT_NE(row[0]->FirstLine()->LineFlags() & kLineStartsPage, 0);
    EXPECT_EQ(row[1]->FirstLine()->PageNumber(), 1);
    EXPECT_EQ(after->FirstLine()->PageNumber(), 1);

    // Measured again, the old evening space goes.
    row[1]->FirstLine()->Next().reset();
    row[1]->FirstLine()->SetNext(nullptr);
    f.text.Paginate();
    EXPECT_EQ(row[0]->SpaceAfter(), 0);
    EXPECT_EQ(row[0]->FirstLine()->Height(), kLine);
}

TEST(Pagination, DisplayFlagsAddPageSpacing) {
    Fixture f;
    TTextHeader& h = f.text.Header();
    h.SetPageGap(200);
    f.HeaderFooter(hfAllPages, true, 720);  // 1440 of header space
    f.text.Pagination().LayoutFlags = kLayoutPageTopSpace | kLayoutFillPages;
    for (int i = 0; i < 10; ++i) f.Par();
    const int32_t height = f.text.Paginate();
    // Page 1 holds eight lines (11520 of body), page 2 two.
    const TLine* first = f.text.FirstPar()->FirstLine().get();
    EXPECT_EQ(first->SpaceAbove(), 100 + 1440 + 1440);
    const TLine* eighth = f.text.ParagraphAt(7)->FirstLine().get();
    EXPECT_EQ(eighth->SpaceBelow(), 1440 + 0 + 0 + 100);
    const TLine* ninth = f.text.ParagraphAt(8)->FirstLine().get();
    EXPECT_EQ(ninth->SpaceAbove(), first->SpaceAbove());
    // A line's y is where its text starts, below its own gap.
    EXPECT_EQ(first->Y(), first->SpaceAbove());
    EXPECT_EQ(ninth->Y(),
              8 * kLine + first->SpaceAbove() + eighth->SpaceBelow() + ninth->SpaceAbove());
    const TLine* last = f.text.ParagraphAt(9)->FirstLine().get();
    EXPECT_EQ(last->SpaceBelow(), 1440 + (11520 - 2 * kLine) + 100);
    EXPECT_EQ(height, last->Y() + last->Height() + last->SpaceBelow());
    EXPECT_EQ(f.text.PageCount(), 2);

    // A page gap alone between pages.
    f.text.Pagination().LayoutFlags = kLayoutPageGap;
    f.text.Paginate();
    EXPECT_EQ(f.text.FirstPar()->FirstLine()->SpaceAbove(), 0);
    EXPECT_EQ(f.text.ParagraphAt(7)->FirstLine()->SpaceBelow(), 200);
    EXPECT_EQ(f.text.ParagraphAt(8)->FirstLine()->Y(), 8 * kLine + 200);
}

TEST(Pagination, NormalDisplayAddsNoSpace) {
    Fixture f;
    for (int i = 0; i < 25; ++i) f.Par();
    f.Par(1, kParPageBreak);
    EXPECT_EQ(f.text.Paginate(), 26 * kLine);
    EXPECT_EQ(f.text.PageCount(), 4);  // two overflow starts and one break: 3 + 1
    for (const TParagraph* p = f.text.FirstPar(); p != nullptr; p = p->Next().get()) {
        EXPECT_EQ(p->FirstLine()->SpaceAbove(), 0);
        EXPECT_EQ(p->FirstLine()->SpaceBelow(), 0);
    }
}

TEST(Pagination, ForcedBreaksOnlyInTheDisplay) {
    Fixture f;
    f.text.Pagination().LayoutFlags = kLayoutForcedBreaksOnly | kLayoutPageGap;
    for (int i = 0; i < 12; ++i) f.Par();
    TParagraph* forced = f.Par(1, kParPageBreak);
    f.text.Paginate();
    EXPECT_EQ(f.text.PageCount(), 2);
    EXPECT_EQ(f.text.ParagraphAt(9)->FirstLine()->PageNumber(), 0);  // overflow passed over
    EXPECT_EQ(forced->FirstLine()->PageNumber(), 1);
}

TEST(Pagination, SuspendedAndWithoutPageNumbering) {
    Fixture f;
    for (int i = 0; i < 12; ++i) f.Par();
    f.text.Pagination().Suspended = true;
    EXPECT_EQ(f.text.Paginate(), 0);
    f.text.Pagination().Suspended = false;
    f.text.Pagination().NoPageNumbering = true;
    EXPECT_EQ(f.text.Paginate(), 12 * kLine);
    EXPECT_EQ(f.text.ParagraphAt(10)->FirstLine()->PageNumber(), 0);  // not numbered
    EXPECT_EQ(f.PageStarts(), std::vector<int>{9});
}

TEST(Pagination, FrozenPageMarksStay) {
    Fixture f;
    for (int i = 0; i < 4; ++i) f.Par();
    f.text.ParagraphAt(2)->FirstLine()->SetLineFlags(
        f.text.ParagraphAt(2)->FirstLine()->LineFlags() | kLineStartsPage);
    f.text.Pagination().PageMarksFrozen = true;
    f.text.Paginate();
    EXPECT_EQ(f.PageStarts(), std::vector<int>{2});
    EXPECT_EQ(f.text.PageCount(), 2);
    f.text.Pagination().PageMarksFrozen = false;
    f.text.Paginate();
    EXPECT_TRUE(f.PageStarts().empty());
}

TEST(Pagination, PartialPaginationResumesOnItsPage) {
    Fixture f;
    for (int i = 0; i < 20; ++i) f.Par();
    f.text.Paginate();
    TParagraph* edited = f.text.ParagraphAt(12);
    f.Par();  // keeps the chain's tail
    Fixture::SetHeight(*edited->FirstLine(), 3 * kLine);
    const int32_t bottom = f.text.Paginate(edited);
    EXPECT_EQ(bottom, 23 * kLine);
    EXPECT_EQ(edited->FirstLine()->Y(), 12 * kLine);
    // Page 2 started at line 9; line 12 now ends at 15 lines, lines 13.. follow.
    EXPECT_EQ(f.PageStarts(), (std::vector<int>{9, 16}));
}

TEST(Pagination, PageLookups) {
    Fixture f;
    for (int i = 0; i < 6; ++i) f.Par(2);  // 12 lines: page 2 starts at line 9
    f.text.Paginate();
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int32_t chars = 0;
    EXPECT_EQ(f.text.FindPageStart(1, par, line, chars), 9);
    EXPECT_EQ(par, f.text.ParagraphAt(4));
    EXPECT_EQ(line, par->FirstLine()->Next().get());
    EXPECT_EQ(chars, 4 * 3 + 1);  // four paragraphs of "xx" and their ends, one "x"
    EXPECT_EQ(f.text.FindPageStart(0, par, line, chars), 0);
    EXPECT_EQ(par, f.text.FirstPar());

    TParagraph* last = f.text.ParagraphAt(5);
    f.text.SetCursor({last, last->FirstLine()->Next().get(), 0});
    EXPECT_EQ(f.text.GetCursorPage(), 1);
    EXPECT_EQ(f.text.GetCursorLineInPage(), 2);
    f.text.SetCursor({f.text.FirstPar(), f.text.FirstPar()->FirstLine()->Next().get(), 0});
    EXPECT_EQ(f.text.GetCursorPage(), 0);
    EXPECT_EQ(f.text.GetCursorLineInPage(), 1);
}

TEST(Pagination, InLineObjectsArePlacedAtTheirLine) {
    Fixture f;
    f.Par();
    TParagraph* par = f.Par();
    par->SetSpaceBefore(100);
    TTextObj* record = f.text.AddTextObject(nullptr);
    testing::PlaceObject(*par->FirstLine(), 0, *record);
    par->FirstLine()->SetLineFlags(par->FirstLine()->LineFlags() | kLineHoldsObject);
    f.text.Paginate();
    EXPECT_EQ(record->LayoutY, kLine + 100);
    EXPECT_TRUE(record->ObjShown);
}

}  // namespace
}  // namespace lks::richtext
