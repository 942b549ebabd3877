/*
 * Moves the border between two neighbouring table cells and marks whole columns or runs of rows. A
 * column is followed from the given cell upwards and then downwards, and the walk ends at the
 * first row whose cell at the same column index has another left edge or width. Resizing changes
 * the stored width bytes first and has the text reformatted afterwards, so layout widths are
 * measured once before and once after. Marking collects the first and last cell, marks that range
 * and sets the selection ends to match.
 */
#include "richtext/editor/table_columns.h"

#include <cassert>
#include <cmath>

#include "platform/scope_guard.h"

namespace lks::richtext {

namespace {

bool IsCell(const TParagraph* p) {
    return p != nullptr && p->IsTableCell();
}

// A cell's left edge and width (255ths of the table width).
struct CellLayout {
    uint8_t Left = 0;
    uint8_t Width = 0;
};

CellLayout LayoutOf(const TParagraph& cell) {
    const TParObjectTable* data = TRtRTFTextIo::CellDataOf(cell);
    return data != nullptr ? CellLayout{data->CellLeft(), data->CellWidth()} : CellLayout{};
}

bool SameLayout(const TParObjectTable* a, const CellLayout& b) {
    return a != nullptr && a->CellLeft() == b.Left && a->CellWidth() == b.Width;
}

TLine* LastLine(TParagraph& par) {
    TLine* line = par.FirstLine().get();
    while (line != nullptr && line->Next()) line = line->Next().get();
    return line;
}

}  // namespace

int32_t TableColumns::CellLayoutWidth(const TParagraph& cell) const {
    return text_.GetLineEndX(cell, false) - text_.GetLineStartX(cell, false);
}

// Turns a change in layout units into whole 255ths by the cell's present scale. With a layout
// width of 2000 and a width byte of 50 one step is 40 units: a new width of 2100 gives 100 / 40,
// cut to 2 steps, while 1900 gives 2.5 rounded to 3.
bool TableColumns::ShiftColumnBorder(TParagraph* cell, int32_t newWidth) {
    if (!IsCell(cell) || !cell->HasFlag(kParCellHasRight) || !IsCell(cell->Next().get()))
        return false;
    TParagraph* right = cell->Next().get();
    TParObjectTable* data = TRtRTFTextIo::CellDataOf(*cell);
    TParObjectTable* next = TRtRTFTextIo::CellDataOf(*right);
    if (data == nullptr || next == nullptr) return false;
    const int32_t current = CellLayoutWidth(*cell);
    const int32_t change = newWidth - current;
    // A stored width of 0 counts as 1 here, which keeps the division below defined.
    const int widthByte = data->CellWidth() == 0 ? 1 : data->CellWidth();
    double unit = static_cast<double>(current) / widthByte;
    if (unit <= 0) unit = 1;
    if (change > 0) {
        const int steps = static_cast<int>(change / unit);
        // The neighbour must keep at least one step of width, otherwise nothing is changed.
        if (steps == 0 || next->CellWidth() <= steps) return false;
        data->SetCellWidth(static_cast<uint8_t>(data->CellWidth() + steps));
        next->SetCellWidth(static_cast<uint8_t>(next->CellWidth() - steps));
        // The neighbour's left edge moves by what its width lost, so its right edge stays where it
        // was.
        next->SetCellLeft(static_cast<uint8_t>(next->CellLeft() + steps));
    } else if (change < 0) {
        const int steps = static_cast<int>(std::lround(-change / unit));
        if (steps == 0 || data->CellWidth() <= steps) return false;
        data->SetCellWidth(static_cast<uint8_t>(data->CellWidth() - steps));
        next->SetCellWidth(static_cast<uint8_t>(next->CellWidth() + steps));
        next->SetCellLeft(static_cast<uint8_t>(next->CellLeft() - steps));
    } else {
        return false;
    }
    cell->MarkForFormat();
    right->MarkForFormat();
    if (cell->Prev() != nullptr) cell->Prev()->MarkForFormat();
    return true;
}

int32_t TableColumns::ResizeTableColumn(TParagraph* cell, int32_t newWidth, bool wholeColumn) {
    if (!IsCell(cell)) return 0;
    resizing_ = true;
    // Clears the flag on the early returns below as well, and when a call throws.
    platform::Finally done([this] { resizing_ = false; });
    const int32_t before = CellLayoutWidth(*cell);
    if (wholeColumn) {
        if (!cell->HasFlag(kParCellHasRight) || !IsCell(cell->Next().get())) return 0;
        // A copy taken before anything moves: the other rows are compared with the old layout,
        // which is also why the cell itself is shifted last.
        const CellLayout layout = LayoutOf(*cell);
        const int column = text_.GetCellColumn(cell);
        if (column < 0) return 0;
        for (const bool up : {true, false}) {
            const TParagraph* row = cell;
            while (true) {
                row = up ? text_.GetCellAbove(row) : text_.GetCellBelow(row);
                TParagraph* other = text_.GetCellInRow(row, column);
                if (other == nullptr || !SameLayout(TRtRTFTextIo::CellDataOf(*other), layout))
                    break;
                ShiftColumnBorder(other, newWidth);
                row = other;
            }
        }
    }
    const bool moved = ShiftColumnBorder(cell, newWidth);
    // The shifts changed width bytes and set format marks; CellLayoutWidth measures laid-out
    // lines, so the new width can be read after this.
    text_.ReformatAll(true);
    // Other rows may have moved even when this cell did not, so the text is still reported as
    // changed.
    if (!moved) {
        text_.TextChanged();
        return 0;
    }
    const int32_t change = CellLayoutWidth(*cell) - before;
    text_.TextChanged();
    return change;
}

void TableColumns::SelectTableColumn(TParagraph* cell) {
    if (!IsCell(cell)) {
        if (text_.MarkCount() > 0) {
            text_.UnmarkAllParagraphs();
            text_.TextChanged();
        }
        return;
    }
    text_.UnmarkAllParagraphs();
    const CellLayout layout = LayoutOf(*cell);
    const int column = text_.GetCellColumn(cell);
    if (column < 0) return;
    TParagraph* top = cell;
    TParagraph* bottom = cell;
    for (const bool up : {true, false}) {
        const TParagraph* row = cell;
        while (true) {
            row = up ? text_.GetCellAbove(row) : text_.GetCellBelow(row);
            TParagraph* other = text_.GetCellInRow(row, column);
            if (other == nullptr || !SameLayout(TRtRTFTextIo::CellDataOf(*other), layout)) break;
            (up ? top : bottom) = other;
            row = other;
        }
    }
    text_.MarkCellRange(top, bottom);
    TextSelection sel;
    sel.A = {top, top->FirstLine().get(), 0};
    sel.B = {bottom, bottom->FirstLine().get(), 0};
    sel.AFirst = true;
    text_.SetSelectionEnds(sel);
    text_.TextChanged();
}

void TableColumns::SelectTableRows(TParagraph* cell, int count) {
    text_.UnmarkAllParagraphs();
    if (!IsCell(cell) || count <= 0) return;
    TParagraph* first = cell;
    while (first->HasFlag(kParCellHasLeft) && IsCell(first->Prev())) first = first->Prev();
    TParagraph* last = first;
    TParagraph* p = first;
    // The walk ends at the first paragraph that is no cell, so a count of 5 with two rows left
    // marks those two.
    for (int row = 0; row < count && IsCell(p); ++row) {
        while (p->HasFlag(kParCellHasLeft) && IsCell(p->Prev())) p = p->Prev();
        while (p->HasFlag(kParCellHasRight) && IsCell(p->Next().get())) p = p->Next().get();
        last = p;
        p = p->Next().get();
    }
    text_.MarkCellRange(first, last);
    TLine* end = LastLine(*last);
    assert(end != nullptr);
    TextSelection sel;
    sel.A = {first, first->FirstLine().get(), 0};
    sel.B = {last, end, end->Length()};
    sel.AFirst = true;
    text_.SetSelectionEnds(sel);
    text_.TextChanged();
}

}  // namespace lks::richtext
