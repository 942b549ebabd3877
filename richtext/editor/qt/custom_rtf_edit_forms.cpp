// The editor control's smaller operations for forms: undo, the view's marks, the caret,
// the font table and which text (body, header or footer) the user edits.
#include <QFocusEvent>

#include "platform/scope_guard.h"
#include "richtext/document/engine_error.h"
#include "richtext/document/engine_messages.h"
#include "richtext/document/font_table.h"
#include "richtext/document/picture_codecs.h"
#include "richtext/document/picture_object.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::richtext {

// Clears the marked paragraphs as well as the selection, since the engine keeps the two apart and
// either could leave something highlighted.
void TRtCustomRtfEdit::ClearSelection() {
    input_.ClearMarkedParagraphs();
    input_.UnmarkAllParagraphs();
    input_.SetSelection(nullptr, nullptr, true, false, 0);
    update();
}

void TRtCustomRtfEdit::SetViewOptions(const ViewOptions& options) {
    ViewOptions& view = input_.View();
    // The marks and the grey tables change what a line holds on the screen.
    const bool reformat = view.ShowCR != options.ShowCR || view.ShowTAB != options.ShowTAB ||
                          view.ShowSPC != options.ShowSPC ||
                          view.ShowHardSPC != options.ShowHardSPC ||
                          view.ShowNL != options.ShowNL || view.GrayTables != options.GrayTables;
    view = options;
    if (reformat) Reformat();
    update();
}

void TRtCustomRtfEdit::ShowFormattingMarks(bool show) {
    // Works on a copy, so the other view options keep their values and SetViewOptions can still
    // tell the old marks from the new ones.
    ViewOptions options = input_.View();
    options.ShowCR = show;
    options.ShowSPC = show;
    options.ShowTAB = show;
    SetViewOptions(options);
}

void TRtCustomRtfEdit::ShowCaret() {
    input_.ShowCaret();
    update();
}

void TRtCustomRtfEdit::MoveCursor(int kind, bool extend) {
    input_.CursorCommand(kind, extend);
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
    update();
}

int32_t TRtCustomRtfEdit::GetTextLength() const {
    // With an empty buffer nothing is copied, and the call serves only for the count it returns.
    // GetTextBuf uses the same function with a real buffer.
    return input_.CopyText({}, {});
}

int32_t TRtCustomRtfEdit::GetTextBuf(std::span<char16_t> buffer) const {
    return input_.CopyText(buffer, {});
}

int TRtCustomRtfEdit::FindOrAddFont(std::string_view name) {
    return input_.Header().AddFontName(name);
}

std::string TRtCustomRtfEdit::GetFontName(int index) const {
    // The index goes straight into the font name table, so anything from kFontTableSize up, or
    // below 0, has to be caught here.
    if (index < 0 || index >= kFontTableSize) return {};
    return input_.Header().Fonts().FontNames()[static_cast<std::size_t>(index)];
}

// Switches between body, header and footer. The range test relies on ooBody being the lowest of
// these values and ooFooter the highest; an unknown value, or the text already being edited,
// changes nothing.
void TRtCustomRtfEdit::SetWorkOnText(int text) {
    if (text < ooBody || text > ooFooter || text == input_.EditedText()) return;
    // The frame and the selected object belong to the text being left, so they are dropped before
    // the switch.
    HideObjectFrame();
    input_.SetSelectedObject(nullptr);
    input_.SelectEditedText(static_cast<uint8_t>(text));
    if (text == ooBody) input_.PaginateView();
    UpdateVertScrollBar();
    input_.ShowCaret();
    update();
    // Called last, so the handler finds the new text, scroll bar and caret in place.
    if (onWorkOnTextChanged_) onWorkOnTextChanged_();
}

void TRtCustomRtfEdit::SetHideInsertpoints(bool hide) {
    if (hide == input_.Settings().HideInsertpoints) return;
    input_.Settings().HideInsertpoints = hide;
    // Only a text holding merge fields changes its lines.
    bool fields = false;
    // Paragraphs with merge fields are marked one by one, so formatting concerns only them, and a
    // text without fields is just repainted.
    for (TParagraph* par = input_.FirstPar(); par != nullptr; par = par->Next().get())
        for (const TLine* line = par->FirstLine().get(); line != nullptr; line = line->Next().get())
            for (int32_t i = 0;
                 i < line->Length() && i < static_cast<int32_t>(line->Attrs().size()); ++i)
                if (line->Attrs()[static_cast<std::size_t>(i)].Style.Contains(
                        TOneWrtStyle::afsIsInsertpoint)) {
                    par->SetParFlags(par->ParFlags() | kParNeedsFormat);
                    fields = true;
                }
    if (fields) Reformat();
    update();
}

void TRtCustomRtfEdit::Assign(TRtCustomRtfEdit& source) {
    // Assigning an editor to itself would only reload its own text, so it is left out.
    if (&source == this) return;
    LockScreen();
    // Unlocks when the function ends, even if loading throws; otherwise the screen would stay
    // locked.
    platform::Finally unlock([this] { UnlockScreen(true); });
    // The text travels as a string, so the two editors share no paragraphs or objects afterwards.
    SetAsString(source.GetAsString());
    input_.UpdateNumbering();
}

// A null or empty picture removes the background, since the image then stays default-made. The
// kinds differ only in the decoder they need.
void TRtCustomRtfEdit::SetBackgroundImage(const TRtOImage* picture) {
    platform::Image image;
    if (picture != nullptr) {
        switch (picture->Kind()) {
            case PictureKind::Metafile:
            case PictureKind::EnhancedMetafile:
                // Thrown before the background is assigned, so a refused metafile leaves the
                // former image in place.
                throw ERtEngineError(EngineString(msgOnlyBitmaps));
            case PictureKind::Bitmap:
                image = DecodeBitmapFile(picture->Data());
                break;
            case PictureKind::Png:
                image = DecodePng(picture->Data());
                break;
            case PictureKind::Jpeg:
                image = DecodeJpeg(picture->Data());
                break;
            case PictureKind::Empty:
                break;
        }
    }
    input_.BackgroundImage() = std::move(image);
    update();
}

void TRtCustomRtfEdit::focusInEvent(QFocusEvent* event) {
    TextPaintView::focusInEvent(event);
    // A disabled editor, or one with no paragraph at the caret, gets the focus but shows no caret
    // and reports no edit state.
    if (!isEnabled() || input_.Cursor().Par == nullptr) return;
    input_.ShowCaret();
    update();
    if (input_.InputNotify().OnEditState) input_.InputNotify().OnEditState();
}

}  // namespace lks::richtext
