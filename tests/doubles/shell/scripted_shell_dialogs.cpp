/*
 * Plays the user's part in the shell's dialogs from answers written as text. The Answer methods
 * turn typed results into that text, and each dialog method gets its answer through Take, parses
 * it and returns what the dialog would. An answer of the wrong form ends in Misfit, which throws,
 * so a mistake in a test's script doesn't pass as a choice.
 */
#include "tests/doubles/shell/scripted_shell_dialogs.h"

#include "shell/core/modal_result.h"
#include "shell/input_dlg.h"

namespace lks::shell {

namespace {

// Being noreturn lets callers end on this call without returning a value.
[[noreturn]] void Misfit(const QString& answer, const char* what) {
    throw platform::DialogScriptError("the answer \"" + answer.toStdString() +
                                      "\" does not answer " + what);
}

int ButtonNumber(const QString& answer, const QString& number) {
    bool ok = false;
    const int result = number.toInt(&ok);
    // Accepts 0 to 3; "4" or "Yes" is a misfit.
    if (!ok || result < 0 || result > 3) Misfit(answer, "a question with three buttons");
    return result;
}

}  // namespace

void ScriptedShellDialogs::AnswerAsk(int result) {
    Answer(std::to_string(result));
}

void ScriptedShellDialogs::AnswerAskWithCheck(int result, bool boxTicked) {
    Answer(std::to_string(result) + (boxTicked ? " ticked" : " unticked"));
}

void ScriptedShellDialogs::AnswerThreeButton(int modalResult) {
    switch (modalResult) {
        case mrYes:
            Answer("Yes");
            break;
        case mrNo:
            Answer("No");
            break;
        case mrCancel:
            Answer("Cancel");
            break;
        // Any other value, not just mrAbort, is scripted as Abort.
        default:
            Answer("Abort");
    }
}

void ScriptedShellDialogs::AnswerInput(bool ok, const QString& text) {
    Answer(((ok ? "OK:" : "Cancel:") + text).toStdString());
}

void ScriptedShellDialogs::AnswerOverflow(bool continuePrinting) {
    Answer(continuePrinting ? "Continue" : "Cancel");
}

QString ScriptedShellDialogs::Take(const Call& call) {
    // Logged first, so the call is on record even when its answer turns out not to fit. The answer
    // is looked up by the message alone, not by the captions.
    calls_.push_back(call);
    return QString::fromStdString(TakeAnswer(call.message.toStdString()));
}

int ScriptedShellDialogs::AskWithButtons(const QString& message, const QString& caption1,
                                         const QString& caption2, const QString& caption3) {
    const QString answer = Take({Kind::Ask, message, caption1, caption2, caption3});
    return ButtonNumber(answer, answer.trimmed());
}

int ScriptedShellDialogs::AskWithButtonsAndCheck(const QString& message, const QString& caption1,
                                                 const QString& caption2, bool& alwaysConfirm,
                                                 const QString& caption3) {
    const QString answer =
        Take({Kind::AskWithCheck, message, caption1, caption2, caption3, alwaysConfirm});
    // The button number may be followed by the state of the box: "2 unticked" is button 2 with the
    // box cleared, and a bare "2" counts as ticked.
    const QStringList parts = answer.split(' ', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2) Misfit(answer, "a question with a check box");
    const int result = ButtonNumber(answer, parts[0]);
    bool ticked = true;
    if (parts.size() == 2) {
        if (parts[1].compare("unticked", Qt::CaseInsensitive) == 0)
            ticked = false;
        else if (parts[1].compare("ticked", Qt::CaseInsensitive) != 0)
            Misfit(answer, "a question with a check box");
    }
    // The box matters only when alwaysConfirm comes in true; if it comes in false, it is set to
    // true whatever the answer says.
    alwaysConfirm = alwaysConfirm ? ticked : true;
    return result;
}

int ScriptedShellDialogs::ShowThreeButtonDialog(const QString& message, const QString& caption1,
                                                const QString& caption2, const QString& caption3) {
    const QString answer = Take({Kind::ThreeButton, message, caption1, caption2, caption3});
    const struct {
        const char* name;
        int result;
    } names[] = {{"Yes", mrYes}, {"No", mrNo}, {"Cancel", mrCancel}, {"Abort", mrAbort}};
    for (const auto& n : names)
        if (answer.trimmed().compare(n.name, Qt::CaseInsensitive) == 0) return n.result;
    Misfit(answer, "the three-button dialog");
}

bool ScriptedShellDialogs::ExecuteInput(TInputDlg& dlg) {
    // The call holds the text the dialog opened with, so it must be taken before InputString is
    // overwritten below.
    const QString answer = Take({Kind::Input, dlg.LabelCaption, dlg.InputString, {}, {}});
    bool ok;
    if (answer.startsWith("OK:", Qt::CaseInsensitive)) {
        ok = true;
        // Skips just the prefix, so the text may itself hold colons: "OK:a:b" gives "a:b".
        dlg.InputString = answer.mid(3);
    } else if (answer.startsWith("Cancel:", Qt::CaseInsensitive)) {
        ok = false;
        dlg.InputString = answer.mid(7);
    } else {
        Misfit(answer, "the input dialog");
    }
    // Cut before the test for empty text; a MaxChars of 0 or less sets no limit. With 4,
    // "OK:abcdef" leaves "abcd" and returns true, while a bare "OK:" returns false like a cancel.
    if (dlg.MaxChars > 0) dlg.InputString.truncate(dlg.MaxChars);
    return ok && !dlg.InputString.isEmpty();
}

bool ScriptedShellDialogs::ShowOverflowWarning(const QString& place, const QString& item,
                                               const QString& detail) {
    // The place stands in the message position, so that is what the answer is looked up by.
    const QString answer = Take({Kind::Overflow, place, item, detail, {}});
    if (answer.trimmed().compare("Continue", Qt::CaseInsensitive) == 0) return true;
    if (answer.trimmed().compare("Cancel", Qt::CaseInsensitive) == 0) return false;
    Misfit(answer, "the overflow warning");
}

}  // namespace lks::shell
