#pragma once

// Printing a grid of texts as a simple table, page by page at the printer's resolution, the
// top row (the column captions) repeated at the top of every page.

#include "platform/font_metrics.h"

#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {
class PrinterDevice;
}  // namespace lks::platform

namespace lks::addresses {

// A grid as the screen shows it: sizes in screen pixels, texts in UTF-8 by row and column.
// Row 0 holds the column captions.
struct PrintGrid {
    std::vector<int> columnWidths;
    std::vector<int> rowHeights;
    std::vector<std::vector<std::string>> cells;
    platform::FontRequest font;
};

// Prints the grid: a title (when given) centred in 14 points, then the rows in bold, row 0
// underlined as well, each page holding row 0 and at most `rowsPerPage` further rows, and no
// more than fit its height. Screen sizes become printer sizes by the ratio of the printer's
// resolution to the screen's. Throws platform::PrinterIoError when the printer fails.
void PrintStringGrid(const PrintGrid& grid, std::string_view title, int rowsPerPage,
                     platform::PrinterDevice& printer, int screenDpiX, int screenDpiY);

}  // namespace lks::addresses
