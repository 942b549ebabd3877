/*
 * Moves the caret by character, word, line, page or click, and keeps the selection, edit fields
 * and hot text in step with it. While the caret is still in its old place, StartSelectionAtCaret
 * sets the anchor and RememberCaret stores the way back. Then the caret is set,
 * CheckFieldModeCaret may correct it, and AfterMove or its like extends the selection and
 * notifies. Between calls wantedX_ keeps the x for vertical moves, extending_ tells that a
 * selection is growing, and the remembered caret is where a refused move returns to.
 */
#include <algorithm>

#include "platform/scope_guard.h"
#include "richtext/editor/text_input.h"

namespace lks::richtext {
namespace {

// The wanted caret x that stands for "the end of the line".
constexpr int32_t kWantedLineEnd = 1 << 29;
// The wanted caret x is taken from the caret on the next vertical move.
constexpr int32_t kWantedFromCaret = -1;

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// A character above U+FFFF takes two units, high then low: U+1F600 is D83D DE00. StepLeft and
// StepRight use this pair of tests so that the caret does not stop between the halves.
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// StepLeft, StepRight, CursorWordRight and LineMove pass over paragraphs that fail this test.
bool IsVisible(const TParagraph& par) {
    return !par.HasFlag(kParHidden);
}

}  // namespace

// Splits text into two classes for the word moves: 1 for units below 'A' that are not digits, 0
// for digits and everything from 'A' up. So "abc-12" falls into the three runs "abc", "-" and
// "12", while "a_1" is one run, since '_' is 0x5F.
int TRtRTFTextInput::CharClass(char16_t c) {
    return (c < 0x41 && !(c >= u'0' && c <= u'9')) ? 1 : 0;
}

// ------------------------------------------------------------------ order and marks

bool TRtRTFTextInput::PositionBefore(const TextPosition& a, const TextPosition& b) const {
    // A strict order: equal positions give false, which SetSelection relies on for its AFirst
    // flag.
    if (a.Par == b.Par) {
        if (a.Line == b.Line) return a.Pos < b.Pos;
        // Lines and paragraphs carry no index to compare, so order is found by walking forward
        // from a until b turns up. The cost grows with the distance, and with the rest of the
        // chain when b lies earlier.
        for (const TLine* l = a.Line; l != nullptr; l = l->Next().get())
            if (l == b.Line) return true;
        return false;
    }
    for (const TParagraph* p = a.Par; p != nullptr; p = p->Next().get())
        if (p == b.Par) return true;
    return false;
}

// Changes flags only; painting is left to the caller.
void TRtRTFTextInput::ClearLineMarks() {
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            l->SetLineFlags(l->LineFlags() & ~kLineSelectionMarks);
}

// ------------------------------------------------------------------ selection

void TRtRTFTextInput::SetNoBlockMarking(bool value) {
    if (value == noBlockMarking_) return;
    // The old selection is cleared before marking is switched off. Switching it on again brings
    // nothing back.
    if (value) SetSelection(nullptr, nullptr, true, false, 0);
    noBlockMarking_ = value;
}

// Works in three ways: a null paragraph clears the selection, extend false sets end A and leaves B
// empty, extend true keeps A and moves B. An A without a B is just an anchor, and the rest of the
// code tests B.Par to tell the two apart.
void TRtRTFTextInput::SetSelection(TParagraph* par, TLine* line, bool repaint, bool extend,
                                   int32_t offset) {
    // Clearing gets through even when marking is off, because it comes with a null paragraph.
    if (noBlockMarking_ && par != nullptr) return;
    if (inputNotify_.OnBeforeInput) inputNotify_.OnBeforeInput();
    deleteMarkedAsText_ = false;
    if (!extend && MarkCount() > 0) {
        UnmarkAllParagraphs();
        if (repaint) PaintAll();
    }
    // The caller's offset may lie past the line, so it is brought into 0 to Length before it is
    // stored or compared.
    if (line != nullptr) offset = std::clamp(offset, 0, line->Length());
    TextSelection sel = Selection();
    if (extend && sel.A.Par != nullptr && par != nullptr && line != nullptr) {
        const TextPosition end{par, line, offset};
        // The end has not moved, so marks, painting and the update request are spared.
        if (sel.B.Par != nullptr && sel.B == end) return;
        // Two different table cells are marked as a range of whole cells, if MarkCellRange accepts
        // them. Line marks are then cleared, as the two kinds of marking exclude each other; if it
        // declines, the text is marked line by line below.
        if (!keepCells_ && sel.A.Par != par && sel.A.Par->IsTableCell() && par->IsTableCell() &&
            MarkCellRange(sel.A.Par, par)) {
            ClearLineMarks();
            sel.B = end;
            SetSelectionEnds(sel);
            PaintAll();
            return;
        }
        // Paragraph marks left by an earlier cell range must go before lines are marked.
        if (MarkCount() > 0) UnmarkAllParagraphs();
        sel.B = end;
        // A stays the fixed end even when the caret passes it; just this flag turns over. With
        // both ends equal it is true.
        sel.AFirst = !PositionBefore(end, sel.A);
        const TextPosition& first = sel.AFirst ? sel.A : sel.B;
        const TextPosition& last = sel.AFirst ? sel.B : sel.A;
        ClearLineMarks();
        bool marking = false;
        for (TParagraph* p = first.Par; p != nullptr; p = p->Next().get()) {
            for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                if (l == first.Line) marking = true;
                if (marking) {
                    l->SetLineFlags(l->LineFlags() | kLineInSelection);
                    if (l != last.Line) l->SetLineFlags(l->LineFlags() | kLineSelectedWithEnd);
                }
                if (l == last.Line) marking = false;
            }
            if (p == last.Par) break;
        }
        SetSelectionEnds(sel);
        if (repaint) PaintAll();
        PostUpdateRequest(kUpdateSelection);
        return;
    }
    // A bare anchor shows nothing, so dropping or replacing one needs no repaint and no update
    // request.
    const bool had = sel.A.Par != nullptr && sel.B.Par != nullptr;
    ClearLineMarks();
    if (par != nullptr && line != nullptr)
        SetSelectionEnds({{par, line, offset}, {}, true});
    else
        SetSelectionEnds({});
    if (par == nullptr) extending_ = false;
    if (had) {
        if (repaint) PaintAll();
        PostUpdateRequest(kUpdateSelection);
    }
}

