/*
 * Turns typed characters, Enter, page breaks, Backspace and Delete into changes of the paragraph
 * and line chain. TypeText guards and reports one input, InsertChars walks its characters and
 * hands each to the handler for its kind, and the handlers record undo, remove a selection, change
 * the text and reflow the paragraph. Handlers answer a repaint level, and the highest one decides
 * what is painted. Renumbering and pagination are requested through shared flags and done once
 * after the last character. Undo records are taken before text is changed or removed, while an
 * inserted paragraph is recorded once it stands in the chain.
 */
#include "richtext/editor/text_input.h"

#include <algorithm>
#include <cassert>

#include "platform/scope_guard.h"

namespace lks::richtext {
namespace {

using enum TOneWrtStyle;

// Characters beyond the 16-bit range take two units, high then low, as U+1F600 is D83D DE00. The
// deletion code uses these two tests to put the caret in front of a pair instead of inside it.
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// The low four bits of the outline level decide: 0x10 alone does not make a paragraph numbered,
// 0x11 does.
bool IsNumbered(const TParagraph& par) {
    return par.NumberStyle() != 0 || (par.OutlineLevel() & 0x0F) != 0;
}

bool IsSingleEmptyLine(const TParagraph& par) {
    return par.FirstLine() && !par.FirstLine()->Next() && par.FirstLine()->Length() == 0;
}

int32_t ParagraphHeight(const TParagraph& par) {
    int32_t height = 0;
    for (const TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get())
        height += l->Height();
    return height;
}

bool IsBandParagraph(const TParagraph& par) {
    return par.HasFlag(kParMergeStart) || par.HasFlag(kParMergeEnd);
}

// Sets a flag for a scope and puts the old value back.
class FlagScope {
  public:
    // The old value is read before the new one is stored, so nested scopes on one flag unwind to
    // the value each of them found.
    FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag = value; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

