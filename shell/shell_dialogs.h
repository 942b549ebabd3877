#pragma once

#include <QString>

#include "letters/letter_questions.h"

namespace lks::shell {

class TInputDlg;

// The shell's own question, choice, input and overflow forms, behind one service so that
// callers can be tested with scripted answers (ScriptedShellDialogs). The letter windows ask
// through the same forms.
class ShellDialogs : public letters::LetterQuestions {
  public:
    // TDiaForm: 1, 2 or 3 for the button pressed, 0 when closed without a button. A button
    // shows only when its caption is not empty.
    int AskWithButtons(const QString& message, const QString& caption1, const QString& caption2,
                       const QString& caption3) override = 0;

    // As AskWithButtons, with the ticked "Always confirm" box shown exactly when alwaysConfirm
    // is true; afterwards alwaysConfirm takes the box's state (a hidden box stays ticked).
    int AskWithButtonsAndCheck(const QString& message, const QString& caption1,
                               const QString& caption2, bool& alwaysConfirm,
                               const QString& caption3) override = 0;

    // TDlgForm: mrYes, mrNo or mrCancel for the three buttons, mrAbort for its own
    // " &Cancel ", mrCancel when closed otherwise.
    virtual int ShowThreeButtonDialog(const QString& message, const QString& caption1,
                                      const QString& caption2, const QString& caption3) = 0;

    // TInputDlg: true on OK with a non-empty entry; the entry goes back into dlg.InputString.
    virtual bool ExecuteInput(TInputDlg& dlg) = 0;

    // The input form of ExecuteInput taking letters and digits.
    bool AskName(const QString& caption, QString& name) final;

    // TOverFlowForm: true when the user chose " &Continue Printing ".
    virtual bool ShowOverflowWarning(const QString& place, const QString& item,
                                     const QString& detail) = 0;
};

}  // namespace lks::shell