// Must run before the caret moves, since the anchor is taken from the caret's present place.
// ExtendToCaret then does the other half after the move.
void TRtRTFTextInput::StartSelectionAtCaret(bool extend) {
    const TextPosition& cur = Cursor();
    if (!extend) {
        extending_ = false;
        // An anchor without a second end is dropped too, or a later extending move could go on
        // from it.
        if (Selection().A.Par != nullptr || MarkCount() > 0)
            SetSelection(nullptr, nullptr, true, false, 0);
        return;
    }
    const TextSelection& sel = Selection();
    // An anchor is reused while extending_ is set, or when the selection's moving end is exactly
    // at the caret. Otherwise the caret has gone elsewhere in the meantime and a new anchor is set
    // there.
    const bool continues =
        sel.A.Par != nullptr && (extending_ || (sel.B.Par != nullptr && sel.B == cur));
    if (!continues) SetSelection(cur.Par, cur.Line, false, false, cur.Pos);
    // Set after SetSelection, so that later extending moves keep this anchor.
    extending_ = true;
}

void TRtRTFTextInput::ExtendToCaret() {
    const TextPosition& cur = Cursor();
    if (cur.Par == nullptr) return;
    SetSelection(cur.Par, cur.Line, true, true, cur.Pos);
}

// Gives the last paragraph of a selection that reaches just its very start, so none of its text is
// selected. From the middle of paragraph 1 to offset 0 of paragraph 3 the result is paragraph 3; a
// selection within one paragraph gives null.
TParagraph* TRtRTFTextInput::GetExcludedEndParagraph() const {
    const TextSelection& sel = Selection();
    if (sel.A.Par == nullptr || sel.B.Par == nullptr) return nullptr;
    const TextPosition& last = sel.AFirst ? sel.B : sel.A;
    const TextPosition& first = sel.AFirst ? sel.A : sel.B;
    if (first.Par != last.Par && last.Pos == 0 && last.Line == last.Par->FirstLine().get())
        return last.Par;
    return nullptr;
}

// The selection is brought up to the caret first, so that the notifications find both in
// agreement.
void TRtRTFTextInput::AfterMove(bool extend, bool showCaret) {
    if (extend) ExtendToCaret();
    NotifyEditState();
    if (showCaret)
        ShowCaret();
    else if (inputNotify_.OnCaretPosition)
        inputNotify_.OnCaretPosition();
}

// Offers the movement to a neighbouring edit box. True means that box has taken it, and the
// callers then return at once without AfterMove; false leaves the caret to this box.
bool TRtRTFTextInput::PassToNextBox(bool up, char16_t ch) {
    if (!boxModes_.Contains(TRtEditBoxMode::rtemCheckCursorMovement) ||
        !boxEvents_.OnEditBoxCursorLeaves)
        return false;
    TRtRTFTextInput* next = boxEvents_.OnEditBoxCursorLeaves(up, ch);
    // A handler may answer with this very box, which counts as no neighbour and avoids a call back
    // into itself.
    if (next == nullptr || next == this) return false;
    next->InputCharAt(up, 0, this, ch);
    return true;
}

// ------------------------------------------------------------------ cursor commands

void TRtRTFTextInput::CursorCommand(int kind, bool extend) {
    if ((OutputMode() & kOutNoHitTest) != 0 || Cursor().Par == nullptr) return;
    // Shared by the commands with a fixed target. The anchor and the remembered caret are taken
    // before PlaceCaret, because both need the old position.
    auto place = [&](TParagraph* par, TLine* line, int32_t offset) {
        StartSelectionAtCaret(extend);
        // With search off, a field check falls back to the old caret instead of looking for the
        // next field.
        RememberCaret(offset > Cursor().Pos, false);
        PlaceCaret(par, line, offset);
        if (extend) ExtendToCaret();
        NotifyEditState();
        ShowCaret();
    };
    const TextPosition cur = Cursor();
    switch (kind) {
        case ckLineStart:
            wantedX_ = 0;
            place(cur.Par, cur.Line, 0);
            break;
        case ckLineEnd: {
            wantedX_ = kWantedLineEnd;
            // For a wrapped line "ab " of length 3 the caret goes to 2, after the "b". Offset 3
            // would be the same place as the start of the next line.
            int32_t end = cur.Line->Length();
            // A line ends before its line feed; a wrapped line before its last blank.
            if (end > 0 && (cur.Line->Chars()[end - 1] == kLineFeedChar || cur.Line->Next())) --end;
            place(cur.Par, cur.Line, end);
            break;
        }
        case ckPageUp:
            PageMove(false, extend);
            break;
        case ckPageDown:
            PageMove(true, extend);
            break;
        case ckTextStart:
            wantedX_ = 0;
            place(FirstPar(), FirstPar()->FirstLine().get(), 0);
            break;
        case ckTextEnd: {
            // Stored before the move, so that a following line up aims at the line's end and not
            // at a measured x.
            wantedX_ = kWantedLineEnd;
            TParagraph* last = FirstPar();
            while (last->Next()) last = last->Next().get();
            TLine* line = LastLineOf(*last);
            place(last, line, line->Length());
            break;
        }
        case ckLeft:
            CursorLeft(1, extend, true);
            break;
        case ckRight:
            CursorRight(1, extend, true);
            break;
        case ckLineUp:
            CursorLineUp(1, extend, true, true);
            break;
        case ckLineDown:
            CursorLineDown(1, extend, true, true);
            break;
        case ckWordLeft:
            CursorWordLeft(1, extend, true);
            break;
        case ckWordRight:
            CursorWordRight(1, extend, true);
            break;
        case ckWindowTop:
        case ckWindowBottom: {
            const int32_t top = VertScrollPos();
            // Line positions are in layout units, so the window height is converted before the two
            // are compared.
            const int32_t bottom = top + ScreenToLayout(ClientHeight());
            TParagraph* foundPar = nullptr;
            TLine* foundLine = nullptr;
            for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
                for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                    // The top search stops at the first line that starts at or below the window's
                    // top, with one unit of tolerance.
                    if (kind == ckWindowTop && l->Y() >= top - 1) {
                        foundPar = p;
                        foundLine = l;
                        break;
                    }
                    if (kind == ckWindowBottom && l->Y() + l->Height() <= bottom) {
                        foundPar = p;
                        foundLine = l;
                    }
                }
                if (kind == ckWindowTop && foundPar != nullptr) break;
            }
            // The character offset is carried over, not the x. If no line qualifies the caret
            // stays where it is.
            if (foundPar != nullptr) place(foundPar, foundLine, cur.Pos);
            break;
        }
        case ckSelectionLater:
        case ckSelectionEarlier: {
            const TextSelection& sel = Selection();
            if (sel.A.Par == nullptr || sel.B.Par == nullptr) break;
            const bool later = kind == ckSelectionLater;
            // B is the later end when AFirst is true. Asking for the later end with AFirst true,
            // or the earlier one with AFirst false, therefore gives B; the two other cases give A.
            const TextPosition& to = (later == sel.AFirst) ? sel.B : sel.A;
            SetCursor(to);
            break;
        }
        default:
            break;
    }
}