  private:
    bool& flag_;
    bool old_;
};

}  // namespace

TRtRTFTextInput::TRtRTFTextInput(int screenPixelsPerInch) : TRtRTFTextPaint(screenPixelsPerInch) {}

TRtRTFTextInput::~TRtRTFTextInput() = default;

// ------------------------------------------------------------------ lifecycle

void TRtRTFTextInput::Clear() {
    TRtRTFTextPaint::Clear();
    SetSelectionEnds({});
    extending_ = false;
    wantedX_ = -1;
    // This pointer is compared by address, so one left from the old text could match a new
    // paragraph and keep its first input from opening an undo group.
    lastUndoPar_ = nullptr;
    if (TParagraph* first = FirstPar()) SetCursor({first, first->FirstLine().get(), 0});
    CurrentAttr() = DefaultAttr();
    ApplyFontToAttr(*this, defaultFont_);
}

void TRtRTFTextInput::Assign(const TPersistent& source) {
    TRtRTFTextPaint::Assign(source);
    // The next input must open a new undo group, whatever paragraph the caret stands in after the
    // assignment.
    lastUndoPar_ = nullptr;
    ShowCaret();
    TextChanged();
}

std::string TRtRTFTextInput::LoadFromStream(std::istream& stream) {
    std::string reader = TRtRTFTextPaint::LoadFromStream(stream);
    NotifyEditState();
    return reader;
}

// ------------------------------------------------------------------ entry points

void TRtRTFTextInput::TypeText(std::u16string_view text, bool direct) {
    // Input that arrives while a selection is being deleted, for example from a notification, is
    // dropped, because the chain is then half changed.
    if (ReadOnly() || deletingSelection_) return;
    FlagScope typing(typing_, true);
    // A lone Backspace or Delete is a deletion for the box rules.
    const bool deletion = text.size() == 1 && (text[0] == kBackspaceChar || text[0] == kDeleteChar);
    FlagScope deleting(deleting_, deleting_ || deletion);
    if (inputNotify_.OnBeforeInput) inputNotify_.OnBeforeInput();
    int level = kRepaintNothing;
    if (FirstPar() != nullptr) {
        renumberNeeded_ = false;
        // Standard exceptions end here: they are reported through OnInputFailed and answered with
        // a full repaint, and the notifications below still run.
        try {
            level = InsertChars(text);
        } catch (const std::exception& e) {
            level = kRepaintAll;
            if (inputNotify_.OnInputFailed) inputNotify_.OnInputFailed(e.what());
        }
    }
    // Without direct the caller has to see to the painting; while formatting is suspended nothing
    // is painted in either case.
    if (direct && !SuspendFormatting()) {
        if (level == kRepaintAll)
            TextChanged();
        else if (level != kRepaintNothing)
            PaintAll();
        ShowCaret();
    }
    if (!SuspendFormatting()) NotifyEditState();
    if (inputNotify_.OnAfterInput) inputNotify_.OnAfterInput();
}

void TRtRTFTextInput::InputText(std::u16string_view text) {
    // Lets InputChar insert even when the insert attribute is hidden, which stops ordinary typing.
    FlagScope programmatic(programmaticInput_, true);
    TypeText(text, false);
}

// Runs the characters in order and answers the highest repaint level of their steps. On failure it
// puts a grouped string back, sets lastLevel_ and rethrows, so the caller gets no level from the
// return value.
int TRtRTFTextInput::InsertChars(std::u16string_view text) {
    if (text.empty() || FirstPar() == nullptr || Cursor().Par == nullptr) return kRepaintNothing;
    assert(PointsIntoChain(Cursor()));
    // A handler may end up here again through an inner call; the outermost call alone resets the
    // pagination request and carries it out.
    const bool outermost = !inputRunning_;
    FlagScope running(inputRunning_, true);
    if (outermost) paginationPending_ = false;
    if (text.front() != kObjectChar && SelectedObjectId() != 0) SetSelectedObject(nullptr);
    if (!internalInsertion_) {
        CurrentAttr().Style.Exclude(afsIsInsertpoint);
        CurrentAttr().Style.Exclude(afsIsObject);
    }
    TakeEditBoxSnapshot();
    ClearCheckedMarks();
    repaginateAtEnd_ = false;
    // When a line of the caret's paragraph starts a page, the text is paginated at the end even if
    // no height changes.
    if (LayoutFlags() != 0) {
        for (const TLine* l = Cursor().Par->FirstLine().get(); l != nullptr; l = l->Next().get())
            if ((l->LineFlags() & kLineStartsPage) != 0) repaginateAtEnd_ = true;
    }

    // A string of several characters is one undo group, recorded even while the editor keeps
    // no undo, so that a failure half-way puts everything back.
    const bool grouped = text.size() > 1 && !groupLocked_;
    const bool undoWasOn = Options().EditOptions.Contains(TRtEditOption::rtActivateUndo);
    // One character alone is not grouped and joins the current undo group, and inside a locked
    // group the outer holder keeps control.
    if (grouped) {
        NextUndoGroup();
        Options().EditOptions.Include(TRtEditOption::rtActivateUndo);
        // Keeps the handlers from opening further groups, so the whole string stays under one
        // number.
        groupLocked_ = true;
    }
    const int32_t group = UndoGroup();
    // Runs when the function is left, thus after the handler below has called Undo. Steps recorded
    // just for this call are freed when undo was off; otherwise the next input gets a group of its
    // own.
    platform::Finally endGroup([&] {
        if (!grouped) return;
        groupLocked_ = false;
        if (!undoWasOn) {
            Options().EditOptions.Exclude(TRtEditOption::rtActivateUndo);
            FreeUndoSteps();
        } else {
            NextUndoGroup();
        }
    });

    int level = kRepaintNothing;
    bool pageBroken = false;
    try {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            // A zero character ends the input even when more text follows.
            if (c == 0) break;
            // A character refused by the field mode is skipped and the rest of the text goes on.
            if (c != kBackspaceChar && c != kDeleteChar && EditFieldMode() &&
                !CanTypeInFieldMode(c))
                continue;
            // Set by the two deletion steps to drop the rest of the text, for instance when the
            // key went to another box.
            bool stop = false;
            int step = kRepaintNothing;
            switch (c) {
                case kBackspaceChar:
                    step = Backspace(stop);
                    ClearCheckedMarks();
                    break;
                case kFormFeedChar:
                    if (!internalInsertion_ && !CanInsertText(c, 1)) continue;
                    step = PageBreak();
                    pageBroken = true;
                    break;
                case kReturnChar:
                    if (!internalInsertion_ && !CanInsertText(c, 1)) continue;
                    step = NewParagraph(false);
                    break;
                case kDeleteChar:
                    step = ForwardDelete(stop);
                    ClearCheckedMarks();
                    break;
                default: {
                    // The continue belongs to the loop, so a refused character is passed over
                    // without a step of its own.
                    if (!internalInsertion_ && !CanInsertText(c, 1)) continue;
                    // Formats after the last character, and before any that needs the lines.
                    const bool last = i + 1 == text.size() || text[i + 1] == 0 ||
                                      text[i + 1] == kReturnChar || text[i + 1] == kBackspaceChar ||
                                      text[i + 1] == kDeleteChar || text[i + 1] == kFormFeedChar;
                    // In "ab", Enter, "c" the a is inserted without a reflow, the b reflows
                    // because Enter follows, and the c because it is the last.
                    step = InputChar(c, last);
                    break;
                }
            }
            level = std::max(level, step);
            if (stop) break;
        }
        // Numbering is worked out once for the whole string, and since paragraphs away from the
        // caret may change, everything is repainted.
        if (renumberNeeded_) {
            UpdateNumbering();
            level = kRepaintAll;
        }
        if (pageBroken) level = kRepaintAll;
        // One pagination for the whole call, however many paragraphs changed height.
        if (outermost && (pageBroken || repaginateAtEnd_ || paginationPending_)) {
            paginationPending_ = false;
            PaginateView();
        }
    } catch (...) {
        // Everything the call changed goes back, then the caret to the text start.
        // The group is new: every step in it is this call's, even when old steps were dropped
        // to keep the undo history within its limit.
        if (grouped && !UndoSteps().empty() && UndoSteps().front().Group == group) Undo();
        // The undo may have asked for pagination too. It is done here because the normal path
        // above was left by the exception.
        if (outermost && paginationPending_) {
            paginationPending_ = false;
            PaginateView();
        }
        // The caret may still point at a paragraph or line the undo has replaced, so it is set to
        // one known to be in the chain.
        if (TParagraph* first = FirstPar()) SetCursor({first, first->FirstLine().get(), 0});
        lastLevel_ = kRepaintAll;
        throw;
    }
    if (CaretLine() != nullptr) CaretLine()->SetLineFlags(CaretLine()->LineFlags() | kLineChanged);
    // Even a call whose steps report nothing answers at least the changed lines, as the caret's
    // line has just been flagged.
    if (level == kRepaintNothing) level = kRepaintChangedLines;
    wantedX_ = -1;
    lastLevel_ = level;
    AfterChange();
    return level;
}

// ------------------------------------------------------------------ helpers

void TRtRTFTextInput::ParagraphDetached(const TParagraph& par) {
    TRtRTFTextPaint::ParagraphDetached(par);
    // A detached paragraph's address may be used again by a new one, which would then be taken for
    // the paragraph last typed in.
    if (lastUndoPar_ == &par) lastUndoPar_ = nullptr;
}

// Opens a new undo group when there is a selection or the caret has come to another paragraph.
// Characters typed one by one into the same paragraph therefore share a group, and the first one
// in the next paragraph starts another.
void TRtRTFTextInput::SaveForUndoNotification() {
    if (!HasSelection() && Cursor().Par == lastUndoPar_) return;
    if (!groupLocked_) NextUndoGroup();
    if (inputNotify_.OnSaveForUNDO) inputNotify_.OnSaveForUNDO();
    lastUndoPar_ = Cursor().Par;
}

