/*
 * Keeps an editor's text within its edit box by resizing the box, passing text between linked
 * boxes or taking a change back. TakeEditBoxSnapshot has to run before an edit: it stores text,
 * caret, attributes and undo group, and marks a check as pending. AdjustEditBox spends that check
 * after the edit, first resizing, then pulling text in with TakeTextThatFits, then pushing text
 * out through an event or restoring the snapshot. The flag adjusting_ keeps both from re-entering
 * meanwhile.
 */
#include <algorithm>
#include <sstream>

#include "platform/scope_guard.h"
#include "richtext/editor/text_input.h"

namespace lks::richtext {
namespace {

// Set while overflowing text is handed from box to box, in any editor of the program.
bool textFlowRunning = false;

// The line widths of a paragraph are added up, so the result is the width it would need without
// wrapping: lines of 300 and 120 make 420. Without paragraphs the result is 0.
int32_t WidestParagraph(TRtRTFTextPaint& text) {
    int32_t widest = 0;
    for (TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get()) {
        int32_t width = 0;
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            width += text.GetTextWidth(*l);
        widest = std::max(widest, width);
    }
    return widest;
}

}  // namespace

bool TextFlowRunning() {
    return textFlowRunning;
}

void TRtRTFTextInput::SetEditBoxModes(TRtEditBoxModes modes) {
    boxModes_ = modes;
    EditBoxLimitsChanged();
}

void TRtRTFTextInput::SetMaxLength(int32_t maxLength) {
    Options().MaxLength = std::max(maxLength, 0);
    EditBoxLimitsChanged();
}

void TRtRTFTextInput::EditBoxLimitsChanged() {
    TRtEditBoxModes limits = boxModes_;
    // Caret movement between boxes limits nothing, so that mode alone needs no snapshot. Once the
    // snapshot is gone, TakeEditBoxSnapshot and AdjustEditBox return at once.
    limits.Exclude(TRtEditBoxMode::rtemCheckCursorMovement);
    if (limits.Bits() == 0 && MaxLength() <= 0) {
        snapshot_.reset();
        checkPending_ = false;
        return;
    }
    if (!snapshot_) snapshot_ = std::make_unique<TRtRTFTextIo>(ScreenPixelsPerInch());
    TakeEditBoxSnapshot();
    AdjustEditBox();
}

// Each paragraph counts 2 more than its text, the last one included: paragraphs of 3 and 4
// characters give 5 + 6 = 11.
int32_t TRtRTFTextInput::CountedLength() const {
    int32_t total = 0;
    for (const TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get())
        total += ParagraphTextLength(*p) + 2;
    return total;
}

// A single-line box is let through here, because AdjustEditBox checks its length after the edit.
// Otherwise the total has to stay below MaxLength: with a limit of 10 and one paragraph of 5
// characters the total is 7, so 2 more fit and 3 do not.
bool TRtRTFTextInput::CanInsertText(char16_t c, int32_t count) const {
    if ((OutputMode() & kOutSingleLineBox) != 0 || c == kBackspaceChar) return true;
    if (MaxLength() <= 0) return true;
    int32_t total = CountedLength();
    if (c == kReturnChar || c == kFormFeedChar) total += 2;
    return total + count < MaxLength();
}

// Must run before the text changes. While AdjustEditBox is at work the call is ignored, otherwise
// half-changed text would replace the state that a refusal goes back to.
void TRtRTFTextInput::TakeEditBoxSnapshot() {
    if (!snapshot_ || adjusting_) return;
    // The change gets an undo group of its own, so that a refused change can take back
    // exactly its own steps.
    if (!groupLocked_ && (boxModes_.Contains(TRtEditBoxMode::rtemLimitTextHeight) ||
                          boxModes_.Contains(TRtEditBoxMode::rtemCheckTextFlow)))
        NextUndoGroup();
    // AdjustEditBox undoes every step whose group is at least this one.
    snapshotGroup_ = UndoGroup();
    snapshot_->Assign(*this);
    snapshotAttr_ = CurrentAttr();
    snapshotCaret_ = GetCursorAbsPos();
    checkPending_ = true;
}

bool TRtRTFTextInput::CanChange() const {
    if (ReadOnly()) return false;
    if (!boxModes_.Contains(TRtEditBoxMode::rtemLimitTextHeight) || ClientHeight() <= 0)
        return true;
    return LayoutToScreen(TextHeight()) <= ClientHeight() + 4;
}

// Returns true if text was passed on or was still too large at the last check, even when the
// change was then taken back; refused_ tells that case apart.
bool TRtRTFTextInput::AdjustEditBox() {
    if (!checkPending_ || !snapshot_ || adjusting_) return false;
    checkPending_ = false;
    refused_ = false;
    adjusting_ = true;
    platform::Finally done([this] { adjusting_ = false; });

    if (boxModes_.Contains(TRtEditBoxMode::rtemAutoSizeWidth)) {
        const int32_t width = LayoutToScreen(WidestParagraph(*this)) + 16;
        if (width != boxWidth_) {
            int32_t w = width, h = boxHeight_;
            bool change = true;
            if (boxEvents_.OnEditBoxChangeWidth) boxEvents_.OnEditBoxChangeWidth(w, h, change);
            if (change) {
                boxWidth_ = w;
                boxHeight_ = h;
                SetClientSize(boxWidth_, boxHeight_);
            }
        }
    }
    if (boxModes_.Contains(TRtEditBoxMode::rtemAutoSizeHeight)) {
        const int32_t height = LayoutToScreen(TextHeight()) + 4;
        if (height != boxHeight_) {
            int32_t w = boxWidth_, h = height;
            bool change = true;
            if (boxEvents_.OnEditBoxChangeHeight) boxEvents_.OnEditBoxChangeHeight(w, h, change);
            if (change) {
                boxWidth_ = w;
                boxHeight_ = h;
                SetClientSize(boxWidth_, boxHeight_);
            }
        }
    }

    // Evaluated again after text has flowed in. A single-line box overflows at a second line or
    // paragraph or past MaxLength, a width-checked one looks at its first line only, and any other
    // compares heights, where a client height of 0 never overflows.
    auto overflows = [this] {
        const TParagraph* first = FirstPar();
        if (first == nullptr) return false;
        if ((OutputMode() & kOutSingleLineBox) != 0) {
            return first->FirstLine()->Next() != nullptr || first->Next() != nullptr ||
                   (MaxLength() > 0 && MaxLength() < first->FirstLine()->Length());
        }
        if ((OutputMode() & kOutCheckWidth) != 0)
            return GetTextWidth(*first->FirstLine()) > ScreenToLayout(ClientWidth());
        return ClientHeight() > 0 && TextHeight() > ScreenToLayout(ClientHeight());
    };
    bool overflow = overflows();

    // Text flows back from the following box into the room left here.
    if ((overflow || deleting_) && boxModes_.Contains(TRtEditBoxMode::rtemCheckTextFlow) &&
        boxEvents_.OnEditBoxTextFlowsIn) {
        TRtRTFTextInput* source = boxEvents_.OnEditBoxTextFlowsIn();
        if (source != nullptr && source != this) {
            const int32_t room = ClientHeight() - LayoutToScreen(TextHeight());
            const std::string rtf = room > 0 ? source->TakeTextThatFits(room) : std::string();
            if (!rtf.empty()) {
                const int32_t caret = GetCursorAbsPos();
                TParagraph* last = FirstPar();
                while (last->Next()) last = last->Next().get();
                TLine* lastLine = LastLineOf(*last);
                // The text comes as paragraphs of its own after the last one.
                if (!IsEmpty()) {
                    SplitParagraph(last, lastLine, lastLine->Length());
                    last = last->Next().get();
                    lastLine = last->FirstLine().get();
                }
                SetCursor({last, lastLine, 0});
                std::istringstream in(rtf);
                LoadFromStream(in);
                FormatAll();
                SetCursorCharPos(caret);
                // With deleting_ set the outflow branch below is skipped; clearing it lets text
                // that turned out too tall after the load be handled there.
                deleting_ = false;
                overflow = overflows();
            }
            source->PaintAll();
        }
    }

    if (overflow && !deleting_) {
        const bool flows = boxModes_.Contains(TRtEditBoxMode::rtemCheckTextFlow);
        if (flows && boxEvents_.OnEditBoxTextFlowsOut) {
            // The first line that reaches the bottom of the box and everything after it go.
            TParagraph* cutPar = nullptr;
            TLine* cutLine = nullptr;
            // The count of characters in front of the cut, with 1 for each paragraph end. A first
            // paragraph of 10 and a first line of 5 in the second give 10 + 1 + 5 = 16.
            int32_t kept = 0;
            for (TParagraph* p = FirstPar(); p != nullptr && cutPar == nullptr;
                 p = p->Next().get()) {
                for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                    if (LayoutToScreen(l->Y() + l->Height()) > ClientHeight()) {
                        cutPar = p;
                        cutLine = l;
                        break;
                    }
                    kept += l->Length();
                }
                if (cutPar == nullptr) ++kept;  // the paragraph end
            }
            if (cutPar != nullptr &&
                !(cutPar == FirstPar() && cutLine == cutPar->FirstLine().get())) {
                // Handing text on can make the next box overflow and pass text on in turn. The old
                // value is put back, so the flag stays set until the outermost call ends.
                const bool wasRunning = textFlowRunning;
                textFlowRunning = true;
                platform::Finally restoreFlag([wasRunning] { textFlowRunning = wasRunning; });
                const int32_t caret = GetCursorAbsPos();
                const bool caretLeaves = caret >= kept;
                std::ostringstream out;
                SaveWithFormat("RTF", {cutPar, cutLine, 0}, {}, out);
                // Text the next box does not take stays here, and the change is refused.
                if (boxEvents_.OnEditBoxTextFlowsOut(out.str())) {
                    // A cut at a paragraph's start takes the paragraph end before it too.
                    TextPosition from{cutPar, cutLine, 0};
                    if (cutLine == cutPar->FirstLine().get() && cutPar->Prev() != nullptr) {
                        TLine* end = LastLineOf(*cutPar->Prev());
                        from = {cutPar->Prev(), end, end->Length()};
                    }
                    // The undo step has to be recorded while the text is still there. DeleteRange
                    // takes paragraphs, lines and positions in pairs of start and end; a null end
                    // reaches to the end of the text.
                    SaveUndo(from.Par, usParagraph, ukDelete);
                    DeleteRange(from.Par, nullptr, from.Line, nullptr, from.Pos, 0);
                    SetCursorCharPos(std::min(caret, kept));
                    FormatAll();
                    VertScrollCommand(sbTop, 0);
                    if (boxModes_.Contains(TRtEditBoxMode::rtemAutoSizeHeight)) {
                        int32_t w = -1, h = LayoutToScreen(TextHeight()) + 4;
                        bool change = true;
                        if (boxEvents_.OnEditBoxChangeHeight)
                            boxEvents_.OnEditBoxChangeHeight(w, h, change);
                        if (change) {
                            boxHeight_ = h;
                            SetClientSize(boxWidth_, boxHeight_);
                        }
                    }
                    PaintAll();
                    // Only the box where the flow began moves the caret, since boxes further along
                    // see wasRunning set. A caret at 18 with 16 characters kept lands at position
                    // 2 of the next box.
                    if (caretLeaves && !wasRunning &&
                        boxModes_.Contains(TRtEditBoxMode::rtemCheckCursorMovement) &&
                        boxEvents_.OnEditBoxCursorLeaves) {
                        if (TRtRTFTextInput* next = boxEvents_.OnEditBoxCursorLeaves(false, 0))
                            next->InputCharAt(false, caret - kept, this, 0);
                    }
                    return true;
                }
            }
        }
        if (flows || boxModes_.Contains(TRtEditBoxMode::rtemLimitTextHeight)) {
            // Text that would have no box to go to is refused: the change goes back. Its
            // undo steps go with it; the steps before it stay.
            refused_ = true;
            while (!UndoSteps().empty() && UndoSteps().front().Group >= snapshotGroup_) Undo();
            // Otherwise a redo could bring the refused change back.
            FreeRedoStates();
            const bool suspended = SuspendFormatting();
            const bool restoring = Restoring();
            SetSuspendFormatting(true);
            SetRestoring(true);
            Assign(*snapshot_);
            SetRestoring(restoring);
            SetSuspendFormatting(suspended);
            SetCursorCharPos(snapshotCaret_);
            CurrentAttr() = snapshotAttr_;
            ReformatAll(true);
            FormatAll();
            if (Notify().OnCaretMoved) Notify().OnCaretMoved(Caret().Y + Caret().Height);
            PostUpdateRequest(kUpdateCaretMoved);
        }
    }
    return overflow;
}