// ------------------------------------------------------------------ horizontal moves

bool TRtRTFTextInput::StepLeft(bool extend) {
    // Takes one raw step and returns false when no visible paragraph lies before. The anchor, the
    // field check and the notifications are the business of CursorLeft and CursorWordLeft.
    TextPosition cur = Cursor();
    cur.Pos = std::clamp(cur.Pos, 0, cur.Line->Length());
    if (cur.Pos == 0) {
        if (cur.Line->Prev() != nullptr) {
            // Within a table cell the wanted x is kept as it is.
            wantedX_ = cur.Par->IsTableCell() ? wantedX_ : kWantedLineEnd;
            TLine* prev = cur.Line->Prev();
            // The end of a wrapped line and the start of the next are one place, so the step goes
            // before the last character: from the line after "ab " to offset 2. The lower bound of
            // 0 covers an empty line.
            SetCursor({cur.Par, prev, std::max(prev->Length() - 1, 0)});
            return true;
        }
        TParagraph* prev = cur.Par->Prev();
        while (prev != nullptr && !IsVisible(*prev)) prev = prev->Prev();
        if (prev == nullptr) return false;
        // The wanted x turns to the line end just between two ordinary paragraphs; if either is a
        // cell it is left alone.
        if (!prev->IsTableCell() && !cur.Par->IsTableCell()) wantedX_ = kWantedLineEnd;
        TLine* last = LastLineOf(*prev);
        // A paragraph's end is a position of its own, unlike the end of a wrapped line, so the
        // full length is used.
        SetCursor({prev, last, last->Length()});
        (void)extend;
        return true;
    }
    --cur.Pos;
    // With a pair at 4 and 5, a step from 6 first reaches 5, between the halves, and goes on to 4.
    if (cur.Pos > 0 && IsLowSurrogate(cur.Line->Chars()[cur.Pos]) &&
        IsHighSurrogate(cur.Line->Chars()[cur.Pos - 1]))
        --cur.Pos;
    SetCursor(cur);
    return true;
}

bool TRtRTFTextInput::StepRight(bool extend) {
    (void)extend;
    // The counterpart of StepLeft, with false when no visible paragraph follows.
    TextPosition cur = Cursor();
    cur.Pos = std::clamp(cur.Pos, 0, cur.Line->Length());
    // The last position of a wrapped line is the first of the next one.
    const bool atEnd =
        cur.Line->Next() ? cur.Pos >= cur.Line->Length() - 1 : cur.Pos >= cur.Line->Length();
    if (atEnd) {
        if (cur.Line->Next()) {
            SetCursor({cur.Par, cur.Line->Next().get(), 0});
            wantedX_ = 0;
            return true;
        }
        TParagraph* next = cur.Par->Next().get();
        while (next != nullptr && !IsVisible(*next)) next = next->Next().get();
        if (next == nullptr) return false;
        // Leaving a cell flagged kParCellHasRight keeps the wanted x; in the other cases it starts
        // again at the left edge.
        if (!(cur.Par->IsTableCell() && cur.Par->HasFlag(kParCellHasRight))) wantedX_ = 0;
        SetCursor({next, next->FirstLine().get(), 0});
        return true;
    }
    ++cur.Pos;
    // With a pair at 4 and 5, a step from 4 first reaches 5 and goes on to 6.
    if (cur.Pos < cur.Line->Length() && IsLowSurrogate(cur.Line->Chars()[cur.Pos]) &&
        IsHighSurrogate(cur.Line->Chars()[cur.Pos - 1]))
        ++cur.Pos;
    SetCursor(cur);
    return true;
}