void TRtRTFTextInput::ClearCheckedMarks() {
    const TextPosition& cur = Cursor();
    if (cur.Line == nullptr || !cur.Line->HasAttrs()) return;
    // The attributes have an entry behind the last character, so an index equal to the length is
    // valid here.
    const int32_t at = std::clamp(cur.Pos, 0, cur.Line->Length());
    cur.Line->Attrs()[at].Style.Exclude(afsWasChecked);
    if (at > 0) cur.Line->Attrs()[at - 1].Style.Exclude(afsWasChecked);
}

// Measures and breaks one paragraph again and answers whether more than its own lines is affected.
// A changed height, or a result of 2 or more from the breaking, also requests pagination. While
// formatting is suspended or output locked it does nothing and answers false, so the callers'
// format marks stay for later.
bool TRtRTFTextInput::Reflow(TParagraph* par) {
    if (par == nullptr || SuspendFormatting() || (OutputMode() & kOutLocked) != 0) return false;
    const int32_t before = ParagraphHeight(*par);
    MeasureParagraph(par);
    int result = 0;
    BreakParagraph(par, true, result);
    if (result >= 2 || ParagraphHeight(*par) != before) {
        RequestPagination();
        return true;
    }
    return false;
}

// Inside InsertChars the request is just noted, so that a long string does not paginate once for
// each paragraph; elsewhere it is carried out at once.
void TRtRTFTextInput::RequestPagination() {
    if (inputRunning_)
        paginationPending_ = true;
    else
        PaginateView();
}

bool TRtRTFTextInput::AtTextStart() const {
    const TextPosition& cur = Cursor();
    return cur.Par == FirstPar() && cur.Par != nullptr && cur.Line == cur.Par->FirstLine().get() &&
           cur.Pos == 0;
}

// An offset outside the line is moved to its nearest end; a null paragraph or line leaves the
// caret where it is.
void TRtRTFTextInput::PlaceCaret(TParagraph* par, TLine* line, int32_t offset) {
    if (par == nullptr || line == nullptr) return;
    SetCursor({par, line, std::clamp(offset, 0, line->Length())});
}

// Counts from 0 by walking the chain and answers -1 for a paragraph that is not in it. Object
// anchors are shifted by this index.
int32_t TRtRTFTextInput::IndexOf(const TParagraph* par) const {
    int32_t index = 0;
    for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get(), ++index)
        if (p == par) return index;
    return -1;
}

void TRtRTFTextInput::NotifyEditState() {
    if (IsEmpty() || (OutputMode() & kOutLocked) != 0 || SuspendFormatting()) return;
    if (inputNotify_.OnEditState) inputNotify_.OnEditState();
}

void TRtRTFTextInput::BeginChange() {
    if (!groupLocked_) NextUndoGroup();
    TakeEditBoxSnapshot();
}

// Groups the changes made in its lifetime into one undo group. A scope inside another finds the
// lock already set and opens nothing; the outermost one starts the group and, after giving back
// the lock, closes it.
TRtRTFTextInput::UndoGroupScope::UndoGroupScope(TRtRTFTextInput& text)
    : text_(text), wasLocked_(text.groupLocked_) {
    if (!wasLocked_) text_.NextUndoGroup();
    text_.groupLocked_ = true;
}

TRtRTFTextInput::UndoGroupScope::~UndoGroupScope() {
    text_.groupLocked_ = wasLocked_;
    if (!wasLocked_) text_.NextUndoGroup();
}

void TRtRTFTextInput::AfterChange() {
    if (checkPending_) AdjustEditBox();
}

// ------------------------------------------------------------------ ordinary input

int TRtRTFTextInput::InputChar(char16_t c, bool formatNow) {
    int level = kRepaintNothing;
    SaveForUndoNotification();
    // Recorded while the selection still stands. DeleteSelection may leave the caret in another
    // paragraph, which is why a second record follows it.
    SaveUndo(Cursor().Par, usParagraphText, ukInput);
    if (DeleteSelection()) {
        level = kRepaintAll;
        SaveUndo(Cursor().Par, usParagraphText, ukInput);  // the step reports the input
        // The caret's paragraph after the deletion: what is typed next belongs to this step.
        lastUndoPar_ = Cursor().Par;
    }
    // Read after the deletion, since a position taken earlier could point into removed lines.
    TextPosition cur = Cursor();
    if (cur.Par == nullptr || cur.Line == nullptr) return level;
    cur.Pos = std::clamp(cur.Pos, 0, cur.Line->Length());
    if (IsNumbered(*cur.Par) && cur.Line->Length() == 0 && cur.Pos == 0) renumberNeeded_ = true;
    cur.Par->MarkForFormat();
    // Typing with a hidden insert attribute would put in text the user cannot see; programmatic
    // and internal insertions go through.
    if (CurrentAttr().Style.Contains(afsHidden) && !programmaticInput_ && !internalInsertion_)
        return level;
    const bool inserted = InsertChar(cur.Par, cur.Line, c, cur.Pos);
    PlaceCaret(cur.Par, cur.Line, cur.Pos + 1);
    if (!inserted || !formatNow) return level;
    // A line feed forces pagination and a full repaint even when the paragraph's height stays the
    // same.
    if (Reflow(cur.Par) || c == kLineFeedChar) {
        if (c == kLineFeedChar) RequestPagination();
        level = kRepaintAll;
    }
    // The caret's line is asked for again because the reflow may have moved the caret to another
    // line.
    if (CaretLine() != nullptr) CaretLine()->SetLineFlags(CaretLine()->LineFlags() | kLineChanged);
    return std::max(level, kRepaintChangedLines);
}

// ------------------------------------------------------------------ backspace

