/*
 * Drives the start-up password window through its fields and buttons, first on its own and then as
 * the main window opens it. Whether a password has been saved decides the mode: without one the
 * form wants a new password typed twice, with one it wants that password once. ScriptedDialogs
 * answers the message boxes and keeps their texts, so an answer is queued before the click that
 * brings up a box. In the last two tests the form opens inside show(), so its handler has to be
 * registered before that call.
 */
#include "shell/pass_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>

#include "platform/scripted_dialogs.h"
#include "shell/core/settings_file.h"
#include "shell/core/startup_password.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/main_form_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ScratchFolder;
using testing::EnsureQtApp;

class PassFormTest : public ::testing::Test {
  protected:
    // Widgets need a running Qt application; the forms are built in the test bodies, after this
    // has run.
    PassFormTest() { EnsureQtApp(); }
    fs::path File() const { return scratch_ / "lkspwd.dll"; }

    // Declared first because settings_ and password_ build their paths from it while they are
    // constructed, and so that it outlives them.
    ScratchFolder scratch_;
    SettingsFile settings_{scratch_ / "Larkspur.INI", [](std::string_view) {}};
    StartupPassword password_{File(), settings_};
    platform::ScriptedDialogs dialogs_;
};

TEST_F(PassFormTest, SetModeRecordsAPasswordTypedTwiceTheSame) {
    struct Case {
        const char* first;
        const char* second;
        const char* message;
    };
    const Case refused[] = {
        {"abc", "", "You must enter the new password twice to prevent typographical errors"},
        {"", "abc", "You must enter the new password twice to prevent typographical errors"},
        {"abc", "abd", "passwords do not match!"},
        {"abc", "ABC", "passwords do not match!"},
    };
    TPassForm form(password_, dialogs_);
    ASSERT_FALSE(form.VerifyMode());
    EXPECT_FALSE(form.edP1->isHidden());
    EXPECT_EQ(form.lblP2->text(), "Enter the password again");
    EXPECT_EQ(form.windowTitle(), " Password Entry");
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        form.edP1->setText(c.first);
        form.edP2->setText(c.second);
        dialogs_.Answer("OK");
        form.ContinueCMD->click();
        EXPECT_EQ(dialogs_.Messages().back().text, c.message);
        // Rejected is also the value a dialog starts with, so this shows that the form was not
        // accepted, not that it was closed.
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(fs::exists(File()));
    }
    form.edP1->setText("abc");
    form.edP2->setText("abc");
    form.ContinueCMD->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(password_.Accepts("abc"));
}

TEST_F(PassFormTest, VerifyModeWaitsAfterAWrongEntryAndAcceptsTheRightOne) {
    password_.Save("right");
    TPassForm form(password_, dialogs_);
    ASSERT_TRUE(form.VerifyMode());
    EXPECT_TRUE(form.edP1->isHidden());
    EXPECT_TRUE(form.lblP1->isHidden());
    EXPECT_EQ(form.lblP2->text(), "Enter your Password");
    // Shortens the pause to 50 ms, well inside the 2000 ms the test waits for the button below.
    form.SetWrongEntryDelay(50);

    form.edP2->setText("wrong");
    dialogs_.Answer("OK");
    form.ContinueCMD->click();
    EXPECT_EQ(dialogs_.Messages().back().text, "Wrong Password");
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.edP2->text(), "wrong");  // the entry stays
    // No second try until the pause is over; the window keeps working meanwhile.
    EXPECT_FALSE(form.ContinueCMD->isEnabled());
    // click() does nothing on a disabled button, so the handler is called directly: it must refuse
    // during the pause by itself, even with the right password entered.
    form.edP2->setText("right");
    form.ContinueCMDClick();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ContinueCMD->isEnabled(); }, 2000));

    form.ContinueCMD->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The one message is "Wrong Password"; the try during the pause brought up none.
    EXPECT_EQ(dialogs_.Messages().size(), 1u);
}

TEST_F(PassFormTest, ExitEndsWithCancel) {
    TPassForm form(password_, dialogs_);
    form.BitBtn1->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(MainWindowPassword, AWrongPasswordAndExitAtStartUpEndTheProgram) {
    testing::MainFormHarness h;
    // Saved before the main window is created, in the file that its start-up looks at.
    const StartupPassword password(h.Config() / "lkspwd.dll", *h.settings);
    password.Save("letmein");
    TMainForm& form = h.Create();
    h.dialogs.Answer("OK");
    testing::OnNextModal([](QWidget& modal) {
        auto& pass = static_cast<TPassForm&>(modal);
        pass.SetWrongEntryDelay(10);
        pass.edP2->setText("guess");
        pass.ContinueCMD->click();
        pass.BitBtn1->click();
    });
    form.show();
    EXPECT_TRUE(form.TerminateRequested());
    EXPECT_EQ(testing::MessageTexts(h.dialogs), std::vector<std::string>{"Wrong Password"});
}

TEST(MainWindowPassword, TheRightPasswordAtStartUpOpensTheWindow) {
    testing::MainFormHarness h;
    const StartupPassword password(h.Config() / "lkspwd.dll", *h.settings);
    password.Save("letmein");
    TMainForm& form = h.Create();
    testing::OnNextModal([](QWidget& modal) {
        auto& pass = static_cast<TPassForm&>(modal);
        pass.edP2->setText("letmein");
        pass.ContinueCMD->click();
    });
    form.show();
    EXPECT_FALSE(form.TerminateRequested());
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace lks::shell