void TRtRTFTextInput::CursorLeft(int n, bool extend, bool showCaret) {
    if ((OutputMode() & kOutNoHitTest) != 0 || Cursor().Par == nullptr) return;
    // The earlier value is put back on every way out, so a move started from within another does
    // not end the outer one's state. LineMove reads moving_ to leave an already remembered caret
    // alone.
    const bool wasMoving = moving_;
    moving_ = true;
    platform::Finally done([&] { moving_ = wasMoving; });
    for (int i = 0; i < n; ++i) {
        if (AtTextStart()) {
            if (PassToNextBox(true, 0)) return;
            break;
        }
        // Done anew for each step, so that the field check returns to the start of this step and
        // not of the whole run.
        StartSelectionAtCaret(extend);
        RememberCaret(false, true);
        // A step onto a character that takes no room does not count.
        for (int guard = 0; guard < 10000; ++guard) {
            // Going left, the character passed is the one the caret now stands before, so its
            // width is tested after the step. The guard bounds the loop over long stretches
            // without width.
            if (!StepLeft(extend)) break;
            const TextPosition& c = Cursor();
            // One raw step is enough for programmatic input, at a line's end, on a line without
            // attributes, and on an object character even when its width is 0.
            if (programmaticInput_ || c.Pos >= c.Line->Length() || !c.Line->HasAttrs() ||
                c.Line->Attrs()[c.Pos].Width != 0 || c.Line->Chars()[c.Pos] == kObjectChar)
                break;
        }
        // A step over a line start may have set kWantedLineEnd, which is kept so that up and down
        // go to line ends. After other steps the x is measured afresh by the next vertical move.
        if (wantedX_ != kWantedLineEnd) wantedX_ = kWantedFromCaret;
        // False means the caret was moved into a field or put back, so the remaining steps are
        // dropped.
        if (!CheckFieldModeCaret()) break;
    }
    AfterMove(extend, showCaret);
}

void TRtRTFTextInput::CursorRight(int n, bool extend, bool showCaret) {
    if ((OutputMode() & kOutNoHitTest) != 0 || Cursor().Par == nullptr) return;
    const bool wasMoving = moving_;
    moving_ = true;
    platform::Finally done([&] { moving_ = wasMoving; });
    for (int i = 0; i < n; ++i) {
        const TextPosition& cur = Cursor();
        if (!cur.Par->Next() && !cur.Line->Next() && cur.Pos >= cur.Line->Length()) {
            if (PassToNextBox(false, 0)) return;
            break;
        }
        StartSelectionAtCaret(extend);
        RememberCaret(true, true);
        for (int guard = 0; guard < 10000; ++guard) {
            // Going right, the character passed is the one at the old position, so that position
            // is kept for the width test. The test applies just while the step stays on one line.
            const TextPosition before = Cursor();
            if (!StepRight(extend)) break;
            const TextPosition& c = Cursor();
            // Zero-width characters passed over count as no step.
            const bool passedHidden = before.Line == c.Line && before.Line->HasAttrs() &&
                                      before.Pos < before.Line->Length() &&
                                      before.Line->Attrs()[before.Pos].Width == 0 &&
                                      before.Line->Chars()[before.Pos] != kObjectChar;
            if (programmaticInput_ || !passedHidden) break;
        }
        wantedX_ = kWantedFromCaret;
        if (!CheckFieldModeCaret()) break;
    }
    AfterMove(extend, showCaret);
}

// ------------------------------------------------------------------ word moves

void TRtRTFTextInput::CursorWordLeft(int n, bool extend, bool showCaret) {
    if ((OutputMode() & kOutNoHitTest) != 0 || Cursor().Par == nullptr || AtTextStart()) return;
    const bool wasMoving = moving_;
    moving_ = true;
    platform::Finally done([&] { moving_ = wasMoving; });
    // Set once for the whole run, unlike in CursorLeft, so a refused run goes back to where it
    // began.
    StartSelectionAtCaret(extend);
    RememberCaret(false, true);
    for (int i = 0; i < n && !AtTextStart(); ++i) {
        TextPosition cur = Cursor();
        cur.Pos = std::clamp(cur.Pos, 0, cur.Line->Length());
        if (cur.Pos == 0) {
            if (cur.Line->Prev() != nullptr) {
                // Crossing a wrap inside the paragraph is free: the search goes on from the end of
                // the line above within the same count.
                cur.Line = cur.Line->Prev();
                cur.Pos = cur.Line->Length();
            } else {
                // Crossing into an earlier paragraph uses up one count and leaves the caret at
                // that paragraph's end.
                StepLeft(extend);
                wantedX_ = kWantedLineEnd;
                continue;
            }
        }
        // Blanks to the left are skipped first, then one run of a single class. In "foo bar-7" the
        // caret goes from 9 to 8, 7, 4 and 0.
        const TLine& line = *cur.Line;
        while (cur.Pos > 0 && IsBlank(line.Chars()[cur.Pos - 1])) --cur.Pos;
        if (cur.Pos > 0) {
            const int cls = CharClass(line.Chars()[cur.Pos - 1]);
            while (cur.Pos > 0 && !IsBlank(line.Chars()[cur.Pos - 1]) &&
                   CharClass(line.Chars()[cur.Pos - 1]) == cls)
                --cur.Pos;
        }
        SetCursor(cur);
        wantedX_ = kWantedFromCaret;
    }
    CheckFieldModeCaret();
    AfterMove(extend, showCaret);
}

