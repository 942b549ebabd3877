/*
 * Finds its way through tables that have no object of their own: a row is a run of cells linked by
 * left and right flags, and a table is a run of such rows in the paragraph chain. The lookups walk
 * this chain each time and keep no result, so they follow edits at once. Row searches build on
 * RowStart, GetCellAbove and GetCellBelow, which hand back the first cell of a row. Marking sets
 * the paragraph flags and markCount_ together, and GetCellRange turns a cell's stored 255ths into
 * layout units.
 */
#include <algorithm>

#include "richtext/document/rtf_text_io.h"
#include "richtext/document/units.h"

namespace lks::richtext {

namespace {

bool HasRight(const TParagraph* p) {
    return p->HasFlag(kParCellHasRight);
}
bool HasLeft(const TParagraph* p) {
    return p->HasFlag(kParCellHasLeft);
}
bool IsCell(const TParagraph* p) {
    return p != nullptr && p->IsTableCell();
}

// The chain belongs to the text; lookups from a const cell hand back a cell to edit.
TParagraph* Mutable(const TParagraph* p) {
    return const_cast<TParagraph*>(p);
}

}  // namespace

// Needs a non-null paragraph. A paragraph without the left flag is returned as it is, and the
// start of the chain ends the walk even if the flag is set.
const TParagraph* TRtRTFTextIo::RowStart(const TParagraph* cell) {
    while (cell->Prev() != nullptr && HasLeft(cell)) cell = cell->Prev();
    return cell;
}

TParagraph* TRtRTFTextIo::RowEnd(TParagraph* cell) {
    while (HasRight(cell) && cell->Next()) cell = cell->Next().get();
    return cell;
}

// Gives the first cell of the row above, not the one in the same column. Cells with a right flag
// before this one belong to its own row and are skipped, so the walk stops at the last cell of the
// previous row.
TParagraph* TRtRTFTextIo::GetCellAbove(const TParagraph* cell) const {
    if (!IsCell(cell)) return nullptr;
    const TParagraph* p = cell->Prev();
    while (p != nullptr && HasRight(p)) p = p->Prev();
    // No right flag but a left one marks the end of a row of several cells; a plain paragraph has
    // neither and ends the table.
    if (p == nullptr || !HasLeft(p)) return nullptr;
    return Mutable(RowStart(p));
}

// Mirror of GetCellAbove: skips the rest of the row by the left flag and accepts the next
// paragraph only if its right flag shows that a row begins there.
TParagraph* TRtRTFTextIo::GetCellBelow(const TParagraph* cell) const {
    if (!IsCell(cell)) return nullptr;
    const TParagraph* p = cell->Next().get();
    while (p != nullptr && HasLeft(p)) p = p->Next().get();
    return p != nullptr && HasRight(p) ? Mutable(p) : nullptr;
}

// n counts from 0 at the row's first cell, wherever in the row the given cell is. Past the last
// cell the result is null.
TParagraph* TRtRTFTextIo::GetCellInRow(const TParagraph* cell, int n) const {
    if (!IsCell(cell) || n < 0) return nullptr;
    const TParagraph* p = RowStart(cell);
    for (int i = 0; i < n; ++i) {
        if (!HasRight(p) || !p->Next()) return nullptr;
        p = p->Next().get();
    }
    return Mutable(p);
}

// Each predecessor with a right flag is one cell further left, so the first cell gives 0; anything
// but a cell gives -1.
int TRtRTFTextIo::GetCellColumn(const TParagraph* cell) const {
    if (!IsCell(cell)) return -1;
    int column = 0;
    for (const TParagraph* p = cell->Prev(); p != nullptr && HasRight(p); p = p->Prev()) ++column;
    return column;
}

int TRtRTFTextIo::GetRowCellCount(const TParagraph* cell) const {
    if (!IsCell(cell)) return 0;
    int count = 1;
    for (const TParagraph* p = RowStart(cell); HasRight(p) && p->Next(); p = p->Next().get())
        ++count;
    return count;
}

int TRtRTFTextIo::GetTableRowIndex(const TParagraph* cell) const {
    if (!IsCell(cell)) return -1;
    int index = 0;
    for (const TParagraph* row = GetCellAbove(cell); row != nullptr; row = GetCellAbove(row))
        ++index;
    return index;
}

// Adds the rows above, the row itself and the rows below: index 1 with two rows below gives 4.
int TRtRTFTextIo::GetTableRowCount(const TParagraph* cell) const {
    if (!IsCell(cell)) return 0;
    int count = GetTableRowIndex(cell) + 1;
    for (const TParagraph* row = GetCellBelow(cell); row != nullptr; row = GetCellBelow(row))
        ++count;
    return count;
}

// n counts from the top of the table, so the search climbs to the first row before going down. Too
// large an n gives null.
TParagraph* TRtRTFTextIo::GetTableRow(const TParagraph* cell, int n) const {
    if (!IsCell(cell) || n < 0) return nullptr;
    const TParagraph* row = RowStart(cell);
    while (const TParagraph* above = GetCellAbove(row)) row = above;
    for (int i = 0; i < n && row != nullptr; ++i) row = GetCellBelow(row);
    return Mutable(row);
}

void TRtRTFTextIo::UnmarkAllParagraphs() {
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
        p->SetParFlags(p->ParFlags() & ~kParMarked);
    markCount_ = 0;
}

// Marks the block of cells spanned by two corner cells given in either order. Old marks go first,
// so a false result leaves nothing marked.
bool TRtRTFTextIo::MarkCellRange(TParagraph* a, TParagraph* b) {
    UnmarkAllParagraphs();
    if (!IsCell(a) || !IsCell(b)) return false;
    // Walks over cells only, so a plain paragraph between the two means that they do not belong
    // together.
    auto follows = [](const TParagraph* from, const TParagraph* to) {
        for (const TParagraph* p = from; IsCell(p); p = p->Next().get())
            if (p == to) return true;
        return false;
    };
    if (!follows(a, b)) {
        if (!follows(b, a)) return false;
        std::swap(a, b);
    }
    const TParObjectTable* first = CellDataOf(*a);
    const TParObjectTable* second = CellDataOf(*b);
    if (first == nullptr || second == nullptr) return false;
    // The block is bounded by the outer edges of both corners, and only cells lying wholly inside
    // are marked. Corners at 0 with width 100 and at 100 with width 50 span 0 to 150; a cell from
    // 100 to 200 in a row between them is left out.
    const int lo = std::min(first->CellLeft(), second->CellLeft());
    const int hi =
        std::max(first->CellLeft() + first->CellWidth(), second->CellLeft() + second->CellWidth());
    const TParagraph* end = RowEnd(b);
    for (TParagraph* p = Mutable(RowStart(a)); p != nullptr; p = p->Next().get()) {
        const TParObjectTable* data = CellDataOf(*p);
        if (data != nullptr && data->CellLeft() >= lo &&
            data->CellLeft() + data->CellWidth() <= hi) {
            p->SetParFlags(p->ParFlags() | kParMarked);
            ++markCount_;
        }
        if (p == end) break;
    }
    return true;
}

// Gives the whole text area for a plain paragraph or a cell without table data.
void TRtRTFTextIo::GetCellRange(const TParagraph& par, int32_t& left, int32_t& width) const {
    const int32_t areaLeft = Header().LayoutLeftMargin();
    left = areaLeft;
    width = Header().TextWidth();
    const TParObjectTable* data = par.IsTableCell() ? CellDataOf(par) : nullptr;
    if (data == nullptr) return;
    TableItem table;
    const int32_t indent = TableList().GetItem(nullptr, &table, data->TableId())
                               ? TwipsToLayoutX(table.LeftOffset)
                               : 0;
    const int32_t usable = Header().TextWidth() - indent;
    // Both edges are scaled and then subtracted, instead of scaling the width, so neighbours share
    // an edge exactly. With 1000 usable units and no indent, widths 127 and 128 become 498 and
    // 502, with no gap or overlap.
    const int32_t start = MulDiv(usable, data->CellLeft(), 255) + indent;
    const int32_t end = MulDiv(usable, data->CellLeft() + data->CellWidth(), 255) + indent;
    left = areaLeft + start;
    width = end - start;
}

}  // namespace lks::richtext
