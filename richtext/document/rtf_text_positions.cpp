/*
 * Translates between places in the paragraph and line chain and plain numbers, copies the selected
 * text, and selects embedded objects. Text is reached by walking the paragraphs from FirstPar and
 * the lines inside them, with one extra position counted for a paragraph end. FindPosition fills a
 * TextPosition that SetCursorPosition hands to SetCursor, while LocateObject and
 * ClearTextSelection go through SetSelectionEnds. SetSelectedObject updates selectedObjectId_
 * together with the Selected flags, but turns an inline text field into a text selection instead.
 */
#include <algorithm>

#include "richtext/document/rtf_text_io.h"
#include "richtext/document/text_object.h"

namespace lks::richtext {

int32_t TRtRTFTextIo::GetCursorCharPos() const {
    return GetCursorPosition().AbsolutePos;
}

// If par is not in the chain, the loop runs out and the totals for the whole text come back,
// including one position for the last paragraph's end. With paragraphs "abc" and "de", offset 1 in
// the second gives AbsolutePos 3 + 1 + 1 = 5.
TPositionInfo TRtRTFTextIo::GetPositionInfo(const TParagraph* par, const TLine* line,
                                            int32_t offset) const {
    TPositionInfo info;
    for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get(), ++info.ParNumber) {
        if (p == par) {
            for (const TLine* l = p->FirstLine().get(); l != nullptr && l != line;
                 l = l->Next().get()) {
                info.ParOffset += l->Length();
                ++info.LinesBefore;
            }
            info.ParOffset += offset;
            info.AbsolutePos += info.ParOffset;
            return info;
        }
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            info.AbsolutePos += l->Length();
            ++info.LinesBefore;
        }
        ++info.AbsolutePos;
    }
    return info;
}

TPositionInfo TRtRTFTextIo::GetCursorPosition() const {
    return GetPositionInfo(Cursor().Par, Cursor().Line, Cursor().Pos);
}

// The first criterion above zero wins: AbsolutePos, then LineNumber, and otherwise ParNumber with
// ParOffset. The result is true in every case, because a target past the end falls back to the end
// of the last line visited. Callers therefore have to test position.Par, which stays null when the
// walk finds nothing to stand on.
bool TRtRTFTextIo::FindPosition(const TPositionQuery& query, TextPosition& position) const {
    TParagraph* lastPar = nullptr;
    TLine* lastLine = nullptr;
    if (query.AbsolutePos > 0) {
        int32_t sum = 0;
        for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
            for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                // A position on a line break belongs to the end of the earlier line: with lines
                // "abc" and "de" in one paragraph, 3 gives the first line at Pos 3.
                if (sum + l->Length() >= query.AbsolutePos) {
                    // The lower bound matters after paragraphs without lines, which raise sum
                    // without this check and can carry it past the target.
                    position = {p, l, std::max(query.AbsolutePos - sum, 0)};
                    return true;
                }
                sum += l->Length();
                lastPar = p;
                lastLine = l;
            }
            ++sum;
        }
    } else if (query.LineNumber > 0) {
        int32_t n = 0;
        for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
            for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get(), ++n) {
                // n starts at zero, so LineNumber 1 selects the second line.
                if (n == query.LineNumber) {
                    position = {p, l, 0};
                    return true;
                }
                lastPar = p;
                lastLine = l;
            }
        }
    } else if (TParagraph* p = ParagraphAt(query.ParNumber); p != nullptr && p->FirstLine()) {
        int32_t rest = query.ParOffset;
        TLine* l = p->FirstLine().get();
        // With lines of 3 and 2 characters, ParOffset 4 leaves 1 on the second line, while 9
        // leaves 6 there and is clamped to 2.
        while (rest > l->Length() && l->Next()) {
            rest -= l->Length();
            l = l->Next().get();
        }
        position = {p, l, std::clamp(rest, 0, l->Length())};
        return true;
    } else {
        lastPar = FirstPar();
        while (lastPar != nullptr && lastPar->Next()) lastPar = lastPar->Next().get();
        lastLine = lastPar != nullptr ? GetLastLine(lastPar) : nullptr;
    }
    position = {lastPar, lastLine, lastLine != nullptr ? lastLine->Length() : 0};
    return true;
}

void TRtRTFTextIo::SetCursorPosition(const TPositionQuery& query) {
    TextPosition position;
    FindPosition(query, position);
    if (position.Par != nullptr) SetCursor(position);
}

bool TRtRTFTextIo::HasSelection() const {
    if (Selection().A.Par != nullptr && Selection().B.Par != nullptr) return true;
    // A remembered id counts only while the object table still holds an object with that id.
    return selectedObjectId_ != 0 &&
           std::any_of(TextObjects().begin(), TextObjects().end(),
                       [this](const TTextObj& r) { return r.Id == selectedObjectId_; });
}