int TRtRTFTextInput::Backspace(bool& stop) {
    SaveForUndoNotification();
    if (HasSelection() || MarkCount() > 0) {
        DeleteSelection();
        return kRepaintAll;
    }
    if (EditFieldMode()) {
        const int state = GetEditFieldState();
        // States 1 and 3 refuse Backspace, while ForwardDelete refuses 2 and 3, so state 3 blocks
        // both keys.
        if (state == 1 || state == 3) {
            stop = true;
            return kRepaintNothing;
        }
    }
    TextPosition cur = Cursor();
    if (cur.Par == nullptr || cur.Line == nullptr) return kRepaintNothing;
    cur.Pos = std::clamp(cur.Pos, 0, cur.Line->Length());
    // With "a" and a surrogate pair before the caret the offset is 3: one step back gives 2, the
    // low half, and the second gives 1, in front of the pair.
    if (cur.Pos > 0) {
        --cur.Pos;
        if (cur.Pos > 0 && IsLowSurrogate(cur.Line->Chars()[cur.Pos]) &&
            IsHighSurrogate(cur.Line->Chars()[cur.Pos - 1]))
            --cur.Pos;
        SetCursor(cur);
        return ForwardDelete(stop);
    }
    // Another box gets the key when the cursor check is on and it accepts; the rest of the text is
    // then dropped here.
    if (AtTextStart() && boxModes_.Contains(TRtEditBoxMode::rtemCheckCursorMovement) &&
        PassToNextBox(true, kBackspaceChar)) {
        stop = true;
        return kRepaintNothing;
    }
    TParagraph* par = cur.Par;
    // An empty numbered paragraph first loses its numbering and stays; the next Backspace can join
    // it. When the paragraph above begins with an empty line this step is left out and the join
    // comes at once.
    if (IsSingleEmptyLine(*par) && IsNumbered(*par) &&
        (par->Prev() == nullptr || par->Prev()->FirstLine()->Length() != 0)) {
        SaveUndo(par, usParagraph, ukDelete);
        par->SetNumberStyle(0);
        par->SetOutlineLevel(0);
        par->MarkForFormat();
        renumberNeeded_ = true;
        Reflow(par);
        return kRepaintAll;
    }
    // At the start of a continuation line there is no paragraph border to remove, so the last
    // character of the line above goes.
    if (cur.Line->Prev() != nullptr) {
        TLine* prev = cur.Line->Prev();
        if (prev->Length() == 0) return kRepaintNothing;
        int32_t at = prev->Length() - 1;
        if (at > 0 && IsLowSurrogate(prev->Chars()[at]) && IsHighSurrogate(prev->Chars()[at - 1]))
            --at;
        // Tested before the undo record, so a refused deletion leaves no step behind.
        if (IsProtectedAt(par, prev, at)) return kRepaintNothing;
        SaveUndo(par, usParagraphText, ukDelete);
        DeleteChar(par, prev, at);
        PlaceCaret(par, prev, at);
        Reflow(par);
        return kRepaintAll;
    }
    if (par->Prev() != nullptr && par != FirstPar() && !par->IsTableCell()) {
        TParagraph* target = par->Prev();
        while (target->Prev() != nullptr && target->HasFlag(kParHidden)) target = target->Prev();
        if (target->IsTableCell()) return kRepaintNothing;  // a table is never joined from below
        TLine* last = LastLineOf(*target);
        // From the end of the previous paragraph, a forward deletion pulls this one in. With
        // hidden paragraphs between them the caret just moves, as the join would take in the
        // hidden one.
        SetCursor({target, last, last->Length()});
        if (target != par->Prev()) return kRepaintAll;  // hidden paragraphs stay
        return ForwardDelete(stop);
    }
    // Nothing stands before the first paragraph, so the one thing left to take off is its page
    // break.
    if (par == FirstPar() && par->HasFlag(kParPageBreak)) {
        SaveUndo(par, usParagraph, ukDelete);
        par->SetParFlags(par->ParFlags() & ~kParPageBreak);
        par->MarkForFormat();
        Reflow(par);
        RequestPagination();
        return kRepaintAll;
    }
    return kRepaintNothing;
}

// ------------------------------------------------------------------ delete

