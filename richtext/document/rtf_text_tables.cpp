/*
 * Keeps the lists that paragraphs and characters refer to by number, and builds table rows from
 * cell descriptions. Tables, footnotes and nested rows get numeric keys; for footnotes and nested
 * rows 0 means none. AppendTableRow places any described object, reuses or inserts a paragraph per
 * cell, links neighbouring cells by flags, stores the cell geometry through GetParTable and hands
 * the text to FillLine. Each cell takes the last key of the table list, so a table must be added
 * before its rows. The building_ flag is set while a row is made and is also read when undo steps
 * are recorded.
 */
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "richtext/document/rtf_text.h"

namespace lks::richtext {
namespace {

// The first count code points of a UTF-8 string.
std::string CutCodePoints(std::string_view s, size_t count) {
    // Bytes of the form 10xxxxxx continue a character and are not counted; the loop stops at the
    // first byte of character count + 1. With "aéb" and count 2 it stops at the b, after three
    // bytes, so a character is not split. Shorter strings come back whole.
    size_t i = 0;
    for (size_t seen = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == count) break;
    }
    return std::string(s.substr(0, i));
}

uint8_t ToCellUnits(int value) {
    // Cell positions are stored in one byte; clamping makes 300 into 255 and -5 into 0, where a
    // bare cast would wrap.
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Counted in code points, not bytes; SetTable cuts names to it.
constexpr size_t kTableNameMax = 100;
// Largest key that fits into 16 bits. As 0 is not handed out, it is also the greatest possible
// number of footnotes or nested rows.
constexpr uint32_t kMaxTag = 0xFFFF;

}  // namespace

// ------------------------------------------------------------------ keyed lists

const NumberStyleRec& TRtRTFText::GetParNumberStyle(const TParagraph& par) {
    const int level = par.OutlineLevel() & 0x0F;
    // A paragraph in the outline without a number style of its own takes the style of its level:
    // level 3 gives outlineStyles_[2].
    if (level >= 1 && level <= kOutlineLevels && par.NumberStyle() == 0) {
        return outlineStyles_[level - 1];
    }
    if (const auto* item = numberStyles_.Find(par.NumberStyle())) return item->Data;
    // A number that is no key in the list may still be the Kind of an outline style. The first
    // outline style is the last resort, so the returned reference is valid for any paragraph.
    for (const auto& style : outlineStyles_) {
        if (style.Kind == par.NumberStyle()) return style;
    }
    return outlineStyles_[0];
}

int32_t TRtRTFText::AddTable(std::string_view name, int32_t gap, int32_t leftOffset,
                             int32_t rightOffset) {
    // The record wants left, right, gap, while the parameters start with the gap; keep the order
    // in mind when changing either.
    return tableList_.AddName(name, TableItem{leftOffset, rightOffset, gap});
}

void TRtRTFText::SetTable(int32_t key, std::string_view name, int32_t gap, int32_t leftOffset,
                          int32_t rightOffset) {
    const std::string cut = CutCodePoints(name, kTableNameMax);
    tableList_.SetItem(&cut, TableItem{leftOffset, rightOffset, gap}, key);
}

FootnoteRec* TRtRTFText::AddFootnote(char16_t mark, int32_t number, std::string_view name) {
    uint32_t largest = 0;
    for (const auto& f : footnotes_) largest = std::max<uint32_t>(largest, f.Key);
    // Normally one above the largest key, so keys 1, 2, 5 give 6 and gaps stay unused. Counting in
    // 32 bits lets 65535 + 1 show up as too large instead of wrapping to 0.
    uint32_t key = largest + 1;
    if (key > kMaxTag) {
        // Keys are 16-bit tags: take the smallest one not in use.
        std::vector<bool> used(kMaxTag + 1);
        for (const auto& f : footnotes_) used[f.Key] = true;
        // The search starts at 1 because FindFootnote takes 0 as no footnote.
        key = 1;
        while (key <= kMaxTag && used[key]) ++key;
        if (key > kMaxTag) throw std::length_error("too many footnotes in one text");
    }
    FootnoteRec rec;
    rec.MarkChar = mark;
    rec.Number = number;
    rec.Key = static_cast<uint16_t>(key);
    rec.Name = std::string(name);
    footnotes_.push_back(std::move(rec));
    return &footnotes_.back();
}

uint16_t TRtRTFText::AddNestedRow(std::vector<int32_t> cellRights,
                                  std::vector<uint8_t> cellBorders) {
    if (nestedRows_.size() >= kMaxTag) throw std::length_error("too many nested rows in one text");
    NestedRowRec rec;
    // The key is the position plus one, and FindNestedRow indexes by it directly. Removing or
    // reordering entries would make existing keys point at other rows.
    rec.Key = static_cast<uint16_t>(nestedRows_.size() + 1);
    rec.CellRights = std::move(cellRights);
    rec.CellBorders = std::move(cellBorders);
    // One border byte per cell: missing ones become 0, surplus ones are cut off. Three right edges
    // with one border byte give that byte followed by two zeros.
    rec.CellBorders.resize(rec.CellRights.size(), 0);
    nestedRows_.push_back(std::move(rec));
    return nestedRows_.back().Key;
}

const NestedRowRec* TRtRTFText::FindNestedRow(uint16_t key) const {
    if (key == 0 || key > nestedRows_.size()) return nullptr;
    return &nestedRows_[key - 1u];
}

FootnoteRec* TRtRTFText::FindFootnote(uint16_t key) {
    if (key == 0) return nullptr;
    for (auto& f : footnotes_) {
        if (f.Key == key) return &f;
    }
    return nullptr;
}

void TRtRTFText::CompactTabTable() {
    TTextHeader& h = *header_;
    TTabSet occupied;
    for (int i = 0; i < kTabTableSize; ++i) {
        // A slot is in use when either of its two positions is set.
        if (h.TabLayoutPositions()[i] != 0 || h.TabPositions()[i] != 0) occupied.Include(i);
    }
    TTabSet referenced;
    for (const TParagraph* p = firstPar_.get(); p != nullptr; p = p->Next().get()) {
        referenced = referenced | p->TabSet();
        // Once the paragraphs refer to exactly the occupied slots there is nothing to free, and
        // the rest of the text need not be searched.
        if (referenced == occupied) {
            ReportError(kErrorTabTableFull);
            return;
        }
    }
    bool emptied = false;
    for (int i = 0; i < kTabTableSize; ++i) {
        // Freed slots are zeroed in place and the others are not moved, since paragraphs refer to
        // slots by index. With slots 0, 1, 2 occupied and 0, 2 referenced, only slot 1 is emptied.
        if (referenced.Contains(i) || !occupied.Contains(i)) continue;
        h.TabPositions()[i] = 0;
        h.TabLayoutPositions()[i] = 0;
        emptied = true;
    }
    if (!emptied) ReportError(kErrorTabTableFull);
}

void TRtRTFText::ReportError(int code) {
    // Without a handler the code is dropped silently.
    if (events_.OnError) events_.OnError(code);
}

// ------------------------------------------------------------------ cells and rows

TParObjectTable* TRtRTFText::GetParTable(TParagraph& par) {
    for (TParObject* o = par.ParObjects().get(); o != nullptr; o = o->Next().get()) {
        // The first cell record found is used. Both ways out of this method also leave
        // currentCellData_ pointing at the record returned.
        if (auto* cell = dynamic_cast<TParObjectTable*>(o)) {
            currentCellData_ = cell;
            return cell;
        }
    }
    auto cell = std::make_unique<TParObjectTable>();
    // The new record goes in front and takes the existing chain behind it, so the paragraph's
    // other objects are kept. The plain pointer is taken before ownership moves to the paragraph.
    cell->SetNext(std::move(par.ParObjects()));
    currentCellData_ = cell.get();
    par.SetParObjects(std::move(cell));
    return currentCellData_;
}

TParBandObject* TRtRTFText::GetParBand(TParagraph& par) const {
    if (!par.HasFlag(kParMergeStart | kParMergeEnd)) return nullptr;
    for (TParObject* o = par.ParObjects().get(); o != nullptr; o = o->Next().get()) {
        if (auto* band = dynamic_cast<TParBandObject*>(o)) return band;
    }
    return nullptr;
}

void TRtRTFText::FreeParObjects(TParagraph& par) {
    for (const TParObject* o = par.ParObjects().get(); o != nullptr; o = o->Next().get()) {
        // currentCellData_ does not own its record; it is cleared before the chain is destroyed so
        // that it cannot point at freed memory.
        if (o == currentCellData_) currentCellData_ = nullptr;
    }
    par.ParObjects().reset();
}

void TRtRTFText::FillLine(TLine& line, std::u16string_view text, const TParProps& props,
                          const TTextObj* object) {
    const int32_t length =
        std::min<int32_t>(static_cast<int32_t>(text.size()), line.Capacity() - 1);
    std::copy_n(text.data(), length, line.Chars().data());
    line.Chars()[length] = u'\0';
    line.SetLength(length);
    if (!line.HasAttrs()) return;
    TAttr attr = props.Attr;
    // An object's id and flag go on top of the common attribute; the per-character attributes are
    // not used then. Otherwise the first of those, if there is one, is the base for the whole
    // line.
    if (object != nullptr) {
        attr.Tag = object->Id;
        attr.Style.Include(TOneWrtStyle::afsIsObject);
    } else if (!props.Attrs.empty()) {
        attr = props.Attrs.front();
    }
    std::fill(line.Attrs().begin(), line.Attrs().end(), attr);
    if (object == nullptr && !props.Attrs.empty()) {
        // Attributes given singly replace the base, character by character and no further than the
        // text. The entry behind the last character takes the last one given: "ab" with x, y ends
        // with y.
        const int32_t given = std::min<int32_t>(static_cast<int32_t>(props.Attrs.size()), length);
        std::copy_n(props.Attrs.begin(), given, line.Attrs().begin());
        if (given > 0) line.Attrs()[length] = props.Attrs[given - 1];
    }
}

TTextObj* TRtRTFText::PlaceDescribedObject(TParProps& d) {
    if (!d.Object) return nullptr;
    // A size set beforehand is kept; only an object without one gets its natural size.
    if (!d.Object->SizeSet()) {
        d.Object->SetWidthTW(d.Object->GetNaturalWidth());
        d.Object->SetHeightTW(d.Object->GetNaturalHeight());
    }
    TTextObj* record = AddTextObject(d.Object);
    record->Width = d.Object->WidthTW();
    record->Height = d.Object->HeightTW();
    // The caller's description is changed too: it receives the record, which the text owns.
    d.TextObject = record;
    return record;
}

bool TRtRTFText::AppendTableRow(TParagraph*& p, std::span<TParProps> cells) {
    // The former value is also what the method returns, so the caller can tell whether building
    // was already under way.
    const bool previous = building_;
    building_ = true;
    struct RestoreBuilding {
        bool& flag;
        bool value;
        // Runs on every way out, including exceptions, so nested building falls back to the outer
        // state.
        ~RestoreBuilding() { flag = value; }
    } restore{building_, previous};

    const int n = static_cast<int>(cells.size());
    if (n == 0) return previous;
    if (p == nullptr) {
        p = firstPar_.get();
        while (p != nullptr && p->Next()) p = p->Next().get();
    }
    // If p is inside a row, move on to the row's last cell, so that the new row follows the old
    // one and does not split it.
    if (p != nullptr && p->IsTableCell()) {
        while (p->HasFlag(kParCellHasRight) && p->Next()) p = p->Next().get();
    }

    std::vector<int> widths(n), lefts(n);
    // A row is 255 units wide. A zero width in the first cell means equal shares, with the
    // remainder spread from the left: four cells get 64, 64, 64, 63 and start at 0, 64, 128, 192.
    if (cells[0].CellWidth == 0) {
        const int base = 255 / n, rest = 255 % n;
        for (int i = 0; i < n; ++i) widths[i] = base + (i < rest ? 1 : 0);
    } else {
        for (int i = 0; i < n; ++i) widths[i] = cells[i].CellWidth;
    }
    for (int i = 1; i < n; ++i) lefts[i] = lefts[i - 1] + widths[i - 1];

    for (int i = 0; i < n; ++i) {
        TParProps& d = cells[i];
        std::u16string text = d.Text;
        TTextObj* record = PlaceDescribedObject(d);
        if (record != nullptr) text.assign(1, kObjectChar);
        const int32_t capacity = static_cast<int32_t>(text.size()) + 4;
        TParagraph* only = firstPar_.get();
        // A text of one paragraph with one empty line becomes the first cell; otherwise an empty
        // paragraph would remain in front of the table.
        const bool reuse = only != nullptr && !only->Next() && only->FirstLine() &&
                           !only->FirstLine()->Next() && only->FirstLine()->Length() == 0;
        if (reuse) {
            p = only;
            if (options_.UndoForRows) SaveUndo(p, 1, 2);
            // The blank keeps the next pass from finding this paragraph empty again and using it
            // for the second cell as well.
            if (text.empty()) text.assign(1, u' ');
            ReallocLine(*p->FirstLine(), static_cast<int32_t>(text.size()) + 4);
        } else {
            // Computed before the call, because InsertParagraph moves p on to the new paragraph.
            const int32_t index = p != nullptr ? p->ParIndex() + 1 : 0;
            InsertParagraph(p, capacity);
            p->SetParIndex(index);
            // Recorded after the insertion, since SaveUndo needs a paragraph that is already in
            // the text.
            if (options_.UndoForRows) SaveUndo(p, 8, 2);
        }

        p->SetParFlags(kParTableCell | kParNeedsFormat);
        // The first cell has no left neighbour and the last no right one; code that walks a row
        // relies on these flags to find its ends.
        if (i < n - 1) p->SetParFlags(p->ParFlags() | kParCellHasRight);
        if (i > 0) p->SetParFlags(p->ParFlags() | kParCellHasLeft);
        p->TabSet().Clear();

        TParObjectTable* cell = GetParTable(*p);
        cell->SetCellLeft(ToCellUnits(lefts[i]));
        // The width is limited so that left plus width stays within 255: a cell at 200 with width
        // 100 gets 55, one that starts beyond the edge gets 0.
        cell->SetCellWidth(ToCellUnits(std::min(widths[i], 255 - lefts[i])));
        cell->SetCellName(d.CellName);
        cell->SetCellFormat(d.CellFormat);
        cell->SetCellCommand(d.CellCommand);
        // The last cell is widened to fill the row: two cells of 100 become 100 and 155.
        if (i == n - 1 && !options_.KeepCellWidths && cell->CellLeft() + cell->CellWidth() < 255) {
            cell->SetCellWidth(static_cast<uint8_t>(255 - cell->CellLeft()));
        }
        cell->SetTableId(tableList_.LastKey());

        if (d.ValidMask & kPropsByMask) {
            ApplyParProps(*p, d, *header_);
        } else {
            p->SetIndentFirst(static_cast<int16_t>(d.IndentFirst));
            p->SetIndentLeft(static_cast<int16_t>(d.IndentLeft));
            p->SetIndentRight(static_cast<int16_t>(d.IndentRight));
            p->SetSpaceBefore(static_cast<int16_t>(d.SpaceBefore));
            p->SetLineSpacing(static_cast<int16_t>(d.LineSpacing));
            p->SetAlignment(d.Alignment);
            p->SetBorder(BorderFromWords(d.BorderFlags, d.BorderData));
            p->SetShadingValue(d.ShadingValue);
            p->SetShadingColor(d.ShadingColor);
        }
        p->SetEndAttr(d.Attrs.empty() ? d.Attr : d.Attrs.front());
        // Comes last, when the line has room for the text and its closing NUL.
        FillLine(*p->FirstLine(), text, d, record);
    }
    return previous;
}

}  // namespace lks::richtext
