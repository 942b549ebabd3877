/*
 * Declares the modal implementation of the ShellDialogs interface, which borrows its settings and
 * parent window for its whole life.
 */
#pragma once

#include "shell/shell_dialogs.h"

class QWidget;

namespace lks::shell {

class DialogSettings;

// Shows the shell's real forms modally.
class FormShellDialogs : public ShellDialogs {
  public:
    // Both arguments are kept, not copied, so they must outlive this object. A null parent gives
    // forms without an owner window.
    FormShellDialogs(DialogSettings& settings, QWidget* parent = nullptr);

    int AskWithButtons(const QString& message, const QString& caption1, const QString& caption2,
                       const QString& caption3) override;
    // alwaysConfirm is read before the form runs and overwritten after it, so pass a variable that
    // may change.
    int AskWithButtonsAndCheck(const QString& message, const QString& caption1,
                               const QString& caption2, bool& alwaysConfirm,
                               const QString& caption3) override;
    int ShowThreeButtonDialog(const QString& message, const QString& caption1,
                              const QString& caption2, const QString& caption3) override;
    bool ExecuteInput(TInputDlg& dlg) override;
    bool ShowOverflowWarning(const QString& place, const QString& item,
                             const QString& detail) override;

  private:
    DialogSettings& settings_;
    QWidget* parent_;
};

}  // namespace lks::shell
