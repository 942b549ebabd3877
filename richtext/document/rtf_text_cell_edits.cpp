/*
 * Edits tables that are stored as a flat chain of paragraphs, where a row is a run of cells joined
 * by left and right flags and a cell's place is kept in 255ths of the usable width. Splitting,
 * merging and deleting work on the marked paragraphs, or on the cursor's paragraph when none is
 * marked, then format and paginate again. SplitCell and MergeCell change chain, flags and widths
 * together, so a row keeps its total width. Border edits give a line between two marked cells to
 * just one of them. Moving between rows and copying a row read the same flags and widths.
 */
#include <algorithm>

#include "richtext/document/rtf_text_io.h"

namespace lks::richtext {

namespace {

// A new cell starts without a line on any side; SetCellBorders later clears the between flag and
// sets the sides that are asked for.
constexpr uint16_t kNewCellBorders = kBorderPresent | kBorderBetween;
// Cell positions and widths count in 255ths of the usable width, so a whole row still fits a
// uint8_t.
constexpr uint8_t kFullWidth = 255;

// Tells whether a paragraph still has a line on some side when the code decides if its border
// flags can be dropped.
constexpr uint16_t kBorderSides = kBorderTop | kBorderBottom | kBorderLeft | kBorderRight;

// Applies a border setting: 1 sets the flag, 2 clears it, anything else leaves it.
void ApplySetting(TParagraph& par, uint16_t flag, int setting) {
    if (setting == 1) par.Border().Flags |= flag;
    if (setting == 2) par.Border().Flags &= static_cast<uint16_t>(~flag);
}

void ClearBorder(TParagraph& par, uint16_t flag) {
    par.Border().Flags &= static_cast<uint16_t>(~flag);
}

}  // namespace

// The result is a snapshot in text order, so callers can clear marks or insert paragraphs while
// going through it. A pointer in it holds only until its paragraph is deleted.
std::vector<TParagraph*> TRtRTFTextIo::MarkedParagraphs() const {
    std::vector<TParagraph*> marked;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
        if (p->HasFlag(kParMarked)) marked.push_back(p);
    return marked;
}

// Shared end of the split, merge and delete edits. Formatting comes first because pagination works
// with measured lines.
void TRtRTFTextIo::FormatAndPaginate() {
    if (Cursor().Par != nullptr) Cursor().Par->MarkForFormat();
    FormatText(1);  // new cells are measured too
    Paginate();
}

// Returns false when nothing is marked, leaving text and selection alone. Otherwise the marks are
// dropped first, and what is then removed is the selection.
bool TRtRTFTextIo::DeleteMarked() {
    if (markCount_ == 0) return false;
    UnmarkAllParagraphs();
    DeleteSelection();
    return true;
}

// Removes the text but keeps the paragraph, its flags and its borders. The attributes that outlive
// the text lose the styles that tie them to a link, a bookmark, a field or a hidden or protected
// stretch.
void TRtRTFTextIo::EmptyParagraph(TParagraph& par) {
    using S = TOneWrtStyle;
    DeleteTextInParagraph(par, 0, ParagraphTextLength(par));
    par.MarkForFormat();
    auto plain = [](TAttr& attr) {
        for (S style : {S::afsHyperLink, S::afsProtected, S::afsIsInsertpoint, S::afsAutomatic,
                        S::afsHidden, S::afsBookmark})
            attr.Style.Exclude(style);
    };
    plain(par.EndAttr());
    // An attribute array has one entry more than the line has characters. With the text gone,
    // entry 0 is the one for the line end.
    if (par.FirstLine() && par.FirstLine()->HasAttrs()) plain(par.FirstLine()->Attrs()[0]);
    if (Cursor().Par == &par) plain(CurrentAttr());
}

// Empties the marked paragraphs without taking cells out of their rows. Flags and markCount_ are
// reset together, as the other methods choose between marks and cursor by the count alone.
void TRtRTFTextIo::ClearMarkedParagraphs() {
    for (TParagraph* p : MarkedParagraphs()) {
        EmptyParagraph(*p);
        p->SetParFlags(p->ParFlags() & ~kParMarked);
    }
    markCount_ = 0;
}

// ---------------------------------------------------------------- split and merge

void TRtRTFTextIo::SplitCell(TParagraph& cell) {
    // A plain paragraph first becomes a one-cell row of full width in a table of its own, then
    // goes through the same halving as a cell. It therefore ends up as two cells, with widths 127
    // and 128.
    if (!cell.IsTableCell()) {
        // A cell does not keep together: the letter's RTF carries that for paragraphs only.
        cell.SetParFlags((cell.ParFlags() | kParTableCell) & ~kParKeepTogether);
        cell.Border().Flags = kNewCellBorders;
        TParObjectTable* data = GetParTable(cell);
        data->SetCellLeft(0);
        data->SetCellWidth(kFullWidth);
        data->SetTableId(AddTable("", 0, 0, 0));
    }
    TParObjectTable* data = GetParTable(cell);
    // The old width is saved before it is overwritten, because the new cell takes what the halving
    // leaves over. A width of 255 gives 127 and 128, so no part of the row is lost to rounding.
    const uint8_t width = data->CellWidth();
    data->SetCellWidth(static_cast<uint8_t>(width / 2));

    // InsertParagraph moves the pointer on to the new paragraph, which follows the cell.
    TParagraph* added = &cell;
    InsertParagraph(added, kNewTextLineCapacity);
    // The new cell takes over the old right flag, so it links to the next cell or ends the row as
    // the old one did. This must be read before the old cell gets its own right flag below;
    // otherwise the new last cell would claim a neighbour. The flags are set afresh, so a mark is
    // not inherited.
    added->SetParFlags(kParTableCell | kParCellHasLeft | (cell.ParFlags() & kParCellHasRight) |
                       kParNeedsFormat);
    added->SetBorder(cell.Border());
    TParObjectTable* addedData = GetParTable(*added);
    // The left edge is the old cell's left plus its halved width. A cell at 100 with width 51
    // becomes 25 wide, and the new one starts at 125 with width 26.
    addedData->SetCellLeft(static_cast<uint8_t>(data->CellLeft() + data->CellWidth()));
    addedData->SetCellWidth(static_cast<uint8_t>(width - data->CellWidth()));
    addedData->SetTableId(data->TableId());
    cell.SetParFlags(cell.ParFlags() | kParCellHasRight);
    cell.MarkForFormat();
}

// Splits each marked paragraph once; the new halves are not in the snapshot and are not split
// again. Without marks the cursor's paragraph is split and the cursor goes to the start of the new
// right half.
void TRtRTFTextIo::SplitTableCells() {
    if (markCount_ > 0) {
        for (TParagraph* p : MarkedParagraphs()) {
            p->SetParFlags(p->ParFlags() & ~kParMarked);
            SplitCell(*p);
        }
        markCount_ = 0;
    } else if (TParagraph* cell = Cursor().Par) {
        SplitCell(*cell);
        SetCursor({cell->Next().get(), cell->Next()->FirstLine().get(), 0});
    }
    FormatAndPaginate();
}

// Joins a cell with its right neighbour, or with its left one if it is the last in its row. The
// left cell of the pair survives in both cases, so a caller's pointer to a row's last cell is no
// longer valid afterwards. Null and plain paragraphs are ignored.
void TRtRTFTextIo::MergeCell(TParagraph* cell) {
    if (cell == nullptr || !cell->IsTableCell()) return;
    if (!cell->HasFlag(kParCellHasRight) && cell->HasFlag(kParCellHasLeft) &&
        cell->Prev() != nullptr)
        cell = cell->Prev();
    // The only cell of a row has nothing to merge with. It stays in the text and just loses its
    // present flag.
    if (!cell->HasFlag(kParCellHasRight) || !cell->Next()) {
        ClearBorder(*cell, kBorderPresent);
        return;
    }
    TParagraph* neighbour = cell->Next().get();
    // Positions on the neighbour move to the cell's start.
    const TextPosition start{cell, cell->FirstLine().get(), 0};
    if (Cursor().Par == neighbour) SetCursor(start);
    TextSelection selection = Selection();
    // Both ends are tested, so a selection lying wholly in the neighbour collapses to the start of
    // the surviving cell. This has to happen before the neighbour's lines move and its paragraph
    // is deleted.
    if (selection.A.Par == neighbour) selection.A = start;
    if (selection.B.Par == neighbour) selection.B = start;
    SetSelectionEnds(selection);

    // The lines are handed over rather than copied. The neighbour then gets a new empty line, so
    // that it still has a first line when DeleteParagraph receives it.
    LinkLinesAfter(*cell, LastLineOf(*cell), std::move(neighbour->FirstLine()));
    LinkLineAfter(*neighbour, nullptr, NewLine(0));
    // The outer right edge of the merged cell is the neighbour's, so its right border decides; the
    // other sides stay the cell's own.
    cell->Border().Flags = static_cast<uint16_t>((cell->Border().Flags & ~kBorderRight) |
                                                 (neighbour->Border().Flags & kBorderRight));
    // If the neighbour ended the row, the merged cell now ends it. Otherwise the right flag stays
    // and points to the cell after the neighbour.
    if (!neighbour->HasFlag(kParCellHasRight))
        cell->SetParFlags(cell->ParFlags() & ~kParCellHasRight);
    // A marked neighbour takes its mark along when it is deleted, so the count must drop with it.
    if (neighbour->HasFlag(kParMarked) && markCount_ > 0) --markCount_;
    TParObjectTable* data = GetParTable(*cell);
    const TParObjectTable* gone = CellDataOf(*neighbour);
    const int width = data->CellWidth() + (gone != nullptr ? gone->CellWidth() : 0);
    // Capped because the sum can exceed a uint8_t: 200 and 100 would wrap to 44 instead of
    // stopping at 255.
    data->SetCellWidth(static_cast<uint8_t>(std::min<int>(width, kFullWidth)));
    DeleteParagraph(neighbour);
    cell->MarkForFormat();
}

// Joins each run of marked cells within a row into its first cell, which stays marked. Three
// marked neighbours take two merges, and markCount_ falls from 3 to 1. As p has its right flag
// whenever MergeCell is called here, p is the survivor and the loop can go on from it.
void TRtRTFTextIo::MergeTableCells() {
    if (markCount_ > 0) {
        for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
            // Only neighbours in one row merge; a row's last cell ends the run.
            while (p->HasFlag(kParMarked) && p->HasFlag(kParCellHasRight) && p->Next() &&
                   p->Next()->HasFlag(kParMarked))
                MergeCell(p);
        }
    } else {
        MergeCell(Cursor().Par);
    }
    FormatAndPaginate();
}

