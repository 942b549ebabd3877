// The return-address forms: typing a new address, choosing, changing, renaming and deleting,
// and the default that follows them.
#include "shell/envelopes/return_address_forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPlainTextEdit>

#include "labels/return_addresses.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "tests/doubles/shell/scripted_shell_dialogs.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

using Lines = std::vector<std::string>;
using lks::testing::ReadText;

// Gives each test its own folder, address store, settings file and dialog script. Members are
// built in the order declared, before the constructor body runs: the folder comes first because
// the store and settings paths lie in it, and rt is built on the store. The forms are widgets, so
// they are made in the test bodies, once the Qt application exists.
class ReturnAddressForms : public ::testing::Test {
  protected:
    ReturnAddressForms() { testing::EnsureQtApp(); }

    // The scripted dialogs fill two roles, so input forms and message boxes take their answers
    // from the same script.
    ReturnAddressContext Context() { return {rt, globals, settings, dialogs, dialogs}; }
    // Reads the file afresh, so a test sees what was really written to disk and not what the
    // settings object holds.
    std::string Ini() const { return ReadText(folder / "Larkspur.INI"); }

    lks::testing::ScratchFolder folder;
    labels::TDMReturn store{folder / "RETURN.DTA"};
    labels::tRT rt{store};
    Globals globals;
    SettingsFile settings{folder / "Larkspur.INI"};
    ScriptedShellDialogs dialogs;
};

TEST_F(ReturnAddressForms, TheFirstSavedAddressReplacesTheSampleAndBecomesTheDefault) {
    // Starts from the state of a program that has nothing but the sample, with the sample as its
    // default.
    rt.CreateSampleEntry();
    globals.DefaultReturnAddress = labels::kSampleReturnAddress;
    TGetReturnAddressForm form(Context());
    form.Memo().setPlainText("Larkspur Office\n1 Main St\nBoston MA 02101");
    // Scripted before the click, because saving asks for the description while the click is still
    // running.
    dialogs.AnswerInput(true, "Office");
    form.SaveCMDClick();
    EXPECT_EQ(dialogs.Calls().at(0).message, "Enter a Return Address Description");
    // The first line of the address is offered as the description; the user's "Office" then
    // replaces it.
    EXPECT_EQ(dialogs.Calls().at(0).caption1, "Larkspur Office");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(rt.Exists(labels::kSampleReturnAddress));
    EXPECT_EQ(globals.DefaultReturnAddress, "Office");
    EXPECT_EQ(globals.CurrentReturnAddress,
              (Lines{"Larkspur Office", "1 Main St", "Boston MA 02101"}));
    EXPECT_NE(Ini().find("DEFAULT=Office"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "RETURN.DTA"));

    // A description in use is refused and the form stays open.
    TGetReturnAddressForm again(Context());
    again.Memo().setPlainText("Other");
    // Two answers are needed: one for the description prompt, one to dismiss the message that
    // refuses the duplicate.
    dialogs.AnswerInput(true, "Office");
    dialogs.Answer("OK");
    again.SaveCMDClick();
    EXPECT_EQ(dialogs.Messages().back().text, "The description:  \"Office\" is In use.");
    EXPECT_NE(again.result(), QDialog::Accepted);
}

// Paste and Clear replace the lines as one change: Ctrl+Z in the box brings them back.
TEST_F(ReturnAddressForms, PasteAndClearAreUndoneInTheBox) {
    TGetReturnAddressForm form(Context());
    QApplication::clipboard()->setText("Pasted Office\n2 Side St");
    // setPlainText clears the undo history, so the undo below can bring these lines back only if
    // Paste makes its change as an undoable edit.
    form.Memo().setPlainText("Larkspur Office\n1 Main St");
    form.PasteCMDClick();
    EXPECT_EQ(form.Memo().toPlainText().toStdString(), "Pasted Office\n2 Side St");
    form.Memo().undo();
    EXPECT_EQ(form.Memo().toPlainText().toStdString(), "Larkspur Office\n1 Main St");
    form.ClearCMDClick();
    EXPECT_TRUE(form.Memo().toPlainText().isEmpty());
    form.Memo().undo();
    EXPECT_EQ(form.Memo().toPlainText().toStdString(), "Larkspur Office\n1 Main St");
}