// Differs from CursorWordLeft in that it lands on the start of the following word, not on the end
// of the one it passed.
void TRtRTFTextInput::CursorWordRight(int n, bool extend, bool showCaret) {
    if ((OutputMode() & kOutNoHitTest) != 0 || Cursor().Par == nullptr) return;
    const bool wasMoving = moving_;
    moving_ = true;
    platform::Finally done([&] { moving_ = wasMoving; });
    StartSelectionAtCaret(extend);
    RememberCaret(true, true);
    for (int i = 0; i < n; ++i) {
        TextPosition cur = Cursor();
        cur.Pos = std::clamp(cur.Pos, 0, cur.Line->Length());
        // From a line's end the move to the next line or visible paragraph is a full count of its
        // own.
        if (cur.Pos >= cur.Line->Length()) {
            if (cur.Line->Next()) {
                SetCursor({cur.Par, cur.Line->Next().get(), 0});
            } else {
                TParagraph* next = cur.Par->Next().get();
                while (next != nullptr && !IsVisible(*next)) next = next->Next().get();
                if (next == nullptr) break;
                SetCursor({next, next->FirstLine().get(), 0});
            }
            wantedX_ = 0;
            continue;
        }
        // Skips blanks, then a run of one class, then the blanks after it. In "foo bar-7" the
        // caret goes from 0 to 4, 7, 8 and 9.
        const TLine& line = *cur.Line;
        while (cur.Pos < line.Length() && IsBlank(line.Chars()[cur.Pos])) ++cur.Pos;
        if (cur.Pos < line.Length()) {
            const int cls = CharClass(line.Chars()[cur.Pos]);
            while (cur.Pos < line.Length() && !IsBlank(line.Chars()[cur.Pos]) &&
                   CharClass(line.Chars()[cur.Pos]) == cls)
                ++cur.Pos;
        }
        while (cur.Pos < line.Length() && IsBlank(line.Chars()[cur.Pos])) ++cur.Pos;
        // The end of a wrapped line is the same place as the next line's start, and the latter is
        // the form stored.
        if (cur.Pos >= line.Length() && cur.Line->Next()) {
            cur.Line = cur.Line->Next().get();
            cur.Pos = 0;
        }
        SetCursor(cur);
        wantedX_ = kWantedFromCaret;
    }
    CheckFieldModeCaret();
    AfterMove(extend, showCaret);
}

// ------------------------------------------------------------------ vertical moves

int32_t TRtRTFTextInput::WantedXOffset(TParagraph& par, TLine& line) {
    // The large kWantedLineEnd goes through the same lookup as a measured x, so "end of line"
    // needs no case of its own.
    int32_t offset = GetCaretIndexAt(par, line, wantedX_);
    // Beyond a wrapped line's end the caret stays before its last character.
    if (offset >= line.Length() && line.Next() && line.Length() > 0) offset = line.Length() - 1;
    return std::clamp(offset, 0, line.Length());
}

void TRtRTFTextInput::LineMove(bool up, int n, bool extend, bool cellJump, bool showCaret) {
    if ((OutputMode() & kOutNoHitTest) != 0 || Cursor().Par == nullptr) return;
    // Inside another move the caret has been remembered already, and overwriting it would lose the
    // way back.
    if (!moving_) RememberCaret(!up, true);
    StartSelectionAtCaret(extend);
    // The x is measured once and then kept over a series of vertical moves. Starting at x 200, a
    // short line may stop the caret at 80, yet the next long line puts it at 200 again.
    if (wantedX_ == kWantedFromCaret) {
        const TextPosition& cur = Cursor();
        wantedX_ = GetCharX(*cur.Par, *cur.Line, std::clamp(cur.Pos, 0, cur.Line->Length()));
    }
    // Tells that the last step was a jump down made by MoveToAdjacentRow, whose caret position is
    // then left as it is.
    bool adjacentRow = false;
    bool moved = false;
    for (int i = 0; i < n; ++i) {
        const TextPosition cur = Cursor();
        TParagraph* par = cur.Par;
        TLine* line = cur.Line;
        const bool firstLine = line->Prev() == nullptr;
        const bool lastLine = !line->Next();
        const bool textEdge = up ? (firstLine && par == FirstPar()) : (lastLine && !par->Next());
        if (textEdge) {
            // The neighbouring box is asked just when the very first step finds the text's edge.
            // After a step within this text the move ends here normally.
            if (!moved && PassToNextBox(up, 0)) return;
            break;
        }
        // The row jump is tried at the cell's edge line in the direction of travel. Inside a cell
        // of several lines, or if the jump fails, the plain line step below is taken.
        if (inputOptions_.Contains(TRtInputOption::rtSpreadsheetCursorMovement) && cellJump &&
            par->IsTableCell() && (up ? firstLine : lastLine)) {
            if (MoveToAdjacentRow(up)) {
                adjacentRow = !up;
                moved = true;
                continue;
            }
        }
        if (up) {
            if (line->Prev() != nullptr) {
                line = line->Prev();
            } else {
                TParagraph* prev = par->Prev();
                while (prev != nullptr && !IsVisible(*prev)) prev = prev->Prev();
                if (prev == nullptr) break;
                par = prev;
                line = LastLineOf(*par);
            }
        } else {
            if (line->Next()) {
                line = line->Next().get();
            } else {
                TParagraph* next = par->Next().get();
                while (next != nullptr && !IsVisible(*next)) next = next->Next().get();
                if (next == nullptr) break;
                par = next;
                line = par->FirstLine().get();
            }
        }
        adjacentRow = false;
        // Offset 0 is provisional: the wanted x is applied once, after the last step, so lines
        // passed on the way need no measuring.
        SetCursor({par, line, 0});
        moved = true;
    }
    if (moved && !adjacentRow) {
        const TextPosition& cur = Cursor();
        SetCursor({cur.Par, cur.Line, WantedXOffset(*cur.Par, *cur.Line)});
    }
    CheckFieldModeCaret();
    AfterMove(extend, showCaret);
}

// Both directions share LineMove; just its first argument differs.
void TRtRTFTextInput::CursorLineUp(int n, bool extend, bool cellJump, bool showCaret) {
    LineMove(true, n, extend, cellJump, showCaret);
}

void TRtRTFTextInput::CursorLineDown(int n, bool extend, bool cellJump, bool showCaret) {
    LineMove(false, n, extend, cellJump, showCaret);
}

// ------------------------------------------------------------------ page moves

