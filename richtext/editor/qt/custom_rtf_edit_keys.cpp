// The editor's keys: the key table of cursor, deleting and editing keys, typed characters
// and the control-key shortcuts, undo and redo.
#include <QKeyEvent>
#include <algorithm>

#include "platform/scope_guard.h"
#include "richtext/editor/click_selection.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/frame_object.h"

namespace lks::richtext {

namespace {

using Opt = TRtKeyMouseOption;

constexpr char16_t kEscape = 27;
// A position past the end of any ordinary text; InputCharAt uses it for "the end" and Ctrl+A for
// "everything".
constexpr int32_t kWholeText = 16777215;

bool OnFirstLine(const TextPosition& cur) {
    // First line means first of the whole text: neither the line nor its paragraph may have a
    // predecessor.
    return cur.Line != nullptr && cur.Line->Prev() == nullptr && cur.Par->Prev() == nullptr;
}

bool OnLastLine(const TextPosition& cur) {
    return cur.Line != nullptr && !cur.Line->Next() && !cur.Par->Next();
}

}  // namespace

bool TRtCustomRtfEdit::CaretOutsideTable() const {
    const TParagraph* par = input_.Cursor().Par;
    // A caret without a paragraph counts as outside, so with rtNoEditOutsideTable set such a text
    // takes no typing either.
    return par == nullptr || !par->IsTableCell();
}

// Sets the attributes for the next typed character from the text around the caret. It is called
// after caret moves, so that typing continues in the look found there.
void TRtCustomRtfEdit::AttrFollowsCaret() {
    // While a text is being built the caller sets the attributes, and following the caret would
    // overwrite them.
    if (textBuild_ > 0) return;
    const TextPosition& cur = input_.Cursor();
    if (cur.Par == nullptr || cur.Line == nullptr || !cur.Line->HasAttrs()) return;
    const TLine& line = *cur.Line;
    const TAttr* source = nullptr;
    const int32_t pos = std::min(cur.Pos, line.Length());
    if (pos > 0) {
        // Normally the character before the caret sets the look, so typing at the end of a bold
        // word stays bold.
        source = &line.Attrs()[pos - 1];
        const char16_t before = line.Chars()[pos - 1];
        // After a blank or tab inside the line, the character at the caret gives the look.
        if ((before == u' ' || before == kTabChar) && pos < line.Length())
            source = &line.Attrs()[pos];
    } else {
        // At the start of a line the search widens step by step: the end of an earlier line of the
        // same paragraph, then this line's own first character, and, only for an empty paragraph,
        // the last line of the paragraphs before it.
        for (const TLine* l = line.Prev(); l != nullptr && source == nullptr; l = l->Prev())
            if (l->Length() > 0 && l->HasAttrs()) source = &l->Attrs()[l->Length() - 1];
        if (source == nullptr && line.Length() > 0) source = &line.Attrs()[0];
        if (source == nullptr && ParagraphTextLength(*cur.Par) == 0)
            for (const TParagraph* p = cur.Par->Prev(); p != nullptr && source == nullptr;
                 p = p->Prev()) {
                const TLine* last = LastLineOf(*p);
                if (last != nullptr && last->Length() > 0 && last->HasAttrs())
                    source = &last->Attrs()[last->Length() - 1];
            }
    }
    // Nothing found, as in an empty text; the current attributes then stay as they are.
    if (source == nullptr) return;
    using S = TOneWrtStyle;
    TAttr attr = *source;
    // Read before the styles are removed below, since the test for clearing the tag would
    // otherwise never be true.
    const bool fromMark = attr.Style.Contains(S::afsIsObject) ||
                          attr.Style.Contains(S::afsIsFootnote) ||
                          attr.Style.Contains(S::afsIsInsertpoint);
    // Typed text must not become part of an object, footnote or merge field merely because the
    // caret stands beside one. Input made by the program keeps these marks.
    if (!input_.ProgrammaticInput()) {
        for (const S style :
             {S::afsIsFootnote, S::afsIsInsertpoint, S::afsAutomatic, S::afsIsObject})
            attr.Style.Exclude(style);
        if (fromMark) attr.Tag = 0;
        // At the very end of a paragraph typing does not extend a bookmark; inside the text the
        // bookmark is kept.
        if (!line.Next() && pos >= line.Length()) attr.Style.Exclude(S::afsBookmark);
    }
    // These marks describe the existing character and not its look, so new text does not inherit
    // them, even when the program enters it.
    for (const S style : {S::afsMisSpelled, S::afsHyphen, S::afsWasChecked, S::afsHotStyle})
        attr.Style.Exclude(style);
    input_.SelectFont(attr);
    input_.CurrentAttr() = attr;
}

void TRtCustomRtfEdit::AfterKey() {
    // The caret is shown only in a focused editor with nothing selected or marked.
    if (hasFocus() && !input_.HasSelection() && input_.MarkCount() == 0) input_.ShowCaret();
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
    update();
}

void TRtCustomRtfEdit::DeleteWordAtCaret(bool before) {
    // Starts an empty selection at the caret, extends it by one word and deletes it. If the word
    // move goes nowhere, as at the end of the text, nothing is selected and nothing deleted.
    input_.StartSelectionAtCaret(false);
    if (before)
        input_.CursorWordLeft(1, true, false);
    else
        input_.CursorWordRight(1, true, false);
    if (input_.HasSelection()) input_.DeleteSelection();
}

void TRtCustomRtfEdit::Undo() {
    HideObjectFrame();
    // Asked before the engine is touched; a text that may not be changed keeps its state, though
    // the object frame is already gone.
    if (!BeginChange()) return;
    input_.Undo();
    // The text is complete again at this point, so the order runs from numbers to lines to pages:
    // numbers take up room in lines, and lines decide the pages.
    input_.UpdateNumbering();
    input_.FormatAll();
    input_.PaginateView();
    // Collapses the selection to the caret, so none is left over from the text as it was before.
    input_.StartSelectionAtCaret(false);
    input_.ShowCaret();
    setFocus();
    AfterEdit();
}

void TRtCustomRtfEdit::Redo() {
    HideObjectFrame();
    if (!BeginChange()) return;
    input_.RestoreSavedState();
    // Laid out as after an undo: paragraph numbers and object places follow the text.
    input_.UpdateNumbering();
    input_.FormatAll();
    input_.PaginateView();
    input_.StartSelectionAtCaret(false);
    input_.ShowCaret();
    setFocus();
    AfterEdit();
}

void TRtCustomRtfEdit::InputCharAt(bool toEnd, int32_t position, char16_t c) {
    setFocus();
    // The caret moves even if c is 0, so the call can also be used just to place it.
    SetCaretPos(toEnd ? kWholeText : position);
    if (c == 0) return;
    // There is nothing before the caret to delete in an empty text.
    if (c == kBackspaceChar && CharacterCount() == 0) return;
    const char16_t text[1] = {c};
    TypeKeys(std::u16string_view(text, 1));
}

// The keys of the key table; true when the key was one of them.
bool TRtCustomRtfEdit::HandleKeyDown(QKeyEvent& event) {
    // Qt marks keys of the number pad with an extra modifier. It is removed so that exact
    // comparisons such as mods == Qt::NoModifier work for those keys too.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    const int key = event.key();
    auto move = [&](int kind, bool extend) {
        input_.CursorCommand(kind, extend);
        // A caret move ends the current undo group, so text typed before and after it is undone
        // separately.
        input_.NextUndoGroup();
        AttrFollowsCaret();
    };
    switch (key) {
        case Qt::Key_Backspace: {
            // Returns true although nothing happened: the key is used up and does not go on to
            // HandleKeyPress as a character.
            if (!BeginChange()) return true;
            input_.SetDeleting(true);
            // Resets the flag on every return below, including those after Undo and Redo.
            platform::Finally done([this] { input_.SetDeleting(false); });
            // Alt+Backspace undoes and Alt+Shift+Backspace redoes. With the option off, the key
            // falls through and deletes like a plain Backspace.
            if (alt && !shift && keyMouseOptions_.Contains(Opt::rtActivateUndoHotkey)) {
                Undo();
                return true;
            }
            if (alt && shift && keyMouseOptions_.Contains(Opt::rtActivateRedoHotkey)) {
                Redo();
                return true;
            }
            if (ctrl && !shift)
                DeleteWordAtCaret(true);
            else
                input_.InputString(std::u16string(1, kBackspaceChar));
            AfterEdit();
            return true;
        }
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            // Qt usually reports Shift+Tab as Key_Backtab, but Tab with the shift modifier is
            // accepted as well.
            const bool back = key == Qt::Key_Backtab || shift;
            if (input_.InputOptions().Contains(TRtInputOption::rtSpreadsheetCursorMovement) &&
                !CaretOutsideTable()) {
                // In spreadsheet mode Tab moves between cells, so Ctrl+Tab is the way to type a
                // real tab character into one.
                if (mods == Qt::ControlModifier) {
                    TypeKeys(std::u16string(1, kTabChar));
                    return true;
                }
                TParagraph* par = input_.Cursor().Par;
                // Cells are paragraphs, so the neighbouring paragraph is the neighbouring cell. If
                // there is none, the caret stays and the key is still used up.
                TParagraph* target = back ? par->Prev() : par->Next().get();
                if (target != nullptr) {
                    input_.StartSelectionAtCaret(false);
                    input_.SetCursor({target, target->FirstLine().get(), 0});
                    AttrFollowsCaret();
                    input_.ShowCaret();
                    AfterKey();
                }
                return true;
            }
            if (keyMouseOptions_.Contains(Opt::rtNoEditOutsideTable) && CaretOutsideTable())
                return true;
            if (!back) {
                // Ctrl+Tab goes to its handler; without one it does nothing, since a tab is typed
                // only when no modifier is held.
                if (ctrl && ctrlTabPressed_)
                    ctrlTabPressed_();
                else if (mods == Qt::NoModifier)
                    TypeKeys(std::u16string(1, kTabChar));
            } else if (shiftTabPressed_) {
                shiftTabPressed_();
            }
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (keyMouseOptions_.Contains(Opt::rtNoEditOutsideTable) && CaretOutsideTable())
                return true;
            // Ctrl+Enter types a form feed. Plain Enter and Shift+Enter are told apart later, in
            // HandleKeyPress.
            if (ctrl) {
                TypeKeys(std::u16string(1, kFormFeedChar));
                return true;
            }
            return false;  // typed as a character
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const bool down = key == Qt::Key_PageDown;
            // With Ctrl the view scrolls and the caret stays in the text where it is; without it
            // the caret moves by a page.
            if (ctrl)
                input_.VertScrollCommand(down ? sbPageDown : sbPageUp, 0);
            else
                move(down ? ckPageDown : ckPageUp, shift);
            break;
        }
        case Qt::Key_End:
            move(ctrl ? ckTextEnd : ckLineEnd, shift);
            break;
        case Qt::Key_Home:
            move(ctrl ? ckTextStart : ckLineStart, shift);
            break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const bool left = key == Qt::Key_Left;
            if (!shift) HideSelection();
            move(ctrl ? (left ? ckWordLeft : ckWordRight) : (left ? ckLeft : ckRight), shift);
            break;
        }
        case Qt::Key_Up:
            if (!shift) HideSelection();
            // There is no line above to extend to, so the selection grows to the start of the
            // text. Shift+Down on the last line does the same towards the end.
            if (shift && OnFirstLine(input_.Cursor()))
                move(ckTextStart, true);
            else
                move(ckLineUp, shift);
            break;
        case Qt::Key_Down:
            if (!shift) HideSelection();
            if (shift && OnLastLine(input_.Cursor()))
                move(ckTextEnd, true);
            else
                move(ckLineDown, shift);
            if (onYPosChanged_) onYPosChanged_();
            break;
        case Qt::Key_Insert:
            if (ctrl) {
                CopyToClipboard();
            } else if (shift) {
                PasteFromClipboard();
            } else {
                // Insert toggles between inserting and overwriting, but rtAlwaysInsert forces
                // inserting, so the key then changes nothing.
                input_.Options().Inserting =
                    keyMouseOptions_.Contains(Opt::rtAlwaysInsert) || !input_.Options().Inserting;
                input_.ShowCaret();
            }
            break;
        case Qt::Key_Delete: {
            if (keyMouseOptions_.Contains(Opt::rtNoEditOutsideTable) && CaretOutsideTable())
                return true;
            if (!BeginChange()) return true;
            input_.SetDeleting(true);
            // Runs on each return of this case: the deleting flag is cleared and the selection
            // collapses to the caret.
            platform::Finally done([this] {
                input_.SetDeleting(false);
                input_.StartSelectionAtCaret(false);
            });
            // A framed or selected object is deleted before the modifiers are looked at, so
            // Shift+Delete removes it here and does not cut it.
            if (objects_->Frame().Visible || input_.SelectedObject() != nullptr) {
                objects_->DeleteSelectedObject();
                HideObjectFrame();
            } else if (ctrl && !shift) {
                DeleteWordAtCaret(false);
            } else if (shift) {
                CutToClipboard();
                return true;
            } else {
                input_.InputString(std::u16string(1, kDeleteChar));
            }
            AfterEdit();
            return true;
        }
        // Other keys are not in the table; false passes them to HandleKeyPress.
        default:
            return false;
    }
    // Reached by the keys that left the switch with break, mainly caret movement. Deleting keys
    // return earlier, after AfterEdit.
    AfterKey();
    return true;
}

