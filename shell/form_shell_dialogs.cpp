/*
 * Each method builds a form on the stack, runs it modally and turns its outcome into a plain
 * return value, so no form outlives its call. The settings supply the scheme colours of the
 * question forms and take back the overflow choice.
 */
#include "shell/form_shell_dialogs.h"

#include <QCheckBox>

#include "shell/choice_form.h"
#include "shell/core/modal_result.h"
#include "shell/dialog_settings.h"
#include "shell/input_dlg.h"
#include "shell/overflow_form.h"
#include "shell/question_form.h"

namespace lks::shell {

FormShellDialogs::FormShellDialogs(DialogSettings& settings, QWidget* parent)
    : settings_(settings), parent_(parent) {}

int FormShellDialogs::AskWithButtons(const QString& message, const QString& caption1,
                                     const QString& caption2, const QString& caption3) {
    TDiaForm form(settings_.Colors(), parent_);
    form.Prepare(message, caption1, caption2, caption3);
    form.exec();
    // The answer is read from the form itself; what exec() returns is not used here, unlike in
    // ShowThreeButtonDialog.
    return form.ResultByte();
}

int FormShellDialogs::AskWithButtonsAndCheck(const QString& message, const QString& caption1,
                                             const QString& caption2, bool& alwaysConfirm,
                                             const QString& caption3) {
    TDiaForm form(settings_.Colors(), parent_);
    form.Prepare(message, caption1, caption2, caption3);
    // The flag works both ways: coming in, false hides the check box; going out, it holds the
    // box's state, even when the box was hidden.
    form.cbAlwaysShow->setVisible(alwaysConfirm);
    form.exec();
    alwaysConfirm = form.cbAlwaysShow->isChecked();
    return form.ResultByte();
}

int FormShellDialogs::ShowThreeButtonDialog(const QString& message, const QString& caption1,
                                            const QString& caption2, const QString& caption3) {
    TDlgForm form(settings_.Colors(), parent_);
    form.Prepare(message, caption1, caption2, caption3);
    return form.exec();
}

bool FormShellDialogs::ExecuteInput(TInputDlg& dlg) {
    return RunInputDlgForm(dlg, parent_);
}

bool FormShellDialogs::ShowOverflowWarning(const QString& place, const QString& item,
                                           const QString& detail) {
    // The form gets a callback rather than the settings. It captures this, which is sound because
    // exec() blocks here until the form is done.
    TOverFlowForm form(
        place, item, detail, [this](bool warn) { settings_.SetWarnForTextOverflow(warn); },
        parent_);
    // Only mrOk counts as yes; every other way of closing gives false.
    return form.exec() == mrOk;
}

}  // namespace lks::shell