void TRtRTFTextInput::PageMove(bool down, bool extend) {
    const int32_t window = ScreenToLayout(ClientHeight());
    // Without this option the view scrolls and the caret and selection stay as they are, whatever
    // extend says.
    if (!inputOptions_.Contains(TRtInputOption::rtMoveCPOnPageUpDown)) {
        VertScrollCommand(down ? sbPageDown : sbPageUp, 0);
        return;
    }
    StartSelectionAtCaret(extend);
    RememberCaret(down, true);
    const TextPosition cur = Cursor();
    TParagraph* par = cur.Par;
    TLine* line = cur.Line;
    int32_t sum = 0;
    bool toEnd = false;
    // Walks line by line until at least one window height is covered. With a window of 100 and
    // lines of 30 it goes four lines, a sum of 120.
    while (sum < window) {
        TParagraph* p = par;
        TLine* l = line;
        if (down) {
            if (l->Next()) {
                l = l->Next().get();
            } else if (p->Next()) {
                p = p->Next().get();
                l = p->FirstLine().get();
            } else {
                // The text ends before the window is filled, so the caret goes to the end of the
                // last line. Upwards there is no such case, and the offset is kept.
                toEnd = true;
                break;
            }
        } else {
            if (l->Prev() != nullptr) {
                l = l->Prev();
            } else if (p->Prev() != nullptr) {
                p = p->Prev();
                l = LastLineOf(*p);
            } else {
                break;
            }
        }
        // Down adds the line being left and up the line being entered; both measure from the top
        // of one line to the top of the other.
        sum += down ? line->Height() : l->Height();
        par = p;
        line = l;
    }
    const int32_t offset = toEnd ? line->Length() : std::clamp(cur.Pos, 0, line->Length());
    SetCursor({par, line, offset});
    if (sum > 0) {
        if (down) {
            // Scrolling is limited to what is left below the window. With a text height of 1000, a
            // window of 300 and a scroll position of 600, a sum of 310 scrolls by 100.
            const int32_t room = std::max(TextHeight() - window - VertScrollPos(), 0);
            const int32_t by = std::min(sum, room);
            if (by > 0) ScrollDown(LayoutToScreen(by));
        } else {
            const int32_t by = std::min(sum, VertScrollPos());
            if (by > 0) ScrollUp(LayoutToScreen(by));
        }
    }
    CheckFieldModeCaret();
    if (extend) ExtendToCaret();
    NotifyEditState();
    PaintAll();
    ShowCaret();
}

// ------------------------------------------------------------------ clicks and positions

bool TRtRTFTextInput::CaretFromPoint(int32_t x, int32_t y, bool showCaret, bool extend) {
    // No search: a click outside the fields is answered by a return to the old caret, not by a
    // jump to the nearest field.
    RememberCaret(false, false);
    if ((OutputMode() & kOutNoHitTest) != 0) return false;
    StartSelectionAtCaret(extend);
    // Copied before the hit test, to tell below whether the click moved the caret at all.
    const TextPosition before = Cursor();
    const bool result = TRtRTFTextPaint::CaretFromPoint(x, y, false, !extend);
    if (EditFieldMode() && GetEditFieldState() == 0) {
        // Outside every field: right after the first field start of the line.
        const TextPosition cur = Cursor();
        // If the line holds no field start, its end is used. With a start mark at index 6 the
        // caret goes to 7, inside the field.
        int32_t at = cur.Line->Length();
        for (int32_t i = 0; i < cur.Line->Length(); ++i)
            if (cur.Line->Chars()[i] == kEditFieldStart) {
                at = i + 1;
                break;
            }
        SetCursor({cur.Par, cur.Line, at});
        if (Selection().B.Par == nullptr) SetSelection(nullptr, nullptr, false, false, 0);
    }
    // The caret has been corrected by now, so the click counts as missed and no notification
    // follows.
    if (!CheckFieldModeCaret()) return false;
    if (extend) {
        // A click on the same spot leaves the selection unchanged, but extending_ is set all the
        // same, so the next extending move keeps the anchor.
        if (!(Cursor() == before)) ExtendToCaret();
        extending_ = true;
    } else {
        extending_ = false;
    }
    wantedX_ = kWantedFromCaret;
    NotifyEditState();
    if (showCaret)
        ShowCaret();
    else if (inputNotify_.OnCaretPosition)
        inputNotify_.OnCaretPosition();
    return result;
}

void TRtRTFTextInput::SetCursorPosition(const TPositionQuery& query) {
    TRtRTFTextPaint::SetCursorPosition(query);
    const TextPosition& cur = Cursor();
    // A position at the end of a wrapped line is turned into the start of the next line, the same
    // form CursorWordRight stores.
    if (cur.Line != nullptr && cur.Pos >= cur.Line->Length() && cur.Line->Next())
        SetCursor({cur.Par, cur.Line->Next().get(), 0});
    // Positions set during an internal insertion or while output is locked are not reported.
    if (internalInsertion_ || (OutputMode() & kOutLocked) != 0) return;
    NotifyEditState();
    if (inputNotify_.OnCaretPosition) inputNotify_.OnCaretPosition();
}

// ------------------------------------------------------------------ view settings

void TRtRTFTextInput::SetZoomY(int percent) {
    if (percent < 1 || percent == Settings().FontZoom) return;
    Settings().FontZoom = percent;
    // The measured fonts hold the heights of the old zoom.
    SetResolution(GetResolutionX(), GetResolutionY());
    // Comes after the resolution is set again, because the layout depends on the measured fonts.
    FormatAll();
    TextChanged();
}