// Empties each cell and merges it away, so its width goes to a neighbour and the row stays filled.
// If both cells of a two-cell row are deleted, the second is merged into the first, which remains
// as one empty cell.
void TRtRTFTextIo::DeleteTableCells() {
    std::vector<TParagraph*> cells = MarkedParagraphs();
    if (cells.empty() && Cursor().Par != nullptr) cells.push_back(Cursor().Par);
    // From the last: a merge frees only a cell after the one merged.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        TParagraph* cell = *it;
        if (!cell->IsTableCell()) continue;
        // The mark is taken off and counted here, before the merge, so that MergeCell does not
        // count the same cell a second time.
        if (cell->HasFlag(kParMarked)) {
            cell->SetParFlags(cell->ParFlags() & ~kParMarked);
            --markCount_;
        }
        EmptyParagraph(*cell);
        MergeCell(cell);
    }
    markCount_ = 0;
    FormatAndPaginate();
}

// ---------------------------------------------------------------- borders

void TRtRTFTextIo::SetCellBorders(int left, int top, int inner, int bottom, int right) {
    if (markCount_ == 0) {
        TParagraph* from = Cursor().Par;
        TParagraph* to = from;
        const TextSelection& s = Selection();
        if (s.A.Par != nullptr && s.B.Par != nullptr) {
            // The walk only goes forward, so the ends are put in text order first.
            from = s.AFirst ? s.A.Par : s.B.Par;
            to = s.AFirst ? s.B.Par : s.A.Par;
        }
        for (TParagraph* p = from; p != nullptr; p = p->Next().get()) {
            ClearBorder(*p, kBorderBetween);
            ApplySetting(*p, kBorderTop, top);
            ApplySetting(*p, kBorderLeft, left);
            ApplySetting(*p, kBorderRight, right);
            ApplySetting(*p, kBorderBottom, bottom);
            // The present flag follows from the sides that are left. When the last one goes, the
            // remaining flags go too.
            if ((p->Border().Flags & (kBorderSides | kBorderBetween)) != 0)
                p->Border().Flags |= kBorderPresent;
            else
                p->Border().Flags = 0;
            // Only the last paragraph of the range carries kBorderCell; the ones before it have it
            // cleared.
            if (p == to) {
                p->Border().Flags |= kBorderCell;
                p->MarkForFormat();
                break;
            }
            ClearBorder(*p, kBorderCell);
            p->MarkForFormat();
        }
        FormatText(0);
        return;
    }

    const bool anySet = left == 1 || top == 1 || inner == 1 || bottom == 1 || right == 1;
    // First pass: removes the sides that are about to be decided anew, while a setting of 0 keeps
    // the old line. The bottom is left to the second pass, which either applies it or clears it
    // depending on the row.
    for (TParagraph* p : MarkedParagraphs()) {
        if (anySet) p->Border().Flags |= kBorderPresent;
        ClearBorder(*p, kBorderBetween);
        if (left != 0) ClearBorder(*p, kBorderLeft);
        if (top != 0) ClearBorder(*p, kBorderTop);
        if (right != 0) ClearBorder(*p, kBorderRight);
        p->MarkForFormat();
    }

    // Rows holding marked cells, in blocks of consecutive rows.
    std::vector<std::vector<TParagraph*>> block;
    // Second pass over one block. A line between two rows is held as the top of the lower cell,
    // and a line between two columns as the left of the right cell. With left, inner and right all
    // 1 and the first two of three cells marked, the first gets left, the second gets left from
    // inner, and the third gets left from right.
    auto finishBlock = [&]() {
        for (std::size_t r = 0; r < block.size(); ++r) {
            const bool firstRow = r == 0;
            const bool lastRow = r + 1 == block.size();
            const std::vector<TParagraph*>& row = block[r];
            for (std::size_t i = 0; i < row.size(); ++i) {
                TParagraph* cell = row[i];
                if (!cell->HasFlag(kParMarked)) continue;
                const bool firstMarked = i == 0 || !row[i - 1]->HasFlag(kParMarked);
                const bool nextMarked = i + 1 < row.size() && row[i + 1]->HasFlag(kParMarked);
                ApplySetting(*cell, kBorderTop, firstRow ? top : inner);
                if (lastRow)
                    ApplySetting(*cell, kBorderBottom, bottom);
                else
                    ClearBorder(*cell, kBorderBottom);
                if (firstMarked) {
                    ApplySetting(*cell, kBorderLeft, left);
                    // The edge shared with the unmarked cell before the run now belongs to this
                    // cell's left border, so the other cell must not hold it as well.
                    if (i > 0) ClearBorder(*row[i - 1], kBorderRight);
                } else {
                    ApplySetting(*cell, kBorderLeft, inner);
                }
                if (nextMarked) {
                    ClearBorder(*cell, kBorderRight);
                    if ((cell->Border().Flags & kBorderPresent) != 0 &&
                        (cell->Border().Flags & (kBorderSides | kBorderBetween)) == 0)
                        cell->Border().Flags = 0;
                } else if (i + 1 < row.size()) {
                    // The run ends inside the row, so its right edge is held as the left border of
                    // the unmarked cell that follows. That cell was not touched by the first pass
                    // and has to be marked for formatting here.
                    ClearBorder(*cell, kBorderRight);
                    ApplySetting(*row[i + 1], kBorderLeft, right);
                    row[i + 1]->MarkForFormat();
                } else {
                    ApplySetting(*cell, kBorderRight, right);
                }
            }
        }
        block.clear();
    };
    // Gathers whole rows, unmarked cells included, because finishBlock looks at the neighbours of
    // each marked cell. A plain paragraph or a row without marks ends the block, so the next
    // marked row counts as a first row again.
    for (TParagraph* p = FirstPar(); p != nullptr;) {
        if (!p->IsTableCell()) {
            finishBlock();
            p = p->Next().get();
            continue;
        }
        std::vector<TParagraph*> row;
        TParagraph* end = RowEnd(p);
        bool anyMarked = false;
        for (TParagraph* c = p;; c = c->Next().get()) {
            row.push_back(c);
            anyMarked = anyMarked || c->HasFlag(kParMarked);
            if (c == end) break;
        }
        if (anyMarked)
            block.push_back(std::move(row));
        else
            finishBlock();
        p = end->Next().get();
    }
    // A block that reaches the end of the text has had nothing after it to finish it.
    finishBlock();
    FormatText(0);
}

