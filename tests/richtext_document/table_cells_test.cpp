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
    Grid(int rows, int columns) {
        text.Options().ScreenResMode = TRtScreenResMode::rm1440;
        text.Header().LayoutLeftMargin = 1000;
        text.Header().TextWidth = 5100;
        before = AddParagraph(text, u"before");
        tableId = text.AddTable("T", 100, 0, 0);
        cells.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const std::string name = std::to_string(r) + "," + std::to_string(c);
                TParagraph* p = AddParagraph(text, std::u16string(name.begin(), name.end()));
                p->ParFlags = kParTableCell;
                if (c > 0) p->ParFlags |= kParCellHasLeft;
                if (c + 1 < columns) p->ParFlags |= kParCellHasRight;
                TParObjectTable* data = text.GetParTable(*p);
                data->CellLeft = static_cast<uint8_t>(255 * c / columns);
                data->CellWidth = static_cast<uint8_t>(255 * (c + 1) / columns - data->CellLeft);
                data->TableId = tableId;
                cells[r].push_back(p);
            }
        }
        after = AddParagraph(text, u"after");
        after->ParFlags = 0;
        after->ParObjects.reset();
    }
    std::vector<std::string> Marked() const {
        std::vector<std::string> names;
        for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next.get()) {
            if (!p->HasFlag(kParMarked)) continue;
            const auto t = p->FirstLine->Text();
            names.emplace_back(t.begin(), t.end());
        }
        return names;
    }

    TRtRTFTextIo text;
    TParagraph* before;
    TParagraph* after;
    int32_t tableId = 0;
    std::vector<std::vector<TParagraph*>> cells;
};

TEST(TableCells, Navigation) {
    Grid g(3, 3);
    const auto& c = g.cells;
    EXPECT_EQ(g.text.GetCellAbove(c[1][2]), c[0][0]);
    EXPECT_EQ(g.text.GetCellAbove(c[0][1]), nullptr);
    EXPECT_EQ(g.text.GetCellBelow(c[1][1]), c[2][0]);
    EXPECT_EQ(g.text.GetCellBelow(c[2][0]), nullptr);
    EXPECT_EQ(g.text.GetCellInRow(c[1][2], 1), c[1][1]);
    EXPECT_EQ(g.text.GetCellInRow(c[1][0], 3), nullptr);
    for (const TParagraph* cell : {c[1][0], c[1][1], c[1][2]}) {
        EXPECT_EQ(g.text.GetRowCellCount(cell), 3);
        EXPECT_EQ(g.text.GetTableRowIndex(cell), 1);
        EXPECT_EQ(g.text.GetTableRowCount(cell), 3);
    }
    EXPECT_EQ(g.text.GetCellColumn(c[2][2]), 2);
    EXPECT_EQ(g.text.GetCellColumn(c[2][0]), 0);
    EXPECT_EQ(g.text.GetTableRow(c[2][1], 1), c[1][0]);
    EXPECT_EQ(g.text.GetTableRow(c[0][0], 3), nullptr);
    // A paragraph outside the table.
    EXPECT_EQ(g.text.GetCellAbove(g.after), nullptr);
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
    EXPECT_TRUE(g.text.MarkCellRange(c[0][0], c[2][1]));
    EXPECT_EQ(g.Marked(), (std::vector<std::string>{"0,0", "0,1", "1,0", "1,1", "2,0", "2,1"}));
    EXPECT_EQ(g.text.MarkCount(), 6);
    // Given the other way round: the same block.
    EXPECT_TRUE(g.text.MarkCellRange(c[2][2], c[1][1]));
    EXPECT_EQ(g.Marked(), (std::vector<std::string>{"1,1", "1,2", "2,1", "2,2"}));
    // A cell only partly inside the range stays unmarked.
    g.text.GetParTable(*c[1][1])->CellLeft = 60;
    EXPECT_TRUE(g.text.MarkCellRange(c[0][0], c[2][0]));
    EXPECT_EQ(g.Marked(), (std::vector<std::string>{"0,0", "1,0", "2,0"}));

    EXPECT_FALSE(g.text.MarkCellRange(c[0][0], g.after));
    EXPECT_EQ(g.text.MarkCount(), 0);
    EXPECT_TRUE(g.Marked().empty());
}

TEST(TableCells, MarkCellRangeNeedsOneRunOfCells) {
    Grid g(2, 2);
    TParagraph* gap = g.cells[1][0];
    gap->ParFlags = 0;  // breaks the run of cells
    EXPECT_FALSE(g.text.MarkCellRange(g.cells[0][0], g.cells[1][1]));
    EXPECT_EQ(g.text.MarkCount(), 0);
}

TEST(TableCells, CellRangeAndLineExtent) {
    Grid g(1, 3);
    int32_t left = 0, width = 0;
    g.text.GetCellRange(*g.before, left, width);
    EXPECT_EQ(left, 1000);
    EXPECT_EQ(width, 5100);
    g.text.GetCellRange(*g.cells[0][1], left, width);  // 85..170 of 255
    EXPECT_EQ(left, 1000 + 1700);
    EXPECT_EQ(width, 1700);

    TableItem indented{200, 0, 100};
    g.text.SetTable(g.tableId, "T", indented.Gap, indented.LeftOffset, indented.RightOffset);
    g.text.GetCellRange(*g.cells[0][1], left, width);  // usable width 4900
    EXPECT_EQ(left, 1000 + 200 + MulDiv(4900, 85, 255));
    EXPECT_EQ(width, MulDiv(4900, 170, 255) - MulDiv(4900, 85, 255));

    TParagraph& cell = *g.cells[0][0];
    g.text.GetCellRange(cell, left, width);
    EXPECT_EQ(g.text.GetLineStartX(cell, true), left);
    EXPECT_EQ(g.text.GetLineStartX(cell, false), left);  // no borders: no margin
    EXPECT_EQ(g.text.GetLineEndX(cell, false), left + width - 25);
    EXPECT_EQ(g.text.GetLineEndX(cell, true), left + width);
    cell.Border.Flags = kBorderPresent | kBorderLeft;
    EXPECT_EQ(g.text.GetLineStartX(cell, false), left + 25);
}

}  // namespace
}  // namespace lks::richtext
