#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include "shell/shell_dialogs.h"

namespace lks::shell {

// A test double of ShellDialogs: answers come from queues filled by the test, and every call
// is recorded. A call with no scripted answer throws UnexpectedDialog.
class ScriptedShellDialogs : public ShellDialogs {
  public:
    enum class Kind { Ask, AskWithCheck, ThreeButton, Input, Overflow };

    struct Call {
        Kind kind;
        QString message;  // the question, the input label or the overflow place
        QString caption1;
        QString caption2;
        QString caption3;
        bool checkShown = false;  // AskWithCheck: the "Always confirm" box showed
    };

    class UnexpectedDialog : public std::logic_error {
      public:
        using std::logic_error::logic_error;
    };

    // The next AskWithButtons answers result.
    void AnswerAsk(int result);
    // The next AskWithButtonsAndCheck answers result, with the box left as boxTicked (when
    // the box showed; a hidden box stays ticked).
    void AnswerAskWithCheck(int result, bool boxTicked);
    void AnswerThreeButton(int modalResult);
    // The next input dialog: the user leaves text in the edit and presses OK or Cancel.
    void AnswerInput(bool ok, const QString& text);
    void AnswerOverflow(bool continuePrinting);

    const std::vector<Call>& Calls() const { return calls_; }
    // Whether every scripted answer was used.
    bool AllAnswered() const;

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
    struct Answer {
        int result = 0;
        bool flag = false;
        QString text;
    };
    Answer Next(std::deque<Answer>& queue, const char* what);

    std::deque<Answer> ask_, askWithCheck_, threeButton_, input_, overflow_;
    std::vector<Call> calls_;
};

}  // namespace lks::shell