// The height is in screen pixels. With 50 and line bottoms at 20, 40 and 60 two lines are taken;
// if not even the first line fits, the result is empty and the text is untouched.
std::string TRtRTFTextInput::TakeTextThatFits(int32_t height) {
    // Whole lines from the start of the text whose bottom lies within height.
    TParagraph* endPar = nullptr;
    TLine* endLine = nullptr;
    for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next().get()) {
        bool stop = false;
        for (TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get()) {
            if (LayoutToScreen(l->Y() + l->Height()) > height) {
                stop = true;
                break;
            }
            endPar = p;
            endLine = l;
        }
        if (stop) break;
    }
    if (endPar == nullptr) return {};
    const TextPosition end{endPar, endLine, endLine->Length()};
    const bool all = !endPar->Next() && !endLine->Next();
    std::ostringstream out;
    SaveWithFormat("RTF", {}, all ? TextPosition{} : end, out);
    SaveUndo(FirstPar(), usSnapshot, ukDelete);
    if (all) {
        Clear();
    } else {
        // The paragraph end after the last whole paragraph goes with the text.
        TextPosition to = end;
        // The saved text stops at end, but the deletion runs on to the next paragraph's start, or
        // an empty paragraph would be left at the top.
        if (!endLine->Next() && endPar->Next())
            to = {endPar->Next().get(), endPar->Next()->FirstLine().get(), 0};
        DeleteRange(nullptr, to.Par, nullptr, to.Line, 0, to.Pos);
        SetCursor({FirstPar(), FirstPar()->FirstLine().get(), 0});
    }
    FormatAll();
    return out.str();
}

