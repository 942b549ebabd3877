/*
 * Prints a table of texts as one print job. The screen-to-printer ratios are worked out first,
 * then the title is drawn if there is one, and GridPages lays out the rows, adding up row and
 * column positions in screen pixels and converting them to printer pixels when a cell is drawn. An
 * exception while drawing aborts the job and is passed on; otherwise the job is ended.
 */
#include "addresses/grid_print.h"

#include "platform/canvas.h"
#include "platform/printer_device.h"

#include <algorithm>
#include <cmath>

namespace lks::addresses {

namespace {

constexpr int kTitlePoints = 14;
constexpr int kTopGap = 50;
constexpr int kCellRightGap = 3;

class GridPages {
  public:
    GridPages(const PrintGrid& grid, platform::PrinterDevice& printer, platform::Canvas& canvas,
              double scaleX, double scaleY)
        : grid_(grid), printer_(printer), canvas_(canvas), scaleX_(scaleX), scaleY_(scaleY) {
        int start = 0;
        int end = 0;
        // Neighbouring columns are one pixel apart: widths 100 and 50 give starts 0 and 101 and
        // ends 100 and 151.
        for (std::size_t c = 0; c < grid.columnWidths.size(); ++c) {
            if (c > 0) {
                start = starts_.back() + grid.columnWidths[c - 1] + 1;
                end += 1;
            }
            end += grid.columnWidths[c];
            starts_.push_back(start);
            ends_.push_back(end);
        }
    }

    // Lays the rows out from the top of the first page.
    void PrintRows(double usableHeight, int rowsPerPage) {
        int top = 0;
        int lines = 0;
        for (std::size_t row = 0; row < grid_.cells.size(); ++row) {
            const int height = HeightOf(row);
            // The count in lines includes the caption row, so with rowsPerPage 2 the page breaks
            // before row 3, when lines is 3. Row 0 can't cause a break, which would leave an empty
            // first page.
            if (row > 0 && (top + height > usableHeight || lines > rowsPerPage)) {
                printer_.NewPage();
                top = 0;
                lines = 0;
                // The captions are drawn and counted before the row that caused the break. That
                // row is then printed without a second test, so a row taller than a page can't
                // loop.
                PrintRow(0, top);
                top += HeightOf(0) + 1;
                ++lines;
            }
            PrintRow(row, top);
            top += height + 1;
            ++lines;
        }
    }

  private:
    int HeightOf(std::size_t row) const {
        // A row without a listed height counts as 0 high, and PrintRow then draws none of its
        // cells.
        return row < grid_.rowHeights.size() ? grid_.rowHeights[row] : 0;
    }

    void PrintRow(std::size_t row, int top) {
        platform::FontRequest font = grid_.font;
        font.Bold = true;
        font.Underline = row == 0;
        canvas_.SetFont(font, platform::colors::kBlack);
        const int bottom = top + HeightOf(row);
        const std::vector<std::string>& texts = grid_.cells[row];
        for (std::size_t c = 0; c < starts_.size() && c < texts.size(); ++c) {
            const platform::PixelRect cell{X(starts_[c]), Y(top + kTopGap),
                                           X(ends_[c] - kCellRightGap), Y(bottom + kTopGap)};
            if (cell.Width() <= 0 || cell.Height() <= 0 || texts[c].empty()) continue;
            // Clipping keeps a long text from running into the next column; each push needs its
            // pop before the next cell.
            canvas_.PushClip(cell);
            canvas_.TextOut(cell.left, cell.top, texts[c]);
            canvas_.PopClip();
        }
    }

    // Edges rather than widths are rounded, so rounding errors don't add up across columns: at a
    // ratio of 6.25, screen position 101 becomes 631.
    int X(int screen) const { return static_cast<int>(std::lround(screen * scaleX_)); }
    int Y(int screen) const { return static_cast<int>(std::lround(screen * scaleY_)); }

    const PrintGrid& grid_;
    platform::PrinterDevice& printer_;
    platform::Canvas& canvas_;
    double scaleX_;
    double scaleY_;
    std::vector<int> starts_;
    std::vector<int> ends_;
};

}  // namespace

void PrintStringGrid(const PrintGrid& grid, std::string_view title, int rowsPerPage,
                     platform::PrinterDevice& printer, int screenDpiX, int screenDpiY) {
    // The true ratio of the resolutions, so that 600 dpi on a 96 dpi screen is 6.25 and a
    // printer coarser than the screen still prints.
    const double scaleX = double(printer.HorizontalDpi()) / std::max(screenDpiX, 1);
    const double scaleY = double(printer.VerticalDpi()) / std::max(screenDpiY, 1);
    const platform::PixelRect paper = printer.PaperRect();
    const platform::PixelRect printable = printer.PrintableArea();
    const double usableHeight = paper.Height() / scaleY - printable.top;

    platform::Canvas& canvas = printer.BeginJob(title.empty() ? "Grid" : title);
    try {
        if (!title.empty()) {
            platform::FontRequest font = grid.font;
            font.PointSize = kTitlePoints;
            canvas.SetFont(font, platform::colors::kBlack);
            const std::string text(title);
            const int left = printable.left;
            const int right = paper.Width() - 4 * printable.left;
            const int width = canvas.TextWidth(text);
            canvas.TextOut(left + (right - left - width) / 2, printable.top, text);
        }
        GridPages pages(grid, printer, canvas, scaleX, scaleY);
        pages.PrintRows(usableHeight, std::max(rowsPerPage, 1));
    } catch (...) {
        printer.Abort();
        throw;
    }
    printer.EndJob();
}

}  // namespace lks::addresses
