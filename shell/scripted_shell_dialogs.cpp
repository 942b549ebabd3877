/*
 * Plays the user's part from prepared answers. The Answer methods append to one queue per kind of
 * dialog, and the overrides take from the front of the matching queue. Order therefore matters
 * within a kind but is not checked between kinds; Calls() shows the overall sequence. Each
 * override records its call before it asks for an answer, so a call that throws is recorded too.
 */
#include "shell/scripted_shell_dialogs.h"

#include "shell/input_dlg.h"

namespace lks::shell {

void ScriptedShellDialogs::AnswerAsk(int result) {
    ask_.push_back({result, false, {}});
}

void ScriptedShellDialogs::AnswerAskWithCheck(int result, bool boxTicked) {
    askWithCheck_.push_back({result, boxTicked, {}});
}

void ScriptedShellDialogs::AnswerThreeButton(int modalResult) {
    threeButton_.push_back({modalResult, false, {}});
}

void ScriptedShellDialogs::AnswerInput(bool ok, const QString& text) {
    // ExecuteInput reads the flag and the text; the number just mirrors ok.
    input_.push_back({ok ? 1 : 0, ok, text});
}

void ScriptedShellDialogs::AnswerOverflow(bool continuePrinting) {
    overflow_.push_back({continuePrinting ? 1 : 0, continuePrinting, {}});
}

bool ScriptedShellDialogs::AllAnswered() const {
    return ask_.empty() && askWithCheck_.empty() && threeButton_.empty() && input_.empty() &&
           overflow_.empty();
}

ScriptedShellDialogs::Answer ScriptedShellDialogs::Next(std::deque<Answer>& queue,
                                                        const char* what) {
    // The error text quotes the latest recorded call, so an override must push its call before
    // coming here; with no calls recorded, back() would be invalid.
    if (queue.empty())
        throw UnexpectedDialog(std::string("no scripted answer for ") + what + ": " +
                               calls_.back().message.toStdString());
    Answer answer = queue.front();
    queue.pop_front();
    return answer;
}

int ScriptedShellDialogs::AskWithButtons(const QString& message, const QString& caption1,
                                         const QString& caption2, const QString& caption3) {
    calls_.push_back({Kind::Ask, message, caption1, caption2, caption3});
    return Next(ask_, "AskWithButtons").result;
}

int ScriptedShellDialogs::AskWithButtonsAndCheck(const QString& message, const QString& caption1,
                                                 const QString& caption2, bool& alwaysConfirm,
                                                 const QString& caption3) {
    // Recorded before the answer overwrites alwaysConfirm, so checkShown keeps the value the
    // caller passed in.
    calls_.push_back({Kind::AskWithCheck, message, caption1, caption2, caption3, alwaysConfirm});
    const Answer answer = Next(askWithCheck_, "AskWithButtonsAndCheck");
    // The scripted tick counts only if the box showed. With boxTicked false, an incoming true
    // becomes false, while an incoming false becomes true.
    alwaysConfirm = alwaysConfirm ? answer.flag : true;
    return answer.result;
}

int ScriptedShellDialogs::ShowThreeButtonDialog(const QString& message, const QString& caption1,
                                                const QString& caption2, const QString& caption3) {
    calls_.push_back({Kind::ThreeButton, message, caption1, caption2, caption3});
    return Next(threeButton_, "ShowThreeButtonDialog").result;
}

bool ScriptedShellDialogs::ExecuteInput(TInputDlg& dlg) {
    // The edit's start text is kept as caption1, before the answer replaces it.
    calls_.push_back({Kind::Input, dlg.LabelCaption, dlg.InputString, {}, {}});
    const Answer answer = Next(input_, "ExecuteInput");
    dlg.InputString = answer.text;
    // OK with an empty text counts as a refusal, so AnswerInput(true, "") makes this return false.
    return answer.flag && !answer.text.isEmpty();
}

bool ScriptedShellDialogs::ShowOverflowWarning(const QString& place, const QString& item,
                                               const QString& detail) {
    calls_.push_back({Kind::Overflow, place, item, detail, {}});
    return Next(overflow_, "ShowOverflowWarning").flag;
}

}  // namespace lks::shell
