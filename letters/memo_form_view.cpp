// The document window's View menu: normal, page-break and layout views, and the formatting
// marks.
#include <QAction>

#include "letters/memo_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"

namespace lks::letters {

namespace {

// These numbers are what the settings hold as the view mode, so renumbering them would change the
// meaning of a mode already saved.
constexpr int kNormalView = 0;
constexpr int kPageBreakView = 1;
constexpr int kLayoutView = 2;

}  // namespace

void TMemoForm::ApplyViewMode(int mode) {
    using richtext::TRtLayoutMode;
    switch (mode) {
        case kNormalView:
            editor_->SetLayoutMode(TRtLayoutMode::rtlayNormal);
            break;
        case kLayoutView:
            editor_->SetLayoutMode(TRtLayoutMode::rtlayLayout);
            break;
        // Takes the page-break view and also any stored number outside 0 to 2, so an unexpected
        // setting still gives a usable layout.
        default:
            editor_->SetLayoutMode(TRtLayoutMode::rtlayPageGap);
            break;
    }
}

void TMemoForm::ApplyFormattingSymbols(bool show) {
    editor_->ShowFormattingMarks(show);
}

// Does nothing when the lookup or the item is missing. Setting the check mark does not trigger the
// action, so this can mirror the settings without running the command.
void TMemoForm::CheckMenuItem(const char* name, bool checked) {
    if (!services_.menuAction) return;
    if (QAction* item = services_.menuAction(name)) item->setChecked(checked);
}

bool TMemoForm::RunViewCommand(DocumentCommand command) {
    using enum DocumentCommand;
    ProgramSettings& settings = services_.settings;
    // Updates the setting and the editor together; the write flag decides whether the mode is also
    // saved at once.
    const auto setMode = [&](int mode, bool write) {
        settings.SetDocumentViewMode(static_cast<std::uint8_t>(mode));
        ApplyViewMode(mode);
        if (write) settings.SaveDocumentViewMode();
        editor_->setFocus();
    };
    switch (command) {
        case NormalView1Click:
            // The normal view is stored when the View menu opens next.
            setMode(kNormalView, false);
            return true;
        case NormalwPageBreaks1Click:
            setMode(kPageBreakView, true);
            return true;
        case LayoutView1Click:
            setMode(kLayoutView, true);
            return true;
        case View1Click:
            // The three comparisons leave one mark for a known mode: mode 2 checks LayoutView1 and
            // unchecks the other two.
            CheckMenuItem("NormalView1", settings.DocumentViewMode() == kNormalView);
            CheckMenuItem("NormalwPageBreaks1", settings.DocumentViewMode() == kPageBreakView);
            CheckMenuItem("LayoutView1", settings.DocumentViewMode() == kLayoutView);
            settings.SaveDocumentViewMode();
            CheckMenuItem("ShowFormattingSymbols1", settings.ShowFormattingSymbols());
            return true;
        case ShowFormattingSymbols1Click:
            // The setting is flipped first, because the menu mark, the editor and the save that
            // follow all work from the new value.
            settings.SetShowFormattingSymbols(!settings.ShowFormattingSymbols());
            CheckMenuItem("ShowFormattingSymbols1", settings.ShowFormattingSymbols());
            ApplyFormattingSymbols(settings.ShowFormattingSymbols());
            settings.SaveShowFormattingSymbols();
            return true;
        // False tells the caller that this is not a view command.
        default:
            return false;
    }
}

}  // namespace lks::letters