// Returns the number of characters without the terminator. An empty chars span lifts both limits,
// so such a call measures the selection. Attributes that don't fit in attrs are dropped while the
// characters go on.
int32_t TRtRTFTextIo::CopySelection(std::span<char16_t> chars, std::span<TAttr> attrs,
                                    int32_t limit) const {
    const TextSelection& s = Selection();
    if (s.A.Par == nullptr || s.B.Par == nullptr) {
        if (!chars.empty()) chars[0] = 0;
        return 0;
    }
    const TextPosition& from = s.AFirst ? s.A : s.B;
    const TextPosition& to = s.AFirst ? s.B : s.A;
    const bool hasCharBuffer = !chars.empty();
    const bool rich = MemoryFormat() == TRtMemoryFormat::fmRichText;
    int32_t count = 0;
    auto room = [&] { return !hasCharBuffer || (count < limit && count < std::ssize(chars)); };
    auto put = [&](char16_t c, const TAttr& attr) {
        if (hasCharBuffer) chars[count] = c;
        if (count < std::ssize(attrs)) attrs[count] = attr;
        ++count;
    };
    for (const TParagraph* p = from.Par; p != nullptr && room(); p = p->Next().get()) {
        const TLine* l = p == from.Par ? from.Line : p->FirstLine().get();
        int32_t i = p == from.Par ? from.Pos : 0;
        for (; l != nullptr && room(); l = l->Next().get(), i = 0) {
            const int32_t end = (p == to.Par && l == to.Line) ? to.Pos : l->Length();
            for (; i < end && room(); ++i) {
                // Zero characters are skipped, so the count can be smaller than the distance
                // between the two ends.
                if (l->Chars()[i] == 0) continue;
                put(l->Chars()[i], rich && l->HasAttrs() ? l->Attrs()[i] : CurrentAttr());
            }
            if (p == to.Par && l == to.Line) break;
        }
        if (p == to.Par) break;
        if (room()) put(u'\r', CurrentAttr());
    }
    // The terminator needs a free slot: a buffer of 10 filled under a limit of 10 gets none, while
    // a limit of 9 leaves room for it.
    if (hasCharBuffer && count < std::ssize(chars)) chars[count] = 0;
    return count;
}

// Each requested end is moved to enclose the single object character, from i to i + 1. The scan
// continues after a match, so the last matching character decides, and without a match the
// selection is stored as it was.
void TRtRTFTextIo::LocateObject(uint16_t id, bool setStart, bool setEnd) {
    TextSelection selection = Selection();
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            // A line without attributes holds no object.
            if (!l->HasAttrs()) continue;
            for (int32_t i = 0; i < l->Length(); ++i) {
                const TAttr& attr = l->Attrs()[i];
                if (l->Chars()[i] != kObjectChar ||
                    !attr.Style.Contains(TOneWrtStyle::afsIsObject) || attr.Tag != id)
                    continue;
                if (setStart) selection.A = {p, l, i};
                if (setEnd) selection.B = {p, l, i + 1};
                selection.AFirst = true;
            }
        }
    }
    SetSelectionEnds(selection);
}

void TRtRTFTextIo::ClearTextSelection() {
    SetSelectionEnds({});
}

// Other objects are deselected and reported before the new one is marked, so callbacks for them
// run while selectedObjectId_ is 0. The record is compared by address and must be the stored
// element itself, not a copy. Null deselects every object but leaves the text selection alone.
void TRtRTFTextIo::SetSelectedObject(TTextObj* record) {
    if (record != nullptr) ClearTextSelection();
    selectedObjectId_ = 0;
    if (record == nullptr) SelectObject(nullptr, false);
    ForEachTextObject([&](TTextObj& r) {
        if (&r == record || !r.Selected) return;
        r.Selected = false;
        SelectObject(&r, false);
        if (objectSelectionChanged_) objectSelectionChanged_(r);
    });
    if (record == nullptr || record->Selected) {
        if (record != nullptr) selectedObjectId_ = record->Id;
        return;
    }
    // Here neither the id nor the Selected flag is set; the selected text range alone represents
    // the field. The text selection was cleared above, so LocateObject starts from empty ends.
    if (record->Object && record->Object->IsTextField() && record->ObjMode == omInLine) {
        LocateObject(record->Id, true, true);
        return;
    }
    selectedObjectId_ = record->Id;
    record->Selected = true;
    if (record->Object) record->Object->SetTextObj(record);
    SelectObject(record, true);
    if (objectSelectionChanged_) objectSelectionChanged_(*record);
}

}  // namespace lks::richtext
