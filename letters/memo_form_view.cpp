// The document window's View menu: normal, page-break and layout views, and the formatting
// marks.
#include <QAction>

#include "letters/memo_form.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/core/globals.h"
#include "shell/core/settings_writers.h"

namespace lks::letters {

namespace {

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
        default:
            editor_->SetLayoutMode(TRtLayoutMode::rtlayPageGap);
            break;
    }
}

void TMemoForm::ApplyFormattingSymbols(bool show) {
    editor_->ShowFormattingMarks(show);
}

void TMemoForm::CheckMenuItem(const char* name, bool checked) {
    if (!services_.menuAction) return;
    if (QAction* item = services_.menuAction(name)) item->setChecked(checked);
}

bool TMemoForm::RunViewCommand(shell::DocumentCommand command) {
    using enum shell::DocumentCommand;
    shell::Globals& g = services_.globals;
    const auto setMode = [&](int mode, bool write) {
        g.DocumentViewMode = static_cast<std::uint8_t>(mode);
        ApplyViewMode(mode);
        if (write) shell::WriteSetting(services_.settings, g, &shell::Globals::DocumentViewMode);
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
            CheckMenuItem("NormalView1", g.DocumentViewMode == kNormalView);
            CheckMenuItem("NormalwPageBreaks1", g.DocumentViewMode == kPageBreakView);
            CheckMenuItem("LayoutView1", g.DocumentViewMode == kLayoutView);
            shell::WriteSetting(services_.settings, g, &shell::Globals::DocumentViewMode);
            CheckMenuItem("ShowFormattingSymbols1", g.ShowFormattingSymbols);
            return true;
        case ShowFormattingSymbols1Click:
            g.ShowFormattingSymbols = !g.ShowFormattingSymbols;
            CheckMenuItem("ShowFormattingSymbols1", g.ShowFormattingSymbols);
            ApplyFormattingSymbols(g.ShowFormattingSymbols);
            shell::WriteSetting(services_.settings, g, &shell::Globals::ShowFormattingSymbols);
            return true;
        default:
            return false;
    }
}

}  // namespace lks::letters
