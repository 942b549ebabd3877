// Attribute changes of the selection, the marked cells and the insert attribute.
#include <algorithm>

#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

// Reads the arrays without a bounds check, so i must be below the line's length. A newline is
// excluded because it may have no width and still be a place where the cursor can stand.
bool IsZeroWidthAt(const TLine& line, int32_t i) {
    return line.HasAttrs() && line.Attrs()[i].Width == 0 && line.Chars()[i] != u'\n';
}

}  // namespace

// A mask of 0 replaces the whole attribute, and another mask merges just the chosen parts. A line
// without its own attributes has nothing to store into, so the change goes to the insert
// attribute.
void TRtRTFTextPaint::SetCharAttr(TLine& line, int32_t index, const TAttr& attr, uint32_t mask) {
    if (!line.HasAttrs()) {
        if (mask == 0)
            CurrentAttr() = attr;
        else
            ApplyAttrChange(nullptr, CurrentAttr(), mask, attr, 0);
        return;
    }
    // The limit is the capacity, not the length, because ApplyAttr also sets slot 0 of an empty
    // line.
    if (index < 0 || index >= line.Capacity()) return;
    TAttr& target = line.Attrs()[index];
    if (mask == 0)
        target = attr;
    else
        ApplyAttrChange(nullptr, target, mask, attr, 0);
    if (index >= line.Length()) return;  // the line end's attribute is not measured
    const char16_t c = line.Chars()[index];
    const TFontMetrics& font = SelectFont(target);
    // Hidden text gets zero sizes, which is what SkipZeroWidth looks for.
    if (IsHidden(target)) {
        target.Width = target.Height = target.Ascent = 0;
    } else if (c != kObjectChar || !target.Style.Contains(TOneWrtStyle::afsIsObject)) {
        // At least 1, so that a visible character isn't taken for a hidden one. An object keeps
        // the size it has, as the font says nothing about it.
        target.Width = static_cast<uint16_t>(std::max(CurrentCharWidth(c), 1));
        target.Height = static_cast<uint16_t>(std::max(font.LineHeight, 1));
        target.Ascent = static_cast<uint16_t>(std::max(font.Ascent, 1));
    }
}

// Marked cells take precedence over the selection, and the insert attribute changes in either
// case. In locked mode the text is changed, but formatting, painting and caret work are left out.
void TRtRTFTextPaint::ApplyAttr(const TAttr& attr, uint32_t mask) {
    const bool locked = (outputMode_ & kOutLocked) != 0;
    bool changedText = false;
    // A null from means from the paragraph's start, a null to means up to its end.
    auto changeParagraph = [&](TParagraph& par, const TextPosition* from, const TextPosition* to,
                               bool withEnd) {
        if (par.HasFlag(kParOneAttribute)) return;
        // Must come before the first change, so that the saved state still has the old attributes.
        SaveUndo(&par, usParagraphText, ukAttributeModification);
        par.MarkForFormat();
        bool inside = from == nullptr;
        for (TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get()) {
            const int32_t start = from != nullptr && from->Line == l ? from->Pos : 0;
            if (from != nullptr && from->Line == l) inside = true;
            if (!inside) continue;
            const bool ends = to != nullptr && to->Line == l;
            // The end is exclusive: a selection from 3 to 7 changes characters 3 to 6.
            const int32_t end = ends ? to->Pos : l->Length();
            for (int32_t i = start; i < end; ++i) SetCharAttr(*l, i, attr, mask);
            if (ends) break;
        }
        if (withEnd) {
            ApplyAttrChange(nullptr, par.EndAttr(), mask, attr, 0);
            // The loop above doesn't touch an empty line, so its slot 0 is set here.
            TLine* last = LastLineOf(par);
            if (last->Length() == 0 && last->HasAttrs()) SetCharAttr(*last, 0, attr, mask);
        }
        changedText = true;
    };

    if (MarkCount() > 0) {
        for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
            if (p->HasFlag(kParMarked)) changeParagraph(*p, nullptr, nullptr, true);
    } else if (Selection().A.Par != nullptr && Selection().B.Par != nullptr) {
        const TextSelection& sel = Selection();
        // The walk below only goes forward, so it has to begin at the end that comes first in the
        // document.
        const TextPosition& first = sel.AFirst ? sel.A : sel.B;
        const TextPosition& last = sel.AFirst ? sel.B : sel.A;
        for (TParagraph* p = first.Par; p != nullptr; p = p->Next().get()) {
            const bool isFirst = p == first.Par;
            const bool isLast = p == last.Par;
            // The last paragraph's end mark lies behind the selection and keeps its attribute.
            changeParagraph(*p, isFirst ? &first : nullptr, isLast ? &last : nullptr, !isLast);
            if (isLast) break;
        }
    }
    if (changedText && !locked) {
        ReformatAll(true);
        PaintAll();
        UpdateCaret();
        ShowCaret();
    }

    ApplyAttrChange(nullptr, CurrentAttr(), mask, attr, 0);
    TParagraph* cursorPar = Cursor().Par;
    if (cursorPar != nullptr && ParagraphTextLength(*cursorPar) == 0 &&
        !(cursorPar->EndAttr() == CurrentAttr())) {
        // The empty paragraph's end takes the look; the letter keeps it, so it can be undone.
        SaveUndo(cursorPar, usParagraphText, ukAttributeModification);
        cursorPar->SetEndAttr(CurrentAttr());
    }
    if (locked) return;
    SkipZeroWidth();
    SelectFont(CurrentAttr());
    // Lines without attributes are measured with the insert attribute, so its change can affect
    // the whole text.
    if (MemoryFormat() == TRtMemoryFormat::fmPlainText) {
        FormatAll();
        PaintAll();
    }
    PostUpdateRequest(kUpdateCaretMoved);
}

// Kind 1 adds the styles and other kinds remove them, but an empty style set selects the
// all-styles mask whatever the kind. The undo callback runs only when the cursor's paragraph
// differs from the one of the previous call, so repeated changes in one paragraph report once.
void TRtRTFTextPaint::ApplyAttrAndReformat(TWrtStyle value, int kind) {
    if (readOnly_) return;
    if (Cursor().Par != lastAttrParagraph_) {
        lastAttrParagraph_ = Cursor().Par;
        if (onSaveForUNDO_) onSaveForUNDO_();
    }
    TAttr change;
    change.Style = value;
    uint32_t mask = kind == 1 ? kAttrChangeAddStyles : kAttrChangeRemoveStyles;
    if (value.Bits() == 0) mask = kAttrChangeAllStyles;
    ApplyAttr(change, mask);
    PaginateView();
    UpdateCaretMetrics();
    PaintAll();
    ShowCaret();
}

// Moves the cursor forward over hidden characters but not out of its line; if the rest of the line
// is hidden, it ends up at the line's length.
void TRtRTFTextPaint::SkipZeroWidth() {
    TextPosition cur = Cursor();
    if (cur.Line == nullptr) return;
    const int32_t start = cur.Pos;
    while (cur.Pos < cur.Line->Length() && IsZeroWidthAt(*cur.Line, cur.Pos)) ++cur.Pos;
    if (cur.Pos != start) SetCursor(cur);
}

}  // namespace lks::richtext
