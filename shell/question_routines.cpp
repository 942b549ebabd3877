/*
 * Puts fixed questions to the user through ShellDialogs, so callers supply just the varying parts
 * and get a plain result. An unmodified document or a switched-off overflow warning is answered
 * here without opening a dialog. Nothing is kept between calls.
 */
#include "shell/question_routines.h"

#include <QGuiApplication>

#include "shell/dialog_settings.h"
#include "shell/input_dlg.h"
#include "shell/shell_dialogs.h"

namespace lks::shell {

int AskSaveFirst(ShellDialogs& dialogs, const QString& name, bool modified) {
    const QString shown = name.isEmpty() ? QStringLiteral("Un-named File") : name;
    if (!modified) return 0;
    return dialogs.AskWithButtons(" Do you want to save " + shown + " first?", " &Yes ", " &No ",
                                  " &Cancel ");
}

namespace {

// Shows the normal arrow cursor for its lifetime, over any hourglass set before.
class DefaultCursorScope {
  public:
    // Without a QGuiApplication instance the cast gives null, and the scope leaves the cursor
    // alone at both ends.
    DefaultCursorScope() : active_(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (active_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~DefaultCursorScope() {
        if (active_) QGuiApplication::restoreOverrideCursor();
    }
    DefaultCursorScope(const DefaultCursorScope&) = delete;
    DefaultCursorScope& operator=(const DefaultCursorScope&) = delete;

  private:
    bool active_;
};

}  // namespace

bool ConfirmTextOverflow(ShellDialogs& dialogs, const DialogSettings& settings,
                         const QString& place, const QString& item, const QString& detail) {
    if (!settings.WarnForTextOverflow()) return true;
    // Created after the early return, so the cursor changes only when a warning follows, and goes
    // back even if the dialog throws.
    DefaultCursorScope cursor;
    return dialogs.ShowOverflowWarning(place, item, detail);
}

bool AskName(ShellDialogs& dialogs, TInputDlg& inputDlg, QString& name, const QString& what) {
    inputDlg.SetValidInput(TValidInput::inAlphaNumber);
    inputDlg.LabelCaption = "Enter a name for the " + what;
    inputDlg.InputString = name;
    const bool ok = dialogs.ExecuteInput(inputDlg);
    // Copied back before the result is known to the caller, so name may have changed even when
    // this returns false.
    name = inputDlg.InputString;
    return ok;
}

}  // namespace lks::shell