int TRtRTFTextInput::ForwardDelete(bool& stop) {
    if (SelectedObjectId() != 0 &&
        Options().EditOptions.Contains(TRtEditOption::rtObjectDeletion)) {
        const uint16_t id = SelectedObjectId();
        SetSelectedObject(nullptr);
        DeleteTextObject(id);
        stop = true;
        return kRepaintAll;
    }
    // After Backspace has moved the caret to the previous paragraph it no longer matches
    // lastUndoPar_, so a join opens its own undo group unless the group is locked.
    SaveForUndoNotification();
    if (HasSelection() || MarkCount() > 0) {
        DeleteSelection();
        return kRepaintAll;
    }
    if (EditFieldMode()) {
        const int state = GetEditFieldState();
        if (state == 2 || state == 3) {
            stop = true;
            return kRepaintNothing;
        }
    }
    TextPosition cur = Cursor();
    if (cur.Par == nullptr || cur.Line == nullptr) return kRepaintNothing;
    cur.Pos = std::clamp(cur.Pos, 0, cur.Line->Length());
    // Past paragraphs that are hidden.
    if (!cur.Line->Next() && cur.Pos >= cur.Line->Length() && cur.Par->Next() &&
        cur.Par->Next()->HasFlag(kParHidden)) {
        // Delete in front of hidden paragraphs removes nothing: the caret goes to the next visible
        // one, or stays when there is none.
        TParagraph* next = cur.Par->Next().get();
        while (next != nullptr && next->HasFlag(kParHidden)) next = next->Next().get();
        if (next == nullptr) return kRepaintNothing;
        SetCursor({next, next->FirstLine().get(), 0});
        return kRepaintChangedLines;
    }
    TParagraph* par = cur.Par;
    int level = kRepaintChangedLines;
    // Also taken at the end of a line that has a successor in the same paragraph. At the end of a
    // table cell with a paragraph behind it none of the branches applies, so Delete does not join
    // across a cell's end.
    if (cur.Pos < cur.Line->Length() || cur.Line->Next()) {
        if (cur.Pos > 0 && cur.Pos < cur.Line->Length() &&
            IsLowSurrogate(cur.Line->Chars()[cur.Pos]) &&
            IsHighSurrogate(cur.Line->Chars()[cur.Pos - 1]))
            --cur.Pos;
        SaveUndo(par, usParagraphText, ukDelete);
        DeleteChar(par, cur.Line, cur.Pos);
        PlaceCaret(par, cur.Line, cur.Pos);
        if (par->FirstLine()->Length() == 0 && !par->FirstLine()->Next())
            par->SetEndAttr(CurrentAttr());
        if (Reflow(par)) level = kRepaintAll;
    } else if (par->Next() && !par->IsTableCell()) {
        TParagraph* next = par->Next().get();
        // The first character of the next paragraph decides whether the join is allowed.
        if (IsProtectedAt(next, next->FirstLine().get(), 0)) return kRepaintNothing;
        if (IsNumbered(*par) || IsNumbered(*next)) renumberNeeded_ = true;
        // The next paragraph is recorded before this one. Undo takes the latest step first, so
        // this paragraph is restored and the next is then put back behind it.
        SaveUndo(next, usParDeleted, ukDelete);
        SaveUndo(par, usParagraph, ukDelete);
        // Taken while next is still in the chain; the anchors are shifted after the join.
        const int32_t nextIndex = IndexOf(next);
        // An empty paragraph goes itself rather than taking the next one in.
        const bool emptyGoes = cur.Pos == 0 && cur.Line->Length() == 0 &&
                               cur.Line == par->FirstLine().get() && par->Prev() != nullptr;
        DeleteChar(par, cur.Line, cur.Pos);
        ShiftObjectAnchors(nextIndex, false);
        // The empty paragraph is gone after DeleteChar, so the lines below must work on the one
        // that followed it.
        if (emptyGoes) {
            par = next;
            cur = {next, next->FirstLine().get(), 0};
        }
        PlaceCaret(par, cur.Line, cur.Pos);
        par->MarkForFormat();
        Reflow(par);
        RequestPagination();
        level = kRepaintAll;
    } else if (!par->Next()) {
        ResetLastParagraph(*par);
        level = kRepaintAll;
    }
    NotifyEditState();
    if (inputNotify_.OnCaretPosition) inputNotify_.OnCaretPosition();
    if (level != kRepaintAll && CaretLine() != nullptr)
        CaretLine()->SetLineFlags(CaretLine()->LineFlags() | kLineChanged);
    return level;
}

void TRtRTFTextInput::ResetLastParagraph(TParagraph& par) {
    // Delete at the very end of the text takes the last paragraph's formatting off; the
    // formatting goes into the undo record first. A table cell keeps its row.
    if (par.IsTableCell()) return;
    // The needs-format flag is layout state and not formatting. Without the mask a plain paragraph
    // waiting for layout would get an undo step.
    const bool formatted = par.Border().Flags != 0 || par.ShadingColor() != 0 ||
                           par.ShadingValue() != 0 || par.StyleNr() != 0 || IsNumbered(par) ||
                           (par.ParFlags() & ~kParNeedsFormat) != 0;
    if (!formatted) return;
    SaveUndo(&par, usParagraph, ukDelete);
    if (IsNumbered(par)) renumberNeeded_ = true;
    par.SetBorder({});
    par.SetShadingColor(0);
    par.SetShadingValue(0);
    par.SetStyleNr(0);
    par.SetNumberStyle(0);
    par.SetOutlineLevel(0);
    par.SetParFlags(par.ParFlags() & kParNeedsFormat);
    par.MarkForFormat();
    Reflow(&par);
}

// Deletes n times at the caret, reading the caret afresh each time. The answer covers the first
// deletion alone: it compares text length and paragraph count, since a join can leave the length
// as it was.
bool TRtRTFTextInput::DeleteCharsAtCaret(int n) {
    bool first = true;
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        const TextPosition cur = Cursor();
        if (cur.Par == nullptr) break;
        const int32_t before = ParagraphTextLength(*cur.Par);
        const int count = GetParagraphCount();
        DeleteChar(cur.Par, cur.Line, cur.Pos);
        if (first)
            changed = ParagraphTextLength(*Cursor().Par) != before || GetParagraphCount() != count;
        first = false;
    }
    return changed;
}

// Takes out the characters marked afsDelete. In "abcd" with b and c marked, c goes first and then
// b, and a caret at 3 moves to 2 and then 1, still in front of d.
void TRtRTFTextInput::PurgeDeletedChars(TParagraph& par) {
    // The caret and the selection's ends stay on their characters.
    TextPosition cursor = Cursor();
    TextSelection selection = Selection();
    for (TLine* l = par.FirstLine().get(); l != nullptr; l = l->Next().get()) {
        if (!l->HasAttrs()) continue;
        // From right to left, so that closing a gap does not move characters still to be looked
        // at.
        for (int32_t i = l->Length() - 1; i >= 0; --i) {
            if (!l->Attrs()[i].Style.Contains(afsDelete)) continue;
            // The range runs one past the length, so the entry behind the last character moves
            // along.
            std::copy(l->Chars().begin() + i + 1, l->Chars().begin() + l->Length() + 1,
                      l->Chars().begin() + i);
            std::copy(l->Attrs().begin() + i + 1, l->Attrs().begin() + l->Length() + 1,
                      l->Attrs().begin() + i);
            l->SetLength(l->Length() - 1);
            l->SetLineFlags(l->LineFlags() | kLineChanged);
            for (TextPosition* p : {&cursor, &selection.A, &selection.B})
                if (p->Line == l && p->Pos > i) --p->Pos;
        }
    }
    if (cursor.Par == &par && cursor.Line != nullptr)
        PlaceCaret(cursor.Par, cursor.Line, cursor.Pos);
    if (selection.A.Par == &par || selection.B.Par == &par) SetSelectionEnds(selection);
    par.MarkForFormat();
}

// ------------------------------------------------------------------ Enter and page break