void TRtRTFTextInput::SetOutputMode(uint32_t flags) {
    // Read before the new flags are stored, since the steps below react to bits that change and
    // not to their mere presence.
    const uint32_t old = OutputMode();
    SetOutputModeFlags(flags);
    // Back in its window: the screen's resolution again.
    if ((old & kOutLocked) != 0 && (flags & kOutLocked) == 0) UpdateResolution();
    if ((old & kOutFixedResolution) == 0 && (flags & kOutFixedResolution) != 0 && Zoom() != 100)
        FormatAll();
    // No painting while the output is locked; it is made up for when a later call clears the lock.
    if ((flags & kOutLocked) == 0) PaintAll();
}

// ------------------------------------------------------------------ edit-field mode

bool TRtRTFTextInput::EditFieldMode() const {
    return Options().ProtectedProp.Contains(TProtectProp::ppAllExceptForEditFields);
}

// Returns 0 outside a field, 1 right after its start mark, 2 right before its end mark, 3 between
// the two marks of an empty field, and 4 further inside. With S and E as the marks, "aSbcE" gives
// 0, 0, 1, 4, 2 for offsets 0 to 4. As a side effect editFieldTag_ is set, which
// CanTypeInFieldMode reads.
int TRtRTFTextInput::GetEditFieldState() {
    const TextPosition& cur = Cursor();
    editFieldTag_ = 0;
    if (cur.Line == nullptr) return 0;
    const int32_t pos = std::clamp(cur.Pos, 0, cur.Line->Length());
    const char16_t at = CharAt(*cur.Line, pos);
    if (cur.Line->HasAttrs()) editFieldTag_ = cur.Line->Attrs()[pos].Tag;
    if (at == kEditFieldStart) return 0;
    // Stands for "no mark before" at the start of a paragraph or after an empty line.
    char16_t before = kReturnChar;
    if (pos > 0)
        before = cur.Line->Chars()[pos - 1];
    else if (cur.Line->Prev() != nullptr && cur.Line->Prev()->Length() > 0)
        before = cur.Line->Prev()->Chars()[cur.Line->Prev()->Length() - 1];
    const bool afterStart = before == kEditFieldStart;
    const bool beforeEnd = at == kEditFieldEnd;
    // This query also changes state: with an end mark straight ahead insert mode is switched on,
    // and nothing in this method switches it back.
    if (beforeEnd) Options().Inserting = true;
    if (afterStart && beforeEnd) return 3;
    if (afterStart) return 1;
    if (beforeEnd) return 2;
    // Inside: a field start before any field end, looking back.
    TParagraph* p = cur.Par;
    TLine* l = cur.Line;
    int32_t o = pos;
    // The nearest mark behind the caret decides: an end mark means outside, a start mark inside,
    // and the beginning of the text outside.
    while (StepBack(p, l, o)) {
        const char16_t c = CharAt(*l, o);
        if (c == kEditFieldEnd) return 0;
        if (c == kEditFieldStart) {
            if (l->HasAttrs()) editFieldTag_ = l->Attrs()[o].Tag;
            return 4;
        }
    }
    return 0;
}

bool TRtRTFTextInput::CanTypeInFieldMode(char16_t c) {
    if (!EditFieldMode()) return true;
    // A typed mark would open or close a field and upset the pairing on which GetEditFieldState
    // relies.
    if (c == kEditFieldStart || c == kEditFieldEnd) return false;
    if (GetEditFieldState() == 0) return false;
    // Set by the GetEditFieldState call above, so the order matters. Typed text takes on the
    // field's tag.
    if (editFieldTag_ != 0) {
        CurrentAttr().Style.Include(TOneWrtStyle::afsAutomatic);
        CurrentAttr().Tag = editFieldTag_;
    }
    return true;
}

// Must be called before the caret moves; CheckFieldModeCaret uses these three values to undo or
// redirect the move.
void TRtRTFTextInput::RememberCaret(bool forwards, bool search) {
    rememberedCaret_ = Cursor();
    rememberForwards_ = forwards;
    rememberSearch_ = search;
}

// True means the caret may stay. False means the move was refused: the caret has gone to a field
// in the direction of travel or back to the remembered place, and callers stop stepping.
bool TRtRTFTextInput::CheckFieldModeCaret() {
    if (!EditFieldMode()) return true;
    // With a growing selection both ends must lie in the same field; otherwise the caret alone is
    // tested.
    if (extending_ && Selection().B.Par != nullptr) {
        if (IsSelectionInEditField()) return true;
    } else if (GetEditFieldState() != 0) {
        return true;
    }
    TextPosition target = rememberedCaret_;
    bool found = false;
    if (rememberSearch_ && target.Par != nullptr) {
        found = rememberForwards_ ? FindNextEditField(target.Par, target.Line, target.Pos)
                                  : FindPrevEditField(target.Par, target.Line, target.Pos);
    }
    // Without a remembered position the caret is left where it is.
    if (found || rememberedCaret_.Par != nullptr) SetCursor(found ? target : rememberedCaret_);
    return false;
}

bool TRtRTFTextInput::FindNextEditField(TParagraph*& par, TLine*& line, int32_t& offset) const {
    TParagraph* p = par;
    TLine* l = line;
    int32_t o = offset;
    // The given position is tested before the first step, so a caret right in front of a start
    // mark finds that field. A mark at 6 gives offset 7; without a hit the arguments stay
    // unchanged.
    do {
        if (CharAt(*l, o) == kEditFieldStart) {
            par = p;
            line = l;
            offset = o + 1;
            return true;
        }
    } while (StepForward(p, l, o));
    return false;
}

bool TRtRTFTextInput::FindPrevEditField(TParagraph*& par, TLine*& line, int32_t& offset) const {
    TParagraph* p = par;
    TLine* l = line;
    int32_t o = offset;
    // Steps back before testing, so an end mark at the given position itself is not found. The
    // result lies right before the end mark, the last place to type in the field.
    while (StepBack(p, l, o)) {
        if (CharAt(*l, o) == kEditFieldEnd) {
            par = p;
            line = l;
            offset = o;
            return true;
        }
    }
    return false;
}

