#include "richtext/editor/text_paint.h"

namespace lks::richtext {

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
        if (row == nullptr || static_cast<std::size_t>(column) >= row->CellRights.size()) return -1;
        return ToLayoutX(row->CellRights[static_cast<std::size_t>(column)]);
    }
    return -1;
}

}  // namespace lks::richtext