int TRtRTFTextInput::NewParagraph(bool pageBreak) {
    SaveForUndoNotification();
    int level = kRepaintNothing;
    if (DeleteSelection()) level = kRepaintAll;
    TextPosition cur = Cursor();
    if (cur.Par == nullptr || cur.Line == nullptr) return level;
    TParagraph* par = cur.Par;
    cur.Pos = std::clamp(cur.Pos, 0, cur.Line->Length());
    if (IsNumbered(*par)) renumberNeeded_ = true;
    const bool atStart = AtTextStart();
    if (atStart) {
        // The first paragraph takes the typed attribute as its end (and a page break); undo
        // brings back its own.
        SaveUndo(par, usParagraph, ukInput);
        par->SetEndAttr(CurrentAttr());
    }
    // Splitting a cell would add a paragraph to its row. At the start of the text Enter goes on
    // instead, which gives a table standing first a plain paragraph above it.
    if (par->IsTableCell() && !atStart) return std::max(level, InputChar(kLineFeedChar, true));

    const bool band = IsBandParagraph(*par);
    if (atStart) {
        // A paragraph before the first one; the caret stays where it is.
        TParagraph* fresh = InsertParagraphText(0, u"", &CurrentAttr());
        if (fresh == nullptr) return level;
        fresh->SetIndentFirst(par->IndentFirst());
        fresh->SetIndentLeft(par->IndentLeft());
        fresh->SetIndentRight(par->IndentRight());
        fresh->SetSpaceBefore(par->SpaceBefore());
        fresh->SetSpaceAfter(par->IsTableCell() ? 0 : par->SpaceAfter());
        fresh->SetLineSpacing(par->LineSpacing());
        fresh->SetTabSet(par->TabSet());
        // The new paragraph must not count as part of a table row or start a page, even when the
        // old first one does.
        fresh->SetParFlags(fresh->ParFlags() &
                           ~(kParTableCell | kParCellHasLeft | kParCellHasRight | kParPageBreak));
        fresh->ParObjects().reset();
        if (band) {
            fresh->SetParFlags(fresh->ParFlags() &
                               ~(kParProtected | kParMergeStart | kParMergeEnd));
            fresh->SetAlignment(TParAlign::paralLeft);
            fresh->SetShadingValue(0);
            fresh->SetShadingColor(0);
            fresh->SetParId(0);
        } else {
            fresh->SetAlignment(par->Alignment());
            fresh->SetParId(par->ParId());
        }
        fresh->SetEndAttr(CurrentAttr());
        SaveUndo(fresh, usParInserted, ukInput);
        // The insertion at index 0 pushes the whole text down by one, and the anchors have to
        // follow.
        ShiftObjectAnchors(0, true);
        // The caret's paragraph begins the new page, and the new empty one stays on the page
        // before.
        if (pageBreak) par->SetParFlags(par->ParFlags() | kParPageBreak);
        Reflow(fresh);
        RequestPagination();
        if (inputNotify_.OnNewParCreated) inputNotify_.OnNewParCreated(*fresh);
        return kRepaintAll;
    }

    SaveUndo(par, usParagraph, ukInput);
    if (cur.Line == par->FirstLine().get() && cur.Pos == 0) par->SetEndAttr(CurrentAttr());
    if (!SplitParagraph(par, cur.Line, cur.Pos)) return level;
    TParagraph* fresh = par->Next().get();
    // The index is looked up after the split, when the new paragraph has its place in the chain.
    ShiftObjectAnchors(IndexOf(fresh), true);
    SaveUndo(fresh, usParInserted, ukInput);
    SetCursor({fresh, fresh->FirstLine().get(), 0});
    wantedX_ = 0;
    // An empty new paragraph takes the attribute being typed with, also as its end: a style
    // switched off before Enter stays off on the new line.
    if (fresh->FirstLine()->Length() == 0 && !fresh->FirstLine()->Next()) {
        if (fresh->FirstLine()->HasAttrs()) fresh->FirstLine()->Attrs()[0] = CurrentAttr();
        fresh->SetEndAttr(CurrentAttr());
    }
    // The break is set or cleared explicitly, so the new half does not repeat a break that belongs
    // to the first.
    if (pageBreak)
        fresh->SetParFlags(fresh->ParFlags() | kParPageBreak);
    else
        fresh->SetParFlags(fresh->ParFlags() & ~kParPageBreak);
    if (band) {
        fresh->SetParFlags(fresh->ParFlags() & ~(kParProtected | kParMergeStart | kParMergeEnd));
        fresh->SetAlignment(TParAlign::paralLeft);
        fresh->SetShadingValue(0);
        fresh->SetShadingColor(0);
        fresh->SetParId(0);
        fresh->SetBorder({});
    }
    Reflow(par);
    Reflow(fresh);
    RequestPagination();
    if (inputNotify_.OnNewParCreated) inputNotify_.OnNewParCreated(*fresh);
    return kRepaintAll;
}

// In a table the break belongs to the row, so it is kept on the row's first cell; elsewhere the
// paragraph is split with a break.
int TRtRTFTextInput::PageBreak() {
    TextPosition cur = Cursor();
    if (cur.Par == nullptr) return kRepaintNothing;
    // An undo step of its own, apart from the typing before it; a string typed as one keeps
    // its page breaks in its own step.
    if (!groupLocked_) NextUndoGroup();
    if (cur.Par->IsTableCell()) {
        TParagraph* first = cur.Par;
        while (first->Prev() != nullptr && first->HasFlag(kParCellHasLeft) &&
               first->Prev()->IsTableCell())
            first = first->Prev();
        SaveForUndoNotification();
        SaveUndo(first, usParagraph, ukInput);
        // Toggles the flag: a second page break in the same row takes the first one off.
        first->SetParFlags(first->ParFlags() ^ kParPageBreak);
        first->MarkForFormat();
        RequestPagination();
        return kRepaintAll;
    }
    const bool startsPage =
        cur.Par->FirstLine() && (cur.Par->FirstLine()->LineFlags() & kLineStartsPage) != 0;
    // At the start of the text or of a page a space with plain attributes goes in first. It moves
    // the caret to offset 1, so NewParagraph splits behind it and the page left behind keeps a
    // paragraph with the space.
    if (cur.Pos == 0 && cur.Line == cur.Par->FirstLine().get() &&
        (cur.Par == FirstPar() || startsPage)) {
        const TAttr saved = CurrentAttr();
        TAttr neutral = saved;
        neutral.Style = {};
        neutral.Color = 0;
        neutral.BackColor = 0;
        CurrentAttr() = neutral;
        // Puts the insert attribute back at the end of this block, before NewParagraph gives it to
        // the paragraph ends.
        platform::Finally restore([&] { CurrentAttr() = saved; });
        InputChar(u' ', true);
    }
    return NewParagraph(true);
}