bool TRtRTFTextInput::IsSelectionInEditField() {
    const TextSelection& sel = Selection();
    if (sel.A.Par == nullptr) return false;
    // A field is identified by the position of its start mark. The walk changes its own copy of
    // the position and fails if it meets an end mark first.
    auto fieldStart = [this](TextPosition p, TextPosition& start) {
        int32_t o = std::clamp(p.Pos, 0, p.Line->Length());
        while (StepBack(p.Par, p.Line, o)) {
            const char16_t c = CharAt(*p.Line, o);
            if (c == kEditFieldEnd) return false;
            if (c == kEditFieldStart) {
                start = {p.Par, p.Line, o};
                return true;
            }
        }
        return false;
    };
    TextPosition a, b;
    // Before the selection has a second end, the caret stands in for it.
    const TextPosition end = sel.B.Par != nullptr ? sel.B : Cursor();
    return fieldStart(sel.A, a) && fieldStart(end, b) && a == b;
}

// ------------------------------------------------------------------ hot text

// Line flag of a line that holds hot text.
inline constexpr uint16_t kLineHot = 0x200;

// Returns whether a style was really removed, which UpdateHotStyle uses to decide on a repaint.
bool TRtRTFTextInput::ClearHotMarks(TParagraph& par) {
    bool any = false;
    for (TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get()) {
        if (!l->HasAttrs()) continue;
        bool changed = false;
        for (int32_t i = 0; i < l->Length(); ++i) {
            if (!l->Attrs()[i].Style.Contains(TOneWrtStyle::afsHotStyle)) continue;
            l->Attrs()[i].Style.Exclude(TOneWrtStyle::afsHotStyle);
            changed = true;
        }
        // A line that carries just the flag is marked as changed too, although it does not count
        // for the result.
        if (changed || (l->LineFlags() & kLineHot) != 0)
            l->SetLineFlags(l->LineFlags() | kLineChanged);
        l->SetLineFlags(l->LineFlags() & static_cast<uint16_t>(~kLineHot));
        any = any || changed;
    }
    return any;
}

void TRtRTFTextInput::UpdateHotStyle(TParagraph* par, TLine* line, int32_t offset) {
    try {
        // Resets everything known about the hot run. If none was active there is no repaint and no
        // callback, so it may be called on each of the exits below.
        auto deactivate = [this] {
            const bool wasHot = hotPar_ != nullptr;
            if (hotPar_ != nullptr && ClearHotMarks(*hotPar_)) PaintAll();
            hotPar_ = nullptr;
            hotKind_ = nullptr;
            hotLine_ = nullptr;
            hotStart_ = -1;
            SetHotParagraph(nullptr);
            if (wasHot && onDeactivateHotStyle_) onDeactivateHotStyle_();
        };
        // One paragraph at a time is remembered as hot, so the old one must be cleared before
        // another takes its place.
        if (hotPar_ != nullptr && hotPar_ != par) deactivate();
        if (par == nullptr || line == nullptr || !line->HasAttrs()) {
            deactivate();
            return;
        }
        // An offset at the line's end counts as its last character: length 5 and offset 5 give 4.
        // For an empty line the result 0 is not used, as the next test leaves first.
        const int32_t at = std::clamp(offset, 0, std::max(line->Length() - 1, 0));
        if (line->Length() == 0) {
            deactivate();
            return;
        }
        // A copy, so that the marks set below do not change what the callback receives.
        const TAttr attr = line->Attrs()[at];
        const TCharacterAttr* look = GetSpecialTextAttr(attr);
        if (look == nullptr || !look->HotStyleIsActive()) {
            deactivate();
            return;
        }
        // The run of one special kind and one tag around the offset, across the lines of
        // the paragraph.
        auto same = [&](const TAttr& a) {
            return GetSpecialTextAttr(a) == look && a.Tag == attr.Tag;
        };
        TLine* startLine = line;
        int32_t start = at;
        // Walks back to the start of the run, over line breaks too. If the run covers 5 to 8 on
        // the line above and 0 to 3 on this one, it starts at 5 above.
        while (true) {
            if (start > 0 && same(startLine->Attrs()[start - 1])) {
                --start;
            } else if (start == 0 && startLine->Prev() != nullptr &&
                       startLine->Prev()->Length() > 0 &&
                       same(startLine->Prev()->Attrs()[startLine->Prev()->Length() - 1])) {
                startLine = startLine->Prev();
                start = startLine->Length() - 1;
            } else {
                break;
            }
        }
        // The run's start identifies it, so moving about within one run causes no new marking,
        // painting or callback.
        const bool fresh = hotPar_ != par || hotLine_ != startLine || hotStart_ != start;
        if (!fresh) return;
        ClearHotMarks(*par);
        TLine* l = startLine;
        int32_t i = start;
        // Marks forward from the start until the first character of another kind or tag; at a
        // line's end it goes on at 0 of the next line.
        while (l != nullptr) {
            if (i >= l->Length()) {
                l = l->Next().get();
                i = 0;
                continue;
            }
            if (!same(l->Attrs()[i])) break;
            l->Attrs()[i].Style.Include(TOneWrtStyle::afsHotStyle);
            l->SetLineFlags(l->LineFlags() | (kLineHot | kLineChanged));
            ++i;
        }
        hotPar_ = par;
        hotKind_ = look;
        hotTag_ = attr.Tag;
        hotLine_ = startLine;
        hotStart_ = start;
        SetHotParagraph(par);
        PaintAll();
        // Called last, when the marks and the remembered run are complete.
        if (onActivateHotStyle_) onActivateHotStyle_(attr, *par, *line, offset);
    } catch (...) {
        // The marking is a look only; a failure leaves the text as it is.
    }
}

}  // namespace lks::richtext