// Typed characters and the control-key shortcuts; true when the key was taken.
bool TRtCustomRtfEdit::HandleKeyPress(QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event.key();
    char16_t c = 0;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter starts a new paragraph, while Shift+Enter gives a line feed within it.
        c = shift ? kLineFeedChar : kReturnChar;
    } else if (ctrl && !(mods & Qt::AltModifier)) {
        // Letters become control codes 1 to 26 by their place in the alphabet: V is the 22nd
        // letter, so Ctrl+V gives 22, which the switch below uses. Ctrl with other keys leaves c
        // at 0.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) c = static_cast<char16_t>(key - Qt::Key_A + 1);
    } else if (key == Qt::Key_Escape) {
        c = kEscape;
    } else if (!event.text().isEmpty()) {
        c = event.text().at(0).unicode();
    }
    if (c == 0) return false;
    // Placed before the switch, so outside a table this option also stops the shortcuts, copying
    // included.
    if (keyMouseOptions_.Contains(Opt::rtNoEditOutsideTable) && CaretOutsideTable()) return true;
    switch (c) {
        case 1:  // Ctrl+A
            if (shift) return true;
            SelectText(0, kWholeText);
            return true;
        case 3:  // Ctrl+C
            if (!shift) CopyToClipboard();
            return true;
        case 22:  // Ctrl+V
            if (!shift) PasteFromClipboard();
            return true;
        case 24:  // Ctrl+X
            if (!shift) CutToClipboard();
            return true;
        case 25:  // Ctrl+Y
            if (keyMouseOptions_.Contains(Opt::rtActivateRedoHotkey)) Redo();
            return true;
        case 26:  // Ctrl+Z
            if (keyMouseOptions_.Contains(Opt::rtActivateUndoHotkey)) Undo();
            return true;
        case kEscape:  // Escape
            if (input_.HasSelection()) {
                input_.StartSelectionAtCaret(false);
                update();
            }
            return true;
        default:
            break;
    }
    // Control codes without a shortcut are used up and not typed: Ctrl+B, for example, gives 2 and
    // ends here. Return and line feed are let through because they are real input.
    if ((c < 32 && c != kReturnChar && c != kLineFeedChar) || c == kDeleteChar) return true;
    if (!input_.CanInsertText(c, 1) || !BeginChange()) return true;
    // A character that cannot belong to a word completes the word before it. The handler runs
    // before the character is inserted, so it still finds the caret right behind that word, and
    // Completing is set for as long as it runs.
    if (afterCompleteWordEvent_ && !IsWordChar(c)) {
        keys_.Completing = true;
        platform::Finally done([this] { keys_.Completing = false; });
        afterCompleteWordEvent_(c);
    }
    // Each new paragraph begins its own undo group, so one undo does not take back several
    // paragraphs of typing.
    if (c == kReturnChar) input_.NextUndoGroup();
    // Typed text would not be seen if it took over the hidden style from its surroundings.
    input_.CurrentAttr().Style.Exclude(TOneWrtStyle::afsHidden);
    // A character and the low half of a pair typed together.
    QString text = event.text();
    std::u16string typed(1, c);
    // A character outside the 16-bit range comes as two halves, and both must go in with one call.
    // Comparing c with the first half rules out a c that came from Enter or a control code.
    if (text.size() == 2 && text.at(0).isHighSurrogate() && c == text.at(0).unicode())
        typed += text.at(1).unicode();
    input_.InputString(typed);
    AfterEdit();
    return true;
}

void TRtCustomRtfEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !wantTabs_) {
        // Ignoring the event leaves Tab to the surrounding form instead of the text.
        event->ignore();
        return;
    }
    // The frame stays for the keys that act on the framed object: Delete, and Ctrl+C, Ctrl+X
    // and Ctrl+Insert, which copy or cut it (and the modifier keys pressed on the way).
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool objectKey =
        key == Qt::Key_Delete || key == Qt::Key_Control || key == Qt::Key_Shift ||
        (ctrl && (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_Insert));
    // Hidden before the key is handled, so that typing or caret movement does not leave a frame
    // around an object no longer being worked on.
    if (objects_->Frame().Visible && !objectKey) HideObjectFrame();
    // The key table comes first. What it does not take, such as plain Enter and letters, is tried
    // as a character, and only what both refuse reaches the base class.
    if (HandleKeyDown(*event) || HandleKeyPress(*event)) {
        event->accept();
        return;
    }
    TextPaintView::keyPressEvent(event);
}

}  // namespace lks::richtext