// ------------------------------------------------------------------ selection deletion

bool TRtRTFTextInput::DeleteSelection() {
    ForEachTextObject([](TTextObj& record) {
        if (!record.Object) return;
        try {
            record.Object->HideControl();
        } catch (...) {
            // A window that cannot be hidden stays as it is.
        }
    });
    // Marked cells take precedence over the selection, and their text stays unless
    // deleteMarkedAsText_ is set; true tells the caller that the display changed.
    if (MarkCount() > 0 && !deleteMarkedAsText_) {
        if (inputNotify_.OnClearCellMarking)
            inputNotify_.OnClearCellMarking();
        else
            UnmarkAllParagraphs();
        PaintAll();
        return true;
    }
    const TextSelection sel = Selection();
    if (sel.A.Par == nullptr || sel.B.Par == nullptr || sel.A.Line == nullptr ||
        sel.B.Line == nullptr)
        return false;
    FlagScope deleting(deletingSelection_, true);
    // Declared after the flag scope and so run before it ends: input arriving while the caret is
    // shown is still refused.
    platform::Finally finish([this] { ShowCaret(); });
    TextPosition from = sel.A, to = sel.B;
    // The selection's ends may lie in either order, but the code below needs from in front of to.
    if (PositionBefore(to, from)) std::swap(from, to);
    if (from == to) {
        ClearLineMarks();
        SetSelectionEnds({});
        return false;
    }
    return DeleteSelectionRange(from, to);
}

// Checks protection, then deletes in one of three ways: inside one paragraph, cell by cell, or
// across paragraphs that are joined. A refusal leaves the text and the selection as they are.
bool TRtRTFTextInput::DeleteSelectionRange(TextPosition from, TextPosition to) {
    assert(PointsIntoChain(from) && PointsIntoChain(to));
    // Protected text at either end refuses the deletion when it goes on outside.
    const TProtectProps& pp = Options().ProtectedProp;
    bool checkAll = pp.Contains(TProtectProp::ppProtectSelectedTextToo);
    if (!checkAll) {
        const bool saved = Options().SuppressProtectedReport;
        // These tests are trials at the two borders. Reporting is held back for them, and the old
        // setting returns before the scan below.
        Options().SuppressProtectedReport = true;
        platform::Finally restore([&] { Options().SuppressProtectedReport = saved; });
        if (IsProtectedAt(from.Par, from.Line, from.Pos)) {
            TParagraph* p = from.Par;
            TLine* l = from.Line;
            int32_t o = from.Pos;
            // In "abXYcd" with XY protected, a start at 2 has the free b before it and passes; a
            // start at 3 has X before it and leads to the full scan. Protected text at the very
            // start of the text leads there too.
            checkAll = !StepBack(p, l, o) || IsProtectedAt(p, l, o);
        }
        if (!checkAll) {
            TParagraph* p = to.Par;
            TLine* l = to.Line;
            int32_t o = to.Pos;
            // The same test at the end: 3 lies between X and Y and leads to the scan, while 4 has
            // the free c behind it and passes.
            if (StepBack(p, l, o) && IsProtectedAt(p, l, o))
                checkAll = IsProtectedAt(to.Par, to.Line, to.Pos);
        }
    }
    if (checkAll) {
        TParagraph* p = from.Par;
        TLine* l = from.Line;
        int32_t o = from.Pos;
        while (!(p == to.Par && l == to.Line && o >= to.Pos)) {
            if (o < l->Length() && IsProtectedAt(p, l, o)) {
                // The caret goes to the first protected character found.
                SetCursor({p, l, o});
                return false;
            }
            if (!StepForward(p, l, o)) break;
        }
    }

    SetCursor(from);
    // A selection from the start of a paragraph takes its end attribute too: the paragraph
    // end takes the insert attribute, as text typed there would. Recorded for undo first.
    const auto clearEndAttr = [&] {
        // A size of 0 in the insert attribute means there is nothing usable in it, so a default
        // attribute is taken.
        if (from.Line == from.Par->FirstLine().get() && from.Pos == 0)
            from.Par->SetEndAttr(CurrentAttr().Size != 0 ? CurrentAttr() : TAttr{});
    };
    if (from.Par == to.Par) {
        SaveUndo(from.Par, usParagraphText, ukDeletion);
        clearEndAttr();
        DeleteRange(from.Par, to.Par, from.Line, to.Line, from.Pos, to.Pos);
    } else if (CellsBetweenKeepStructure(from, to)) {
        // Cells keep their rows: each paragraph loses the selected part of its text.
        for (TParagraph* p = from.Par;; p = p->Next().get()) {
            SaveUndo(p, usParagraphText, ukDeletion);
            if (p == from.Par) clearEndAttr();
            // The first cell is cut from the start position and the last up to the end position.
            // For "abc", "def" and "ghi", selected from offset 1 to offset 2, this leaves "a", an
            // empty cell and "i".
            TLine* first = p == from.Par ? from.Line : p->FirstLine().get();
            const int32_t firstPos = p == from.Par ? from.Pos : 0;
            TLine* last = p == to.Par ? to.Line : LastLineOf(*p);
            const int32_t lastPos = p == to.Par ? to.Pos : last->Length();
            DeleteRange(p, p, first, last, firstPos, lastPos);
            p->MarkForFormat();
            if (p == to.Par) break;
        }
        SetCursor(from);
    } else {
        // Deleted paragraphs are recorded from the last one back, so that undo puts each
        // back behind one that already stands.
        std::vector<TParagraph*> between;
        for (TParagraph* p = from.Par->Next().get(); p != nullptr; p = p->Next().get()) {
            between.push_back(p);
            if (p == to.Par) break;
        }
        for (auto it = between.rbegin(); it != between.rend(); ++it)
            SaveUndo(*it, usParDeleted, ukDeletion);
        SaveUndo(from.Par, usParagraph, ukDeletion);
        clearEndAttr();
        // Read before the deletion; the paragraphs to be removed start at the next index.
        const int32_t index = IndexOf(from.Par);
        // The objects of the paragraphs deleted as a whole go with them; those of the last
        // one stay with its rest, which joins the first.
        for (std::size_t k = 0; k < between.size(); ++k) {
            // The index stays the same because each shift brings the next paragraph's anchors down
            // to it. With the first paragraph at 4 and 5 to 7 following, the objects of 5 and then
            // 6 are deleted, and those of 7 end up at 4.
            if (k + 1 < between.size()) DeleteParagraphObjects(index + 1);
            ShiftObjectAnchors(index + 1, false);
        }
        // When both ends stand at paragraph starts, what remains is the text of the last
        // paragraph. The first one takes over its formatting, which has to be copied before
        // DeleteRange removes it.
        if (from.Pos == 0 && from.Line == from.Par->FirstLine().get() && to.Pos == 0 &&
            to.Line == to.Par->FirstLine().get()) {
            TParagraph& a = *from.Par;
            const TParagraph& b = *to.Par;
            a.SetIndentFirst(b.IndentFirst());
            a.SetIndentLeft(b.IndentLeft());
            a.SetIndentRight(b.IndentRight());
            a.SetSpaceBefore(b.SpaceBefore());
            a.SetSpaceAfter(b.SpaceAfter());
            a.SetLineSpacing(b.LineSpacing());
            a.SetBorder(b.Border());
            a.SetAlignment(b.Alignment());
            a.SetNumberStyle(b.NumberStyle());
            a.SetOutlineLevel(b.OutlineLevel());
            a.SetStyleNr(b.StyleNr());
            a.SetShadingColor(b.ShadingColor());
            a.SetShadingValue(b.ShadingValue());
            a.SetTabSet(b.TabSet());
        }
        // Also tested before DeleteRange, while the last paragraph can still be read.
        if (IsNumbered(*from.Par) || IsNumbered(*to.Par)) renumberNeeded_ = true;
        DeleteRange(from.Par, to.Par, from.Line, to.Line, from.Pos, to.Pos);
        if ((from.Par->Border().Flags & kBorderBetween) != 0) from.Par->SetBorder({});
    }
    ClearLineMarks();
    // The old ends may point into lines just removed, so they are dropped before the notification
    // and the reformatting.
    SetSelectionEnds({});
    extending_ = false;
    if (SelectedObjectId() != 0) SetSelectedObject(nullptr);
    Cursor().Par->MarkForFormat();
    if (inputNotify_.OnCaretPosition) inputNotify_.OnCaretPosition();
    if (!SuspendFormatting()) ReformatAll(true);
    return true;
}

