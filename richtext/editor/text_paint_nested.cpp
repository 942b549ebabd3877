/*
 * Locates the right edge of a nested table cell and draws the borders of nested rows. Both methods
 * depend on the character styled afsNestedRow that closes a row: its Tag leads to the row record
 * holding the cell edges and border flags. One matches a cell to its edge by counting cell ends,
 * the other walks a line and paints each row when it reaches its closing mark.
 */
#include <algorithm>

#include "richtext/editor/text_paint.h"

namespace lks::richtext {

// Returns the right edge in layout units, or -1 when j is out of range, is no plain cell end, or
// has no usable row record. With cell ends at 3 and 7, a row end at 8 and CellRights {1000, 2500},
// j = 7 counts one earlier cell, so column 1 gives 2500 before conversion.
int32_t TRtRTFTextPaint::NestedCellEdge(std::span<const TAttr> attrs, int32_t j) const {
    using S = TOneWrtStyle;
    const auto at = [&](int32_t k) -> const TAttr& { return attrs[static_cast<std::size_t>(k)]; };
    const auto size = static_cast<int32_t>(attrs.size());
    if (j < 0 || j >= size || !at(j).Style.Contains(S::afsNestedCell) ||
        at(j).Style.Contains(S::afsNestedRow))
        return -1;
    // The cell's column: the cell ends since the row's start (the end of the row before).
    int column = 0;
    for (int32_t k = j - 1; k >= 0; --k) {
        const TWrtStyle& style = at(k).Style;
        if (style.Contains(S::afsNestedRow)) break;
        if (style.Contains(S::afsNestedCell)) ++column;
    }
    // The row's cell edges stand with the end of its last cell.
    for (int32_t k = j + 1; k < size; ++k) {
        const TWrtStyle& style = at(k).Style;
        if (!style.Contains(S::afsNestedRow)) continue;
        const NestedRowRec* row = FindNestedRow(at(k).Tag);
        // A record may list fewer edges than the text has cells, so the column is checked before
        // indexing.
        if (row == nullptr || static_cast<std::size_t>(column) >= row->CellRights.size()) return -1;
        return ToLayoutX(row->CellRights[static_cast<std::size_t>(column)]);
    }
    return -1;
}

void TRtRTFTextPaint::PaintNestedCellBorders(const TLine& line, int32_t textLeft, int32_t top,
                                             int32_t bottom) {
    using S = TOneWrtStyle;
    if (!line.HasAttrs() || Canvas() == nullptr) return;
    const int32_t across = std::max(ToLayoutY(10), 1);  // half a point
    // The minimum of 1 keeps a rule visible when scaling rounds its thickness down to zero.
    const int32_t down = std::max(ToLayoutX(10), 1);
    int rowStart = 0;  // the first character of the row being walked
    for (int32_t i = 0; i < line.Length(); ++i) {
        const TAttr& end = line.Attrs()[static_cast<std::size_t>(i)];
        if (line.Chars()[static_cast<std::size_t>(i)] != u'\n' ||
            !end.Style.Contains(S::afsNestedRow))
            continue;
        const NestedRowRec* row = FindNestedRow(end.Tag);
        const bool whole =
            rowStart == 0 ||
            line.Attrs()[static_cast<std::size_t>(rowStart - 1)].Style.Contains(S::afsNestedRow);
        rowStart = i + 1;
        if (row == nullptr || !whole) continue;
        int32_t left = 0;
        for (std::size_t c = 0; c < row->CellRights.size(); ++c) {
            const int32_t x1 = textLeft + left;
            const int32_t x2 = textLeft + ToLayoutX(row->CellRights[c]);
            // The next cell starts at this edge, so its left rule covers the same strip as this
            // cell's right rule.
            left = x2 - textLeft;
            // Cells beyond the end of CellBorders get no borders, yet still advance the left edge.
            const uint8_t sides = c < row->CellBorders.size() ? row->CellBorders[c] : 0;
            // Horizontal rules run on by the width of a vertical one, which fills the corner at
            // x2.
            if ((sides & kNestedTop) != 0)
                FillLayout(x1, top, x2 + down, top + across, platform::colors::kBlack);
            if ((sides & kNestedBottom) != 0)
                FillLayout(x1, bottom - across, x2 + down, bottom, platform::colors::kBlack);
            if ((sides & kNestedLeft) != 0)
                FillLayout(x1, top, x1 + down, bottom, platform::colors::kBlack);
            if ((sides & kNestedRight) != 0)
                FillLayout(x2, top, x2 + down, bottom, platform::colors::kBlack);
        }
    }
}

}  // namespace lks::richtext
