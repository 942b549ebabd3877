// The engine's headers come before Qt's, which make "slots" a keyword.
#include "dataset_support.h"
#include "tablestore/engine_error.h"

#include "platform/qt/password_dialog.h"
#include "tests/qt_test_application.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace lks::tabledb {
namespace {

using platform::TLksPasswordDialog;

// The text is searched for later: its first letters in what the edit displays, and the whole of it
// in the engine's error message.
constexpr std::string_view kSecret = "Sesame42";

// The tests share one session through Session(), so each has to leave it without a dialog hook,
// without passwords and inactive. A password left behind could open the next encrypted table
// without the question being asked.
class PasswordDialogTest : public ::testing::Test {
  protected:
    // Qt needs an application object before the first widget is built, so the fixture asks for it
    // ahead of the test body.
    PasswordDialogTest() { lks::testing::TestApplication(); }
    void TearDown() override {
        SetPasswordDialog({});
        Session().RemoveAllPasswords();
        Session().SetActive(false);
    }
};

TEST_F(PasswordDialogTest, ButtonsFollowTheEditAndWhatWasAdded) {
    TLksPasswordDialog dialog(Session());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Enter password");
    EXPECT_EQ(dialog.size(), QSize(273, 132));
    // The offscreen platform is excused from the focus check; elsewhere the edit must have the
    // focus so that typing can start at once.
    EXPECT_TRUE(dialog.Edit()->hasFocus() || QGuiApplication::platformName() == "offscreen");
    EXPECT_FALSE(dialog.OKButton()->isEnabled());
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    EXPECT_FALSE(dialog.RemoveButton()->isEnabled());
    EXPECT_TRUE(dialog.RemoveAllButton()->isEnabled());

    QTest::keyClicks(dialog.Edit(), QString::fromStdString(std::string(kSecret)));
    EXPECT_TRUE(dialog.OKButton()->isEnabled());
    EXPECT_TRUE(dialog.AddButton()->isEnabled());
    // The password is never shown.
    EXPECT_FALSE(dialog.Edit()->displayText().contains("Sesame"));
    QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
    // Adding empties the edit, which disables Add again, but OK stays enabled because there is now
    // an added password to confirm.
    EXPECT_TRUE(dialog.Edit()->text().isEmpty());
    EXPECT_TRUE(dialog.OKButton()->isEnabled());  // a password was added
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    EXPECT_TRUE(Session().GetHandle().HasPassword(kSecret));

    // Remove acts on the password typed in the edit, so it has to be typed again after Add cleared
    // it.
    QTest::keyClicks(dialog.Edit(), QString::fromStdString(std::string(kSecret)));
    QTest::mouseClick(dialog.RemoveButton(), Qt::LeftButton);
    EXPECT_FALSE(Session().GetHandle().HasPassword(kSecret));
    // Added straight to the session, so Remove all is shown to clear more than what went through
    // this dialog.
    Session().AddPassword("other");
    QTest::mouseClick(dialog.RemoveAllButton(), Qt::LeftButton);
    EXPECT_FALSE(Session().GetHandle().HasPassword("other"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(PasswordDialogTest, EnterAddsTheTypedPasswordAndClosesWithOK) {
    TLksPasswordDialog dialog(Session());
    dialog.show();
    QTest::keyClicks(dialog.Edit(), QString::fromStdString(std::string(kSecret)));
    // The dialog is a local that outlives its closing, so result() can still be read. Return alone
    // stores the typed text, with no click on Add.
    QTest::keyClick(dialog.Edit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Session().GetHandle().HasPassword(kSecret));
}

// The engine asks while the table's password is missing: each answer of the dialog is one
// step of the script, run once the dialog is up.
struct Step {
    std::vector<std::string> added;  // typed and added, one by one
    std::string typed;               // left in the edit
    bool ok = true;                  // OK, else Cancel
};

TEST_F(PasswordDialogTest, AnEncryptedTableOpensOnceTheDialogGaveItsPassword) {
    tablestore::testing::ScratchDir dir;
    testing::CreatePeople(dir.Path(), {{"Smith", "Ann", "Paris", 3}}, "SECRET", kSecret);
    struct Case {
        std::string_view name;
        std::vector<Step> steps;
        bool opens;
    };
    // In the last case OK on the first dialog adds "nope", the engine asks again, and the second
    // dialog adds kSecret through Add and presses OK on an empty edit, so asked ends at 2.
    const std::vector<Case> cases = {
        {"cancel", {{{}, "", false}}, false},
        {"wrong then cancel", {{{}, "wrong", true}, {{}, "", false}}, false},
        {"typed and OK", {{{}, std::string(kSecret), true}}, true},
        {"wrong ones added, right one typed", {{{"a", "b"}, std::string(kSecret), true}}, true},
        {"wrong, then right", {{{}, "nope", true}, {{std::string(kSecret)}, "", true}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        Session().RemoveAllPasswords();
        std::size_t asked = 0;
        SetPasswordDialog([&](TLksSession& session) {
            TLksPasswordDialog dialog(session);
            // A question beyond the script is answered with Cancel, so an engine that keeps asking
            // cannot hang the test; asked then exceeds the script's length and the count check at
            // the end of the loop fails.
            const Step step = asked < c.steps.size() ? c.steps[asked] : Step{{}, "", false};
            ++asked;
            // exec() blocks until the dialog closes, so the input is queued first and the zero
            // timer fires once exec() runs the event loop. The step is captured by value, and with
            // the dialog as context the call is dropped if the dialog dies first.
            QTimer::singleShot(0, &dialog, [&dialog, step] {
                for (const std::string& password : step.added) {
                    QTest::keyClicks(dialog.Edit(), QString::fromStdString(password));
                    QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
                }
                QTest::keyClicks(dialog.Edit(), QString::fromStdString(step.typed));
                QTest::mouseClick(step.ok ? dialog.OKButton() : dialog.CancelButton(),
                                  Qt::LeftButton);
            });
            return dialog.exec() == QDialog::Accepted;
        });
        testing::TestTable table(dir.Path(), "SECRET");
        try {
            table.Open();
            EXPECT_TRUE(c.opens);
            EXPECT_EQ(table.FieldByName("LAST").AsString(), "Smith");
        } catch (const tablestore::ELksEngineError& e) {
            EXPECT_FALSE(c.opens);
            EXPECT_EQ(e.Code(), tablestore::err::PasswordRequired);
            EXPECT_EQ(std::string(e.what()).find(kSecret), std::string::npos);
        }
        EXPECT_EQ(asked, c.steps.size());
    }
}

TEST_F(PasswordDialogTest, AnOnPasswordHandlerComesFirst) {
    tablestore::testing::ScratchDir dir;
    testing::CreatePeople(dir.Path(), {{"Smith", "Ann", "Paris", 3}}, "SECRET", kSecret);
    bool dialogShown = false;
    // The value of the assignment is returned, so the hook both records the call and answers yes.
    SetPasswordDialog([&](TLksSession&) { return dialogShown = true; });
    Session().OnPassword = [](TLksSession& session, bool& continueWork) {
        // The flag comes in false and the handler sets it after adding the password; the open then
        // succeeds without the dialog.
        EXPECT_FALSE(continueWork);
        session.AddPassword(kSecret);
        continueWork = true;
    };
    testing::TestTable table(dir.Path(), "SECRET");
    table.Open();
    EXPECT_FALSE(dialogShown);
    table.Close();
    // TearDown does not clear OnPassword, so it is cleared here, or the handler would answer for
    // later tests on the same session.
    Session().OnPassword = {};
}

}  // namespace
}  // namespace lks::tabledb