// Returns false for text that is empty or that this box refuses. Text that fits only after part of
// it went on to a further box counts as taken, which is why refused_ and not the result of
// AdjustEditBox decides.
bool TRtRTFTextInput::ReceiveFlowedText(const std::string& rtf) {
    if (FirstPar() == nullptr || rtf.empty()) return false;
    TakeEditBoxSnapshot();
    const int32_t caret = GetCursorAbsPos();
    // The text comes as paragraphs of their own before the first one.
    if (!IsEmpty()) SplitParagraph(FirstPar(), FirstPar()->FirstLine().get(), 0);
    SetCursor({FirstPar(), FirstPar()->FirstLine().get(), 0});
    std::istringstream in(rtf);
    LoadFromStream(in);
    FormatAll();
    SetCursorCharPos(caret);
    checkPending_ = snapshot_ != nullptr;
    // AdjustEditBox can return before it resets this flag, which would leave an old refusal in the
    // answer.
    refused_ = false;
    AdjustEditBox();
    return !refused_;
}

// With up the caret goes to the end of the text and position is ignored; otherwise position counts
// characters from the start. A zero c moves the caret only, as after text has flowed out of the
// box before.
void TRtRTFTextInput::InputCharAt(bool up, int32_t position, TRtRTFTextInput* from, char16_t c) {
    (void)from;
    if (FirstPar() == nullptr) return;
    if (up) {
        TParagraph* last = FirstPar();
        while (last->Next()) last = last->Next().get();
        TLine* line = LastLineOf(*last);
        SetCursor({last, line, line->Length()});
    } else {
        SetCursorCharPos(std::max(position, 0));
    }
    ShowCaret();
    if (inputNotify_.OnCaretPosition) inputNotify_.OnCaretPosition();
    if (c != 0) {
        const char16_t text[1] = {c};
        InputString(std::u16string_view(text, 1));
    }
}

}  // namespace lks::richtext
