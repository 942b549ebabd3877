#pragma once

#include <cstdint>

#include "richtext/editor/text_paint.h"

namespace lks::richtext {

// Column borders and whole-column or whole-row marking of the tables of a laid-out text.
// Widths are layout units; the cells keep their widths in 255ths of the table width, so a
// border moves in steps of one 255th and the table's total width never changes.
class TableColumns {
  public:
    explicit TableColumns(TRtRTFTextPaint& text) : text_(text) {}

    // Moves the right border of cell so that it gets newWidth (through every row above and
    // below with the same cell layout when wholeColumn); answers the change made (new width
    // less old width), 0 when the cell's own border could not move.
    int32_t ResizeTableColumn(TParagraph* cell, int32_t newWidth, bool wholeColumn);
    // The one-cell step: true when the border moved.
    bool ShiftColumnBorder(TParagraph* cell, int32_t newWidth);
    // Marks the cells of cell's column (rows with the same cell layout); a paragraph that is
    // no cell unmarks every cell.
    void SelectTableColumn(TParagraph* cell);
    // Marks count whole rows from cell's row down.
    void SelectTableRows(TParagraph* cell, int count);

    // Set while a resize runs.
    bool Resizing() const { return resizing_; }
    // The layout width of a cell's lines.
    int32_t CellLayoutWidth(const TParagraph& cell) const;

  private:
    TRtRTFTextPaint& text_;
    bool resizing_ = false;
};

}  // namespace lks::richtext