// ---------------------------------------------------------------- rows

bool TRtRTFTextIo::MoveToAdjacentRow(bool up) {
    TParagraph* par = Cursor().Par;
    if (par == nullptr) return false;
    TParagraph* target = nullptr;
    if (par->IsTableCell()) {
        const TParObjectTable* data = CellDataOf(*par);
        const int x = data != nullptr ? data->CellLeft() : 0;
        TParagraph* next = up ? RowStart(par)->Prev() : RowEnd(par)->Next().get();
        if (next == nullptr) return false;
        if (next->IsTableCell()) {
            for (TParagraph* c = RowStart(next);; c = c->Next().get()) {
                const TParObjectTable* d = CellDataOf(*c);
                // The right edge is exclusive, so adjoining cells do not both match. With x at
                // 127, a cell from 0 with width 127 fails and the one starting at 127 is taken.
                if (d != nullptr && d->CellLeft() <= x && d->CellLeft() + d->CellWidth() > x) {
                    target = c;
                    break;
                }
                if (!c->HasFlag(kParCellHasRight) || !c->Next()) break;
            }
            if (target == nullptr) return false;
        } else {
            target = next;
        }
    } else if (up && par->Prev() != nullptr && par->Prev()->IsTableCell()) {
        target = RowStart(par->Prev());
    } else {
        return false;
    }
    // Going up enters the target at its last line, going down at its first. The position is
    // limited to the length of that line.
    TLine* line = up ? LastLineOf(*target) : target->FirstLine().get();
    SetCursor({target, line, std::min(Cursor().Pos, line->Length())});
    return true;
}