TEST_F(ReturnAddressForms, EditorChangesRenamesAndDeletesWithTheDefaultFollowing) {
    rt.AddEntry("Home", Lines{"Jane Doe", "12 Elm St"});
    rt.AddEntry("Office", Lines{"Larkspur Office", "1 Main St"});
    // The default is the second entry, so the checks below show that the editor opens on the
    // default and not on the first row.
    globals.DefaultReturnAddress = "Office";
    TSelectReturnForm editor(Context());
    ASSERT_EQ(editor.List().count(), 2);
    EXPECT_EQ(editor.List().currentItem()->text(), "Office");
    EXPECT_EQ(editor.Memo().toPlainText(), "Larkspur Office\n1 Main St");

    // Changed lines are saved on Yes.
    editor.Memo().setPlainText("Larkspur Office\n2 Main St");
    dialogs.Answer("Yes");
    editor.SaveCMDClick();
    EXPECT_EQ(dialogs.Messages().back().text, "Save changes to: Office");
    Lines lines;
    // Read back through rt, since the box would show the new lines even if nothing had been
    // stored.
    rt.GetLines("Office", lines);
    EXPECT_EQ(lines, (Lines{"Larkspur Office", "2 Main St"}));

    // Renaming the default keeps it the default under its new name.
    dialogs.AnswerInput(true, "Main Office");
    editor.EditDescriptCMDClick();
    EXPECT_EQ(globals.DefaultReturnAddress, "Main Office");
    // The renamed entry must stay selected, because the delete steps below act on the current
    // item.
    EXPECT_EQ(editor.List().currentItem()->text(), "Main Office");
    EXPECT_NE(Ini().find("DEFAULT=Main Office"), std::string::npos);

    // Declining to delete keeps it; deleting it clears the default.
    dialogs.Answer("No");
    editor.DeleteCMDClick();
    EXPECT_EQ(globals.DefaultReturnAddress, "Main Office");
    dialogs.Answer("Yes");
    editor.DeleteCMDClick();
    EXPECT_EQ(dialogs.Messages().back().text, "Delete record for : Main Office");
    EXPECT_FALSE(rt.Exists("Main Office"));
    // The default is emptied and does not pass to the remaining "Home"; that takes the Use step
    // below.
    EXPECT_EQ(globals.DefaultReturnAddress, "");
    EXPECT_EQ(editor.List().count(), 1);

    // Use makes the selected one the default and closes.
    editor.UseCMDClick();
    EXPECT_EQ(globals.DefaultReturnAddress, "Home");
    EXPECT_EQ(globals.CurrentReturnAddress, (Lines{"Jane Doe", "12 Elm St"}));
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

TEST_F(ReturnAddressForms, ClosingWithUnsavedChangesAsks) {
    rt.AddEntry("Home", Lines{"Jane Doe"});
    TSelectReturnForm editor(Context());
    // Shown so that isVisible can tell a refused close from a completed one.
    editor.show();
    editor.Memo().insertPlainText("Changed ");  // as typed
    dialogs.Answer("No");
    editor.CloseCMDClick();
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text, "Changes were not saved.\r\rExit without saving?");
    EXPECT_EQ(dialogs.Messages().back().title, "  Unsaved Return Address Changes  ");
    EXPECT_TRUE(editor.isVisible());
    // The edit is still unsaved after the No, so the second close asks again and needs its own
    // answer.
    dialogs.Answer("Yes");
    editor.CloseCMDClick();
    EXPECT_FALSE(editor.isVisible());
}

}  // namespace
}  // namespace lks::shell
