/*
 * Runs the shell's question helpers against a scripted dialog double instead of real windows.
 * Answers are queued first, then the helper is called, and the recorded call shows which texts
 * reached the dialog. An answer must be in place before the call that asks for it, since a dialog
 * with no answer throws. The last two tests check the double itself.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "fake_dialog_settings.h"
#include "shell/input_dlg.h"
#include "shell/question_routines.h"
#include "tests/doubles/shell/scripted_shell_dialogs.h"

namespace lks::shell {
namespace {

using Kind = ScriptedShellDialogs::Kind;

TEST(QuestionRoutinesTest, AskSaveFirstAsksOnlyForAModifiedDocument) {
    ScriptedShellDialogs dialogs;
    // A result of 0 can also come from a dialog, as in the third case below, so the empty call
    // record is what proves that nothing was asked.
    EXPECT_EQ(AskSaveFirst(dialogs, "letter.rtf", false), 0);
    EXPECT_TRUE(dialogs.Calls().empty());

    struct Case {
        QString name;
        QString message;
        int answer;
    } cases[] = {{"", " Do you want to save Un-named File first?", 3},
                 {"letter.rtf", " Do you want to save letter.rtf first?", 1},
                 {"x", " Do you want to save x first?", 0}};
    for (const auto& c : cases) {
        dialogs.AnswerAsk(c.answer);
        EXPECT_EQ(AskSaveFirst(dialogs, c.name, true), c.answer);
        // The record grows across the loop, so the newest call is the one that belongs to this
        // case.
        const auto& call = dialogs.Calls().back();
        EXPECT_EQ(call.kind, Kind::Ask);
        EXPECT_EQ(call.message, c.message);
        EXPECT_EQ(call.caption1, " &Yes ");
        EXPECT_EQ(call.caption2, " &No ");
        EXPECT_EQ(call.caption3, " &Cancel ");
    }
}

TEST(QuestionRoutinesTest, ConfirmTextOverflowSkipsTheFormWhenWarningIsOff) {
    ScriptedShellDialogs dialogs;
    testing::FakeDialogSettings settings;
    settings.warnForTextOverflow = false;
    // With the warning off the answer is true, meaning go on, although no dialog answer is
    // scripted.
    EXPECT_TRUE(ConfirmTextOverflow(dialogs, settings, "envelope", "address", "x"));
    EXPECT_TRUE(dialogs.Calls().empty());

    settings.warnForTextOverflow = true;
    dialogs.AnswerOverflow(false);
    EXPECT_FALSE(ConfirmTextOverflow(dialogs, settings, "label", "address", "long line"));
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].message, "label");
    EXPECT_EQ(dialogs.Calls()[0].caption2, "long line");
}

TEST(QuestionRoutinesTest, AskNameAlwaysStoresTheText) {
    ScriptedShellDialogs dialogs;
    TInputDlg inputDlg;
    struct Case {
        bool ok;
        QString typed;
        bool result;
    } cases[] = {{true, "Home2", true}, {false, "Half", false}, {true, "", false}};
    for (const auto& c : cases) {
        QString name = "Start";
        dialogs.AnswerInput(c.ok, c.typed);
        EXPECT_EQ(AskName(dialogs, inputDlg, name, "layout"), c.result);
        // The name is overwritten even on a refusal: cancelling after "Half" returns false but
        // leaves "Half" in place of "Start". A caller that needs the old name must keep a copy.
        EXPECT_EQ(name, c.typed);
        EXPECT_EQ(inputDlg.ValidInput, TValidInput::inAlphaNumber);
        EXPECT_EQ(dialogs.Calls().back().message, "Enter a name for the layout");
        EXPECT_EQ(dialogs.Calls().back().caption1, "Start");  // the start text
    }
}

TEST(QuestionRoutinesTest, UnscriptedDialogThrows) {
    ScriptedShellDialogs dialogs;
    EXPECT_THROW(dialogs.AskWithButtons("Sure?", "Yes", "No", ""), platform::UnscriptedDialog);
}

TEST(QuestionRoutinesTest, MessageBoxesAndShellFormsAnswerFromOneScript) {
    ScriptedShellDialogs dialogs;
    dialogs.Answer("Yes");
    // Picks button 2 and clears the tick, which is why flag ends up false.
    dialogs.Answer("2 unticked");
    dialogs.Answer("Abort");
    dialogs.Answer("OK:Home");
    EXPECT_EQ(dialogs.ShowMessage(
                  {platform::MessageKind::Confirmation, platform::Buttons::YesNo, "Delete?"}),
              platform::DialogResult::Yes);
    bool flag = true;
    EXPECT_EQ(dialogs.AskWithButtonsAndCheck("Really?", "A", "B", flag, ""), 2);
    EXPECT_FALSE(flag);
    // "Abort" stands for the third button here.
    EXPECT_EQ(dialogs.ShowThreeButtonDialog("Import Data", "New", "Merge", ""), 3);
    TInputDlg dlg;
    EXPECT_TRUE(dialogs.ExecuteInput(dlg));
    EXPECT_EQ(dlg.InputString, "Home");
    // The input dialog adds an empty text because no prompt was set on dlg.
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Delete?", "Really?", "Import Data", ""}));

    // An answer that fits no button raises a different error from having no answer.
    dialogs.Answer("Maybe");
    EXPECT_THROW(dialogs.AskWithButtons("Q", "A", "", ""), platform::DialogScriptError);
}

}  // namespace
}  // namespace lks::shell