// Collects the properties of each cell in the row, has AppendTableRow build a row from them, and
// then sets the table id on the new cells. Text is not copied.
void TRtRTFTextIo::InsertRowCopy(TParagraph* cell) {
    if (cell == nullptr || !cell->IsTableCell()) return;
    TParagraph* first = RowStart(cell);
    std::vector<TParProps> cells;
    int32_t tableId = 0;
    for (TParagraph* c = first;; c = c->Next().get()) {
        TParProps d;
        d.ValidMask = kPropsByMask | kPropsFirstIndent | kPropsLeftIndent | kPropsRightIndent |
                      kPropsBorders | kPropsTabSet | kPropsShadingColor | kPropsShadingValue |
                      kPropsAlignment | kPropsProtection;
        if (const TParObjectTable* data = CellDataOf(*c)) {
            d.CellWidth = data->CellWidth();
            d.CellName = data->CellName();
            d.CellCommand = data->CellCommand();
            d.CellFormat = data->CellFormat();
            tableId = data->TableId();
        }
        d.BorderFlags = BorderFlagsWord(c->Border());
        d.BorderData = BorderDataWord(c->Border());
        d.Attr = c->EndAttr();
        d.IndentLeft = c->IndentLeft();
        d.IndentFirst = c->IndentFirst();
        d.IndentRight = c->IndentRight();
        d.ShadingColor = c->ShadingColor();
        d.ShadingValue = c->ShadingValue();
        d.Protected = c->HasFlag(kParProtected);
        d.Alignment = c->Alignment();
        d.TabSet = c->TabSet();
        cells.push_back(std::move(d));
        if (!c->HasFlag(kParCellHasRight) || !c->Next()) break;
    }
    // Asked before the row is added. The cursor follows into the copy only if it was in the very
    // cell passed in, not elsewhere in the row.
    const bool cursorInCell = Cursor().Par == cell;
    const bool keepWidths = Options().KeepCellWidths;
    Options().KeepCellWidths = true;  // the copy has the row's widths exactly
    TParagraph* p = first;
    AppendTableRow(p, cells);
    Options().KeepCellWidths = keepWidths;
    // p is the new row's last cell.
    TParagraph* newFirst = p;
    // Going back one step fewer than there are cells reaches the first: two steps for a row of
    // three.
    for (std::size_t i = 1; i < cells.size(); ++i) newFirst = newFirst->Prev();
    for (TParagraph* c = newFirst;; c = c->Next().get()) {
        GetParTable(*c)->SetTableId(tableId);
        if (c == p) break;
    }
    if (cursorInCell) SetCursor({newFirst, newFirst->FirstLine().get(), 0});
    FormatText(0);
    TextChanged();
}

}  // namespace lks::richtext
