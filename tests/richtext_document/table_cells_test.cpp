/*
 * Builds small tables inside a rich text document and checks how cells are found, marked, split,
 * merged, deleted, bordered and walked through with the cursor. Grid lays out the table, a test
 * changes it through the text object, and Layout, Widths and Marked turn the paragraph chain back
 * into plain values to compare. Cells are consecutive paragraphs: left and right flags delimit a
 * row, and a cell record holds position and width on a scale of 255. Split, merge, delete and
 * border calls work on marked cells when there are some, otherwise on the cursor or selection, so
 * tests set one of these first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/document/rtf_text_io.h"
#include "richtext/document/units.h"
#include "tests/richtext_document/text_support.h"

namespace lks::richtext {
namespace {

using testing::AddParagraph;

// "before", a grid of rows x columns equal cells named "r,c", "after".
struct Grid {
    // The text width of 5100 is 20 times 255, so one unit of cell width comes out as exactly 20
    // layout units and the expected positions need no rounding: 85 units are 1700.
    Grid(int rows, int columns) {
        text.Options().ScreenResMode = TRtScreenResMode::rm1440;
        text.Header().SetLayoutLeftMargin(1000);
        text.Header().SetTextWidth(5100);
        before = AddParagraph(text, u"before");
        tableId = text.AddTable("T", 100, 0, 0);
        cells.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const std::string name = std::to_string(r) + "," + std::to_string(c);
                TParagraph* p = AddParagraph(text, std::u16string(name.begin(), name.end()));
                // Sets the flags outright instead of adding to them, because a new paragraph takes
                // over flags of the one before it and would otherwise inherit that cell's left or
                // right flag.
                p->SetParFlags(kParTableCell);
                if (c > 0) p->SetParFlags(p->ParFlags() | kParCellHasLeft);
                if (c + 1 < columns) p->SetParFlags(p->ParFlags() | kParCellHasRight);
                TParObjectTable* data = text.GetParTable(*p);
                data->SetCellLeft(static_cast<uint8_t>(255 * c / columns));
                // The width is the difference of two edges that are each rounded down, so
                // neighbours meet without a gap and the last cell ends on 255. Two columns give 0
                // to 127 and 127 to 255, that is widths 127 and 128.
                data->SetCellWidth(
                    static_cast<uint8_t>(255 * (c + 1) / columns - data->CellLeft()));
                data->SetTableId(tableId);
                cells[r].push_back(p);
            }
        }
        after = AddParagraph(text, u"after");
        // Inserted behind the last cell, this paragraph would still count as part of the table;
        // clearing its flags and dropping its cell record makes it ordinary text again.
        after->SetParFlags(0);
        after->ParObjects().reset();
    }
    // Names of the marked paragraphs in document order. It reads just the first line and narrows
    // each character to a byte, which suits the short ASCII names used here.
    std::vector<std::string> Marked() const {
        std::vector<std::string> names;
        for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
            if (!p->HasFlag(kParMarked)) continue;
            const auto t = p->FirstLine()->Text();
            names.emplace_back(t.begin(), t.end());
        }
        return names;
    }

    // Owns the paragraphs; the pointers below merely refer into it. Once a test merges or deletes
    // cells, the pointers to the removed ones must not be used again.
    TRtRTFTextIo text;
    TParagraph* before;
    TParagraph* after;
    int32_t tableId = 0;
    // Indexed as cells[row][column], both from 0, by the layout at construction; later splits and
    // inserted rows do not show up here.
    std::vector<std::vector<TParagraph*>> cells;
};

TEST(TableCells, Navigation) {
    Grid g(3, 3);
    const auto& c = g.cells;
    // Going up or down leads to the first cell of the neighbouring row, not to the one in the same
    // column: from "1,2" the result is "0,0".
    EXPECT_EQ(g.text.GetCellAbove(c[1][2]), c[0][0]);
    EXPECT_EQ(g.text.GetCellAbove(c[0][1]), nullptr);
    EXPECT_EQ(g.text.GetCellBelow(c[1][1]), c[2][0]);
    EXPECT_EQ(g.text.GetCellBelow(c[2][0]), nullptr);
    EXPECT_EQ(g.text.GetCellInRow(c[1][2], 1), c[1][1]);
    // Indexes within a row start at 0, so 3 is one past the last of three cells and gives null.
    EXPECT_EQ(g.text.GetCellInRow(c[1][0], 3), nullptr);
    for (const TParagraph* cell : {c[1][0], c[1][1], c[1][2]}) {
        EXPECT_EQ(g.text.GetRowCellCount(cell), 3);
        EXPECT_EQ(g.text.GetTableRowIndex(cell), 1);
        EXPECT_EQ(g.text.GetTableRowCount(cell), 3);
    }
    EXPECT_EQ(g.text.GetCellColumn(c[2][2]), 2);
    EXPECT_EQ(g.text.GetCellColumn(c[2][0]), 0);
    // The row number counts from the top of the table, wherever the given cell stands: from "2,1",
    // row 1 is the row of "1,0".
    EXPECT_EQ(g.text.GetTableRow(c[2][1], 1), c[1][0]);
    EXPECT_EQ(g.text.GetTableRow(c[0][0], 3), nullptr);
    // A paragraph outside the table.
    EXPECT_EQ(g.text.GetCellAbove(g.after), nullptr);
    // Outside a table the pointer queries answer null, the index queries -1 and the counts 0, so a
    // caller can tell "no row" from row 0.
    EXPECT_EQ(g.text.GetCellInRow(g.after, 0), nullptr);
    EXPECT_EQ(g.text.GetCellColumn(g.after), -1);
    EXPECT_EQ(g.text.GetRowCellCount(g.after), 0);
    EXPECT_EQ(g.text.GetTableRowCount(g.after), 0);
    EXPECT_EQ(g.text.GetTableRowIndex(g.after), -1);
    EXPECT_EQ(g.text.GetTableRow(g.after, 0), nullptr);
}

TEST(TableCells, MarkCellRange) {
    Grid g(3, 3);
    const auto& c = g.cells;
    // The two corners span 0 to 170 of 255 over rows 0 to 2, which takes in two cells per row and
    // leaves out column 2.
    EXPECT_TRUE(g.text.MarkCellRange(c[0][0], c[2][1]));
    EXPECT_EQ(g.Marked(), (std::vector<std::string>{"0,0", "0,1", "1,0", "1,1", "2,0", "2,1"}));
    EXPECT_EQ(g.text.MarkCount(), 6);
    // Given the other way round: the same block.
    EXPECT_TRUE(g.text.MarkCellRange(c[2][2], c[1][1]));
    // The four names also show that a new range replaces the earlier marks instead of adding to
    // them.
    EXPECT_EQ(g.Marked(), (std::vector<std::string>{"1,1", "1,2", "2,1", "2,2"}));
    // A cell only partly inside the range stays unmarked.
    g.text.GetParTable(*c[1][1])->SetCellLeft(60);
    // The block is chosen by position, not by column number. It spans 0 to 85, while "1,1" now
    // runs from 60 to 145 and sticks out on the right, so row 1 contributes just "1,0".
    EXPECT_TRUE(g.text.MarkCellRange(c[0][0], c[2][0]));
    EXPECT_EQ(g.Marked(), (std::vector<std::string>{"0,0", "1,0", "2,0"}));

    // A range that cannot be marked also takes away the marks that were there before, and the
    // count has to follow.
    EXPECT_FALSE(g.text.MarkCellRange(c[0][0], g.after));
    EXPECT_EQ(g.text.MarkCount(), 0);
    EXPECT_TRUE(g.Marked().empty());
}

TEST(TableCells, MarkCellRangeNeedsOneRunOfCells) {
    Grid g(2, 2);
    TParagraph* gap = g.cells[1][0];
    gap->SetParFlags(0);  // breaks the run of cells
    // Both corners are still cells of the same table; the range fails because of the ordinary
    // paragraph between them.
    EXPECT_FALSE(g.text.MarkCellRange(g.cells[0][0], g.cells[1][1]));
    EXPECT_EQ(g.text.MarkCount(), 0);
}

TEST(TableCells, CellRangeAndLineExtent) {
    Grid g(1, 3);
    int32_t left = 0, width = 0;
    // Outside a table the range is the whole text area, here the left margin of 1000 and the width
    // of 5100 set by Grid.
    g.text.GetCellRange(*g.before, left, width);
    EXPECT_EQ(left, 1000);
    EXPECT_EQ(width, 5100);
    g.text.GetCellRange(*g.cells[0][1], left, width);  // 85..170 of 255
    EXPECT_EQ(left, 1000 + 1700);
    EXPECT_EQ(width, 1700);

    TableItem indented{200, 0, 100};
    // The offset of 200 shifts the table to the right and is taken off its width: 5100 - 200 =
    // 4900.
    g.text.SetTable(g.tableId, "T", indented.Gap, indented.LeftOffset, indented.RightOffset);
    g.text.GetCellRange(*g.cells[0][1], left, width);  // usable width 4900
    EXPECT_EQ(left, 1000 + 200 + MulDiv(4900, 85, 255));
    // The width is again the distance between two converted edges, not a converted width. The
    // edges lie at about 1633.3 and 3266.7, so converting 85 units directly could differ by one
    // from what the neighbouring cell starts at.
    EXPECT_EQ(width, MulDiv(4900, 170, 255) - MulDiv(4900, 85, 255));

    TParagraph& cell = *g.cells[0][0];
    g.text.GetCellRange(cell, left, width);
    // With true the line reaches the cell's outer edge; with false it keeps the inner margin,
    // which is 25 in this table.
    EXPECT_EQ(g.text.GetLineStartX(cell, true), left);
    EXPECT_EQ(g.text.GetLineStartX(cell, false), left);  // no borders: no margin
    // The right side keeps its margin even without borders, unlike the left side, which gets one
    // only when a left border is present, as the last check shows.
    EXPECT_EQ(g.text.GetLineEndX(cell, false), left + width - 25);
    EXPECT_EQ(g.text.GetLineEndX(cell, true), left + width);
    cell.Border().Flags = kBorderPresent | kBorderLeft;
    EXPECT_EQ(g.text.GetLineStartX(cell, false), left + 25);
}

// The texts of every paragraph and, for cells, "|" between cells of a row.
std::string Layout(const TRtRTFTextIo& text) {
    std::string out;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        std::u16string t;
        // A merged cell can hold more than one line, so the text is gathered over the whole line
        // chain.
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            t += l->Text();
        out += std::string(t.begin(), t.end());
        // The separator depends on the paragraph's own right flag, so empty cells stay visible:
        // "0,0|" followed by a line break is a row whose second cell is empty, and "||" is a row
        // of three empty cells.
        out += p->HasFlag(kParCellHasRight) ? "|" : "\n";
    }
    return out;
}

// Widths from the given cell to the end of its row. It ends after a cell without the right flag,
// or at a paragraph that is no cell, so starting in mid-row yields just the remaining cells.
std::vector<int> Widths(const TRtRTFTextIo&, const TParagraph* first) {
    std::vector<int> widths;
    for (const TParagraph* p = first; p != nullptr && p->IsTableCell(); p = p->Next().get()) {
        widths.push_back(TRtRTFTextIo::CellDataOf(*p)->CellWidth());
        if (!p->HasFlag(kParCellHasRight)) break;
    }
    return widths;
}

TEST(TableCells, SplittingTheCurrentCell) {
    Grid g(1, 1);
    TParagraph* cell = g.cells[0][0];
    TRtRTFTextIo::CellDataOf(*cell)->SetCellWidth(255);
    cell->SetParFlags(kParTableCell);  // a one-cell row
    g.text.SetCursor({cell, cell->FirstLine().get(), 1});
    g.text.SplitTableCells();
    // The old cell keeps the rounded-down half and the new one takes the rest, so nothing of the
    // row is lost: 127 + 128 = 255.
    EXPECT_EQ(Widths(g.text, cell), (std::vector<int>{127, 128}));
    EXPECT_EQ(Layout(g.text), "before\n0,0|\nafter\n");
    TParagraph* added = cell->Next().get();
    EXPECT_TRUE(added->HasFlag(kParCellHasLeft | kParTableCell));
    EXPECT_FALSE(added->HasFlag(kParCellHasRight));
    // The new cell has to start where the shortened one now ends, or the row would overlap or show
    // a gap.
    EXPECT_EQ(TRtRTFTextIo::CellDataOf(*added)->CellLeft(), 127);
    EXPECT_EQ(TRtRTFTextIo::CellDataOf(*added)->TableId(), g.tableId);
    EXPECT_EQ(g.text.Cursor().Par, added);

    // An ordinary paragraph becomes a table of two cells.
    g.text.SetCursor({g.after, g.after->FirstLine().get(), 0});
    // With no table around the cursor, the paragraph is treated as a full-width cell and split in
    // two. It gets a table of its own, hence the different id below, and both halves receive the
    // same border flags.
    g.text.SplitTableCells();
    EXPECT_TRUE(g.after->IsTableCell());
    EXPECT_EQ(g.after->Border().Flags, kBorderPresent | kBorderBetween);
    EXPECT_EQ(Widths(g.text, g.after), (std::vector<int>{127, 128}));
    EXPECT_EQ(g.after->Next()->Border().Flags, g.after->Border().Flags);
    EXPECT_NE(TRtRTFTextIo::CellDataOf(*g.after)->TableId(), g.tableId);
}

TEST(TableCells, SplittingMarkedCells) {
    Grid g(2, 2);
    ASSERT_TRUE(g.text.MarkCellRange(g.cells[0][1], g.cells[1][1]));
    // Marks take precedence over the cursor: each of the two marked cells is split within its own
    // row, and the marks are gone afterwards.
    g.text.SplitTableCells();
    EXPECT_EQ(g.text.MarkCount(), 0);
    EXPECT_EQ(Layout(g.text), "before\n0,0|0,1|\n1,0|1,1|\nafter\n");
    EXPECT_EQ(g.text.GetRowCellCount(g.cells[1][0]), 3);
    EXPECT_EQ(g.Marked(), std::vector<std::string>{});
}

TEST(TableCells, MergingCells) {
    Grid g(1, 3);
    g.cells[0][1]->Border().Flags = kBorderPresent | kBorderRight;
    g.text.SetCursor({g.cells[0][1], g.cells[0][1]->FirstLine().get(), 0});
    g.text.MergeTableCells();  // with its right neighbour
    // The neighbour's text is appended without a separator, so "0,1" and "0,2" read "0,10,2", and
    // the widths add up to 170.
    EXPECT_EQ(Layout(g.text), "before\n0,0|0,10,2\nafter\n");
    EXPECT_EQ(Widths(g.text, g.cells[0][0]), (std::vector<int>{85, 170}));
    // The merged cell ends where the absorbed one did, so its right border is taken from there.
    EXPECT_EQ(g.cells[0][1]->Border().Flags & kBorderRight, 0);  // the neighbour had none

    // The last cell of a row merges with its left neighbour; the cursor stays on the text.
    g.text.SetCursor({g.cells[0][1], g.cells[0][1]->FirstLine().get(), 2});
    g.text.MergeTableCells();
    EXPECT_EQ(Layout(g.text), "before\n0,00,10,2\nafter\n");
    // The left cell survives and takes in the text, so the cursor has to move to it; the old
    // pointer g.cells[0][1] is no longer usable from here on.
    EXPECT_EQ(g.text.Cursor().Par, g.cells[0][0]);
    // The cell record outlives the table flag: the width can still be read although the paragraph
    // no longer counts as a cell.
    EXPECT_EQ(TRtRTFTextIo::CellDataOf(*g.cells[0][0])->CellWidth(), 255);
    EXPECT_FALSE(g.cells[0][0]->IsTableCell());  // a row of one cell: pagination clears it

    // A single cell only loses its borders.
    Grid single(1, 1);
    TParagraph* cell = single.cells[0][0];
    cell->Border().Flags = kBorderPresent | kBorderTop;
    single.text.SetCursor({cell, cell->FirstLine().get(), 0});
    single.text.MergeTableCells();
    // Just kBorderPresent is taken away and the bit for the top side stays set, so a side bit by
    // itself does not mean that a border is present.
    EXPECT_EQ(cell->Border().Flags, kBorderTop);
}

TEST(TableCells, MergingMarkedRuns) {
    Grid g(2, 3);
    ASSERT_TRUE(g.text.MarkCellRange(g.cells[0][0], g.cells[1][1]));
    // Marked cells are joined row by row, never across a row end: "0,0" with "0,1" and "1,0" with
    // "1,1".
    g.text.MergeTableCells();
    EXPECT_EQ(Layout(g.text), "before\n0,00,1|0,2\n1,01,1|1,2\nafter\n");
    // Unlike splitting, merging leaves the surviving cells marked, one in each row.
    EXPECT_EQ(g.text.MarkCount(), 2);
    EXPECT_EQ(Widths(g.text, g.cells[1][0]), (std::vector<int>{170, 85}));
}

TEST(TableCells, DeletingCells) {
    Grid g(2, 3);
    ASSERT_TRUE(g.text.MarkCellRange(g.cells[0][0], g.cells[1][0]));
    g.text.DeleteTableCells();
    EXPECT_EQ(Layout(g.text), "before\n0,1|0,2\n1,1|1,2\nafter\n");
    // The right neighbour takes over the room of the deleted first cell, 85 + 85 = 170, so the row
    // still fills 255. The row is reached from the start of the text because the pointer to "0,0"
    // is stale.
    EXPECT_EQ(Widths(g.text, g.text.FirstPar()->Next().get()), (std::vector<int>{170, 85}));
    EXPECT_EQ(g.text.MarkCount(), 0);

    TParagraph* last = g.text.GetCellInRow(g.text.FirstPar()->Next().get(), 1);
    g.text.SetCursor({last, last->FirstLine().get(), 0});
    // With no marks left, the cell under the cursor goes, here "0,2".
    g.text.DeleteTableCells();
    EXPECT_EQ(Layout(g.text), "before\n0,1\n1,1|1,2\nafter\n");
}

TEST(TableCells, ClearingAndDeletingMarked) {
    Grid g(2, 2);
    // The result tells whether anything was marked; without marks the text stays as it is.
    EXPECT_FALSE(g.text.DeleteMarked());
    EXPECT_EQ(Layout(g.text), "before\n0,0|0,1\n1,0|1,1\nafter\n");

    TParagraph* cell = g.cells[1][1];
    cell->FirstLine()->Attrs()[0].Style.Include(TOneWrtStyle::afsProtected);
    cell->FirstLine()->Attrs()[0].Style.Include(TOneWrtStyle::afsBold);
    cell->EndAttr().Style.Include(TOneWrtStyle::afsHyperLink);
    ASSERT_TRUE(g.text.MarkCellRange(g.cells[0][1], cell));
    // Clearing empties the marked cells but keeps them in place, so both rows still have two
    // cells. Protected text is cleared as well, and the protection and hyperlink styles must not
    // stay behind on the empty line.
    g.text.ClearMarkedParagraphs();
    EXPECT_EQ(Layout(g.text), "before\n0,0|\n1,0|\nafter\n");
    EXPECT_EQ(g.text.MarkCount(), 0);
    EXPECT_FALSE(cell->EndAttr().Style.Contains(TOneWrtStyle::afsHyperLink));
    EXPECT_FALSE(cell->FirstLine()->Attrs()[0].Style.Contains(TOneWrtStyle::afsProtected));
    EXPECT_TRUE(cell->HasFlag(kParNeedsFormat));

    ASSERT_TRUE(g.text.MarkCellRange(g.cells[0][0], g.cells[0][0]));
    EXPECT_TRUE(g.text.DeleteMarked());  // the engine itself deletes no selection
    EXPECT_EQ(g.text.MarkCount(), 0);
    EXPECT_EQ(g.Marked(), std::vector<std::string>{});
}

TEST(TableCells, BordersOfMarkedCells) {
    // A 3 x 3 grid, the lower right 2 x 2 block marked; the settings left 1, top 1,
    // inner 2, bottom 1, right 1 frame the block and clear the lines inside it.
    Grid g(3, 3);
    // Every cell starts with a right border so that the test can see which ones are removed.
    for (auto& row : g.cells)
        for (TParagraph* c : row) c->Border().Flags = kBorderPresent | kBorderRight;
    ASSERT_TRUE(g.text.MarkCellRange(g.cells[1][1], g.cells[2][2]));
    g.text.SetCellBorders(1, 1, 2, 1, 1);
    // The sums in the table below are of type int, and braces accept them as uint16_t only because
    // these are compile-time constants that fit.
    constexpr uint16_t P = kBorderPresent, T = kBorderTop, B = kBorderBottom, L = kBorderLeft,
                       R = kBorderRight;
    const std::vector<std::vector<uint16_t>> expected = {
        {P | R, P | R, P | R},
        {P, P | T | L, P | T | R},  // the unmarked left neighbours lose their right side
        {P, P | B | L, P | B | R},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(g.cells[r][c]->Border().Flags, expected[r][c]) << r << "," << c;
}

TEST(TableCells, BordersHandOverToAnUnmarkedRightNeighbour) {
    Grid g(1, 3);
    ASSERT_TRUE(g.text.MarkCellRange(g.cells[0][0], g.cells[0][0]));
    g.cells[0][0]->Border().Flags = kBorderPresent | kBorderRight;
    // The line between two cells is stored once, as the left side of the right-hand cell. A right
    // border requested for "0,0" therefore lands on the unmarked "0,1", and the bit on "0,0" is
    // cleared so that the line is not held twice.
    g.text.SetCellBorders(0, 0, 0, 0, 1);
    EXPECT_EQ(g.cells[0][0]->Border().Flags & kBorderRight, 0);
    EXPECT_NE(g.cells[0][1]->Border().Flags & kBorderLeft, 0);
}

TEST(TableCells, BordersOfParagraphsWithoutMarks) {
    Grid g(1, 2);
    TParagraph* a = g.before;
    TParagraph* b = g.after;
    a->Border().Flags = kBorderPresent | kBorderBetween;
    g.text.SetCursor({a, a->FirstLine().get(), 0});
    g.text.SetCellBorders(1, 1, 0, 0, 2);
    // 1 switches a side on and 2 switches it off. The paragraph also gets kBorderCell as the end
    // of its bordered block, while kBorderBetween disappears.
    EXPECT_EQ(a->Border().Flags, kBorderPresent | kBorderTop | kBorderLeft | kBorderCell);
    g.text.SetCellBorders(2, 2, 0, 0, 0);
    EXPECT_EQ(a->Border().Flags, kBorderCell);  // no side left: all off but the end mark

    TextSelection s;
    s.A = {b, b->FirstLine().get(), 0};
    s.B = {a, a->FirstLine().get(), 0};
    // The selection runs backwards: A is the later paragraph, and AFirst tells the text to start
    // at B.
    s.AFirst = false;
    g.text.SetSelectionEnds(s);
    g.text.SetCellBorders(0, 0, 0, 1, 0);
    EXPECT_EQ(a->Border().Flags, kBorderPresent | kBorderBottom);
    EXPECT_EQ(b->Border().Flags, kBorderPresent | kBorderBottom | kBorderCell);
    // Cells lying between the two ends are included. The end mark sits on the last paragraph
    // alone, so it has left the first one, which carried it before.
    EXPECT_EQ(g.cells[0][0]->Border().Flags, kBorderPresent | kBorderBottom);
}

TEST(TableCells, MovingToAdjacentRows) {
    Grid g(2, 3);
    TRtRTFTextIo& t = g.text;
    t.SetCursor({g.cells[1][2], g.cells[1][2]->FirstLine().get(), 3});
    // The argument true moves up and false moves down.
    EXPECT_TRUE(t.MoveToAdjacentRow(true));
    // Unlike GetCellAbove, this keeps the column: from "1,2" the cursor goes to "0,2" at the same
    // character position.
    EXPECT_EQ(t.Cursor().Par, g.cells[0][2]);
    EXPECT_EQ(t.Cursor().Pos, 3);
    EXPECT_TRUE(t.MoveToAdjacentRow(true));  // out of the table
    EXPECT_EQ(t.Cursor().Par, g.before);
    EXPECT_FALSE(t.MoveToAdjacentRow(false));  // never down into a table from outside
    EXPECT_FALSE(t.MoveToAdjacentRow(true));   // nothing above
    t.SetCursor({g.after, g.after->FirstLine().get(), 5});
    EXPECT_TRUE(t.MoveToAdjacentRow(true));  // into the row above, at its first cell
    EXPECT_EQ(t.Cursor().Par, g.cells[1][0]);
    EXPECT_EQ(t.Cursor().Pos, 3);  // cut to the line's length

    // A row whose cells do not cover the column: no move.
    TRtRTFTextIo::CellDataOf(*g.cells[0][1])->SetCellLeft(90);
    TRtRTFTextIo::CellDataOf(*g.cells[0][2])->SetCellLeft(200);
    // Cell "0,1" now runs from 90 to 175 and no longer covers "1,1", which spans 85 to 170, so the
    // cursor stays put.
    t.SetCursor({g.cells[1][1], g.cells[1][1]->FirstLine().get(), 0});
    EXPECT_FALSE(t.MoveToAdjacentRow(true));
    EXPECT_EQ(t.Cursor().Par, g.cells[1][1]);
    // Leaving through the bottom of the table needs no matching cell.
    EXPECT_TRUE(t.MoveToAdjacentRow(false));
    EXPECT_EQ(t.Cursor().Par, g.after);
}

TEST(TableCells, InsertingARowCopy) {
    Grid g(2, 3);
    TRtRTFTextIo::CellDataOf(*g.cells[0][0])->SetCellName("first");
    g.cells[0][1]->Border().Flags = kBorderPresent | kBorderLeft;
    g.cells[0][1]->SetIndentLeft(120);
    g.cells[0][1]->SetAlignment(TParAlign::paralRight);
    g.text.SetCursor({g.cells[0][1], g.cells[0][1]->FirstLine().get(), 0});
    // Any cell of the row will do; the copy covers the whole row and goes below it, with empty
    // cells.
    g.text.InsertRowCopy(g.cells[0][1]);
    EXPECT_EQ(Layout(g.text), "before\n0,0|0,1|0,2\n||\n1,0|1,1|1,2\nafter\n");
    TParagraph* copy = g.cells[0][2]->Next().get();
    EXPECT_EQ(g.text.Cursor().Par, copy);
    EXPECT_EQ(Widths(g.text, copy), Widths(g.text, g.cells[0][0]));
    // Name, table id, widths and paragraph formatting are copied, so the same cell name then
    // occurs twice in the table.
    EXPECT_EQ(TRtRTFTextIo::CellDataOf(*copy)->CellName(), "first");
    EXPECT_EQ(TRtRTFTextIo::CellDataOf(*copy)->TableId(), g.tableId);
    EXPECT_EQ(copy->Next()->Border().Flags, kBorderPresent | kBorderLeft);
    EXPECT_EQ(copy->Next()->IndentLeft(), 120);
    EXPECT_EQ(copy->Next()->Alignment(), TParAlign::paralRight);
    EXPECT_EQ(g.text.GetTableRowCount(g.cells[0][0]), 3);
    // The former second row has moved down from index 1 to 2, because the copy counts as part of
    // the same table.
    EXPECT_EQ(g.text.GetTableRowIndex(g.cells[1][0]), 2);

    g.text.InsertRowCopy(g.before);  // not a cell: nothing
    EXPECT_EQ(g.text.GetTableRowCount(g.cells[0][0]), 3);
}

}  // namespace
}  // namespace lks::richtext