bool TRtRTFTextInput::CellsBetweenKeepStructure(const TextPosition& from,
                                                const TextPosition& to) const {
    // A selection that starts or ends inside a table empties the cells it covers; one that
    // holds whole tables deletes them with the paragraphs around.
    return from.Par->IsTableCell() || to.Par->IsTableCell();
}

// ------------------------------------------------------------------ text walking

bool TRtRTFTextInput::StepForward(TParagraph*& par, TLine*& line, int32_t& offset) const {
    if (par == nullptr || line == nullptr) return false;
    if (offset < line->Length()) {
        ++offset;
        if (offset == line->Length() && line->Next()) {
            line = line->Next().get();
            offset = 0;
        }
        return true;
    }
    if (line->Next()) {
        line = line->Next().get();
        // A walk begun at the end of a line already stands at the next line's start, so it goes on
        // to offset 1, or 0 when that line is empty.
        offset = std::min(1, line->Length());
        return true;
    }
    if (!par->Next()) return false;
    par = par->Next().get();
    line = par->FirstLine().get();
    offset = 0;
    return true;
}

// The way back skips the end of a wrapped line in the same manner: from the start of "de" it goes
// to the c of "abc". From the start of a paragraph it goes to the end position of the one before,
// and at the start of the text it answers false and changes nothing.
bool TRtRTFTextInput::StepBack(TParagraph*& par, TLine*& line, int32_t& offset) const {
    if (par == nullptr || line == nullptr) return false;
    if (offset > 0) {
        --offset;
        return true;
    }
    if (line->Prev() != nullptr) {
        line = line->Prev();
        offset = std::max(line->Length() - 1, 0);
        return true;
    }
    if (par->Prev() == nullptr) return false;
    par = par->Prev();
    line = LastLineOf(*par);
    offset = line->Length();
    return true;
}

char16_t TRtRTFTextInput::CharAt(const TLine& line, int32_t offset) {
    // Positions outside the text read as a paragraph end, so callers can look one past either end
    // without a test; the end of a wrapped line reads the same way.
    if (offset < 0 || offset >= line.Length()) return kReturnChar;
    return line.Chars()[offset];
}

// For a position without an attribute the last one found is answered again. The reference is to a
// member that the next call may overwrite, so a caller comparing two positions has to copy the
// first.
const TAttr& TRtRTFTextInput::AttrAt(const TLine& line, int32_t offset) {
    if (offset >= 0 && offset < line.Length() && line.HasAttrs()) lastAttr_ = line.Attrs()[offset];
    return lastAttr_;
}

}  // namespace lks::richtext
