#include "addresses/grid_print.h"

#include "tests/doubles/platform/fake_printer_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lks::addresses {
namespace {

using platform::FakePrinterDevice;
using platform::RecordingCanvas;

// A grid of a caption row and `rows` rows of two columns, 100 and 80 screen pixels wide.
PrintGrid Grid(int rows, int rowHeight = 20) {
    PrintGrid grid;
    grid.columnWidths = {100, 80};
    grid.font = {"Arial", 10};
    grid.cells.push_back({"Name", "City"});
    for (int i = 1; i <= rows; ++i)
        grid.cells.push_back({"N" + std::to_string(i), "C" + std::to_string(i)});
    grid.rowHeights.assign(grid.cells.size(), rowHeight);
    return grid;
}

// The first column's texts page by page: a new page starts at each caption.
std::vector<std::vector<std::string>> Pages(const RecordingCanvas& canvas) {
    std::vector<std::vector<std::string>> pages;
    for (const RecordingCanvas::Text& text : canvas.texts) {
        if (text.font.PointSize == 14) continue;
        if (text.text == "Name") pages.emplace_back();
        if (text.text.starts_with("N")) pages.back().push_back(text.text);
    }
    return pages;
}

TEST(GridPrintTest, EveryPageStartsWithTheCaptionsThenHoldsTheRowsPerPage) {
    FakePrinterDevice printer;
    PrintStringGrid(Grid(25), "", 10, printer, 96, 96);
    ASSERT_EQ(printer.pageJobs.size(), 1u);
    const RecordingCanvas& canvas = *printer.pageJobs[0].canvas;
    EXPECT_EQ(canvas.pages, 3);
    const std::vector<std::vector<std::string>> pages = Pages(canvas);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), 11u);
    EXPECT_EQ(pages[0][1], "N1");
    EXPECT_EQ(pages[0][10], "N10");
    EXPECT_EQ(pages[1].front(), "Name");
    EXPECT_EQ(pages[1][1], "N11");
    EXPECT_EQ(pages[1].size(), 11u);
    EXPECT_EQ(pages[2], (std::vector<std::string>{"Name", "N21", "N22", "N23", "N24", "N25"}));
    // Captions bold and underlined, the rows bold; no title.
    for (const RecordingCanvas::Text& text : canvas.texts) {
        EXPECT_TRUE(text.font.Bold);
        EXPECT_EQ(text.font.Underline, text.text == "Name" || text.text == "City");
        EXPECT_NE(text.font.PointSize, 14);
    }
}

TEST(GridPrintTest, APageTakesNoMoreRowsThanItsHeightHolds) {
    FakePrinterDevice printer;  // 11 inches at 600 dpi: 1056 screen pixels at 96 dpi
    PrintStringGrid(Grid(100), "", 1000, printer, 96, 96);
    const std::vector<std::vector<std::string>> pages = Pages(*printer.pageJobs[0].canvas);
    ASSERT_EQ(pages.size(), 3u);
    // Rows 21 pixels apart: rows 0 to 49 end by 1049.
    EXPECT_EQ(pages[0].size(), 50u);
    EXPECT_EQ(pages[1][1], "N50");
}

TEST(GridPrintTest, ScreenSizesTakeTheTrueRatioOfTheResolutions) {
    struct Case {
        int printerDpi;
        int expectedSecondColumn;
    };
    // Column 1 starts 101 screen pixels in; the first cell's top is 50 pixels down.
    for (const Case c : {Case{600, 631}, Case{300, 316}, Case{72, 76}}) {
        SCOPED_TRACE(c.printerDpi);
        FakePrinterDevice printer;
        printer.horizontalDpi = printer.verticalDpi = c.printerDpi;
        PrintStringGrid(Grid(1), "", 10, printer, 96, 96);
        const RecordingCanvas& canvas = *printer.pageJobs[0].canvas;
        ASSERT_EQ(canvas.texts.size(), 4u);
        EXPECT_EQ(canvas.texts[0].x, 0);
        EXPECT_EQ(canvas.texts[0].y, static_cast<int>(std::lround(50 * c.printerDpi / 96.0)));
        EXPECT_EQ(canvas.texts[1].x, c.expectedSecondColumn);
    }
}

TEST(GridPrintTest, TheTitleIsCentredInFourteenPointsAndTextsPrintAsTheyStand) {
    FakePrinterDevice printer;
    printer.marginX = 30;
    printer.marginY = 40;
    PrintGrid grid = Grid(1);
    grid.cells[1][0] = "Smith & Sons";
    PrintStringGrid(grid, "Members", 10, printer, 96, 96);
    const RecordingCanvas& canvas = *printer.pageJobs[0].canvas;
    ASSERT_FALSE(canvas.texts.empty());
    const RecordingCanvas::Text& title = canvas.texts[0];
    EXPECT_EQ(title.text, "Members");
    EXPECT_EQ(title.font.PointSize, 14);
    EXPECT_EQ(title.y, 40);
    // Centred between the left offset and the page width less four offsets.
    const int width = 5100 - 4 * 30;
    // NOLINTNEXTLINE(bugprone-integer-division): the printer centres in whole device units
    EXPECT_NEAR(title.x, 30 + (width - 30) / 2 - 200, 200);
    EXPECT_EQ(canvas.texts[3].text, "Smith & Sons");
    EXPECT_FALSE(canvas.texts[3].font.Underline);
    EXPECT_EQ(printer.pageJobs[0].title, "Members");
}

}  // namespace
}  // namespace lks::addresses
