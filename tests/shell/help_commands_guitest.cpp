// The Help menus' commands: the contents, the search and the topic of each tab's help context.
#include <gtest/gtest.h>

#include <QAction>
#include <string>
#include <vector>

#include "shell/help_commands.h"
#include "shell/popup_form.h"
#include "tests/doubles/shell/recording_feature_forms.h"
#include "tests/shell/main_form_support.h"

namespace lks::shell {
namespace {

using testing::MainFormHarness;
using testing::MessageTexts;

// Drives the help commands through a real main form, with a recording viewer that a test may
// attach to note what would be opened.
class HelpCommandsTest : public ::testing::Test {
  protected:
    // The form is created from h, so h must stay declared before form: members are initialised in
    // declaration order.
    HelpCommandsTest() : form(h.Create()) {
        commands = form.findChild<HelpCommands*>("HelpCommands");
    }
    // Closes a popup left open, so that it does not outlast the test that opened it.
    ~HelpCommandsTest() override {
        if (PopupForm) PopupForm->close();
    }
    // Runs the command of the menu item as choosing it does.
    void Choose(const char* item, const char* handler) {
        form.RunCommand(handler, form.MenuAction(item));
    }

    MainFormHarness h;
    TMainForm& form;
    HelpCommands* commands = nullptr;
    RecordingHelpViewer viewer;
};

TEST_F(HelpCommandsTest, EachItemShowsItsTopicOrTheContentsOrTheSearch) {
    commands->SetViewer(&viewer);
    form.SelectTab(MainTab::Database);
    Choose("AddressListHelp1", "EditorHelp1Click");
    Choose("AddressGridHelp1", "AddressGridHelp1Click");
    Choose("Contents2", "Contents1Click");
    Choose("Search1", "Search1Click");
    form.SelectTab(MainTab::AddressBook);
    Choose("AddressBookHelp1", "AddressBookHelp1Click");
    form.SelectTab(MainTab::Envelopes);
    // The handler is the same as for the first item, but the tab differs: EditorHelp1Click gives
    // topic 30 on the Database tab and topic 70 on Envelopes.
    Choose("EnvelopeHelp1", "EditorHelp1Click");
    EXPECT_EQ(viewer.calls, (std::vector<std::string>{"topic 30", "topic 36", "contents", "search",
                                                      "topic 334", "topic 70"}));
    EXPECT_TRUE(MessageTexts(h.dialogs).empty());
}

TEST_F(HelpCommandsTest, WithoutTheHelpPagesEachItemSaysTheyAreNotInstalled) {
    for (const char* handler : {"Contents1Click", "Search1Click", "EditorHelp1Click",
                                "AddressGridHelp1Click", "AddressBookHelp1Click"}) {
        // No viewer is set in this test, so each command shows a message box; one answer is queued
        // before each command, making five answers for five messages.
        h.dialogs.Answer("OK");
        form.RunCommand(handler);
    }
    EXPECT_EQ(MessageTexts(h.dialogs),
              std::vector<std::string>(5, HelpCommands::kNotInstalledText));
}

}  // namespace
}  // namespace lks::shell
