#pragma once

#include <QString>
#include <vector>

#include "platform/scripted_dialogs.h"
#include "shell/shell_dialogs.h"

namespace lks::shell {

// A test double of both dialog services: the message boxes and the shell's own forms answer
// from one queue, in the order they are asked, and every shell form asked is recorded.
//
// Answers are text: a button name for a message box (see ScriptedDialogs); "0" to "3" for
// AskWithButtons; "1", "1 ticked" or "1 unticked" for AskWithButtonsAndCheck (the box state
// counts only when the box showed; a hidden box stays ticked); "Yes", "No", "Cancel" or
// "Abort" for ShowThreeButtonDialog; "OK:" or "Cancel:" followed by the edit's text for the
// input dialog; "Continue" or "Cancel" for the overflow warning. An answer that does not fit
// throws DialogScriptError, a missing one UnscriptedDialog.
class ScriptedShellDialogs : public platform::ScriptedDialogs, public ShellDialogs {
  public:
    enum class Kind { Ask, AskWithCheck, ThreeButton, Input, Overflow };

    struct Call {
        Kind kind;
        QString message;   // the question, the input label or the overflow place
        QString caption1;  // the input dialog's start text; the overflow item
        QString caption2;  // the overflow detail
        QString caption3;
        bool checkShown = false;  // AskWithCheck: the "Always confirm" box showed
    };

    using platform::ScriptedDialogs::Answer;
    void AnswerAsk(int result);
    void AnswerAskWithCheck(int result, bool boxTicked);
    void AnswerThreeButton(int modalResult);
    void AnswerInput(bool ok, const QString& text);
    void AnswerOverflow(bool continuePrinting);

    const std::vector<Call>& Calls() const { return calls_; }

    int AskWithButtons(const QString& message, const QString& caption1, const QString& caption2,
                       const QString& caption3) override;
    int AskWithButtonsAndCheck(const QString& message, const QString& caption1,
                               const QString& caption2, bool& alwaysConfirm,
                               const QString& caption3) override;
    int ShowThreeButtonDialog(const QString& message, const QString& caption1,
                              const QString& caption2, const QString& caption3) override;
    bool ExecuteInput(TInputDlg& dlg) override;
    bool ShowOverflowWarning(const QString& place, const QString& item,
                             const QString& detail) override;

  private:
    QString Take(const Call& call);

    std::vector<Call> calls_;
};

}  // namespace lks::shell
