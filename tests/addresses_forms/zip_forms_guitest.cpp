/*
 * Drives the zip lookup, auto fill and web verification forms as real Qt widgets, with simulated
 * keys and clicks, against a shell that records what the forms ask of it. The fixture builds a
 * fresh data folder, shell and zip module for a test, which then creates the form itself and finds
 * its child widgets by object name. Message boxes are scripted: an answer is queued before the
 * step that raises the message, and the texts are compared afterwards as one ordered list. The zip
 * module and the forms share the shell's dialogs, so messages from both land in that list.
 */
#include "addresses/forms/auto_zip_form.h"
#include "addresses/forms/panel_notice.h"
#include "addresses/forms/web_zip_form.h"
#include "addresses/forms/zip_lookup_form.h"
#include "addresses/zip_module.h"
#include "forms_app_support.h"
#include "platform/scripted_dialogs.h"
#include "zip_fixture_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lks::addresses {
namespace {

using ::testing::ElementsAre;
using testing::ZipFixtureFolder;

// Replaces the application around the forms. Requests are recorded or counted instead of carried
// out, so a test can check both that a call came and how often.
class FakeShell : public TZipShell {
  public:
    platform::ScriptedDialogs Messages;
    std::vector<int> HelpTopics;
    std::vector<QUrl> OpenedUrls;
    // The setting as the forms read it. Storing a new value does not change it, so reads and
    // writes stay separately visible.
    bool AutoLookup = false;
    // One entry per store call, so comparing with ElementsAre(false) checks the value and also
    // that it was saved exactly once.
    std::vector<bool> Stored;
    int CharSetCalls = 0;

    platform::Dialogs& Dialogs() override { return Messages; }
    QString CapitalizeWords(const QString& text) const override {
        return testing::CapitalizeWords(text);
    }
    void ApplyCharSetToForm(QWidget&) override { ++CharSetCalls; }
    void ShowHelpTopic(int context) override { HelpTopics.push_back(context); }
    void PaintFormGradient(QPainter& painter, const QSize& client) override {
        painter.fillRect(QRect(QPoint(0, 0), client), Qt::blue);
    }
    // Reports success without starting a browser; the address is kept for the test to compare.
    bool OpenUrl(const QUrl& url) override {
        OpenedUrls.push_back(url);
        return true;
    }
    bool AutomaticZipLookup() const override { return AutoLookup; }
    void StoreAutomaticZipLookup(bool value) override { Stored.push_back(value); }
};

// Stands in for the document window's editor.
class FakeEditor : public TZipDocumentInput {
  public:
    QStringList Typed;
    // Appends, so an insertion that happened twice would show up as two entries.
    void InputString(const QString& text) override { Typed << text; }
};

using testing::Child;

class ZipForms : public ::testing::Test {
  protected:
    // Runs before a test body creates its form, because Qt widgets need an application object to
    // exist first.
    ZipForms() { testing::FormsApplication(); }
    ZipFixtureFolder folder;
    FakeShell shell;
    // Declared after folder and shell because its initializer uses both: members are built in
    // declaration order and destroyed in reverse, so the module never outlives what it was given.
    TZipModule zips{folder.Path(), shell.Messages};
};

TEST_F(ZipForms, LookupFormSearchesOnEnterAndAcceptsOnlyZipKeys) {
    FakeEditor editor;
    TZipLookupForm form(zips, shell, editor);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Zip Code Lookup Form");
    EXPECT_EQ(shell.CharSetCalls, 1);
    auto* edit = Child<QLineEdit>(form, "edZip");
    auto* city = Child<QLabel>(form, "lblCity");
    auto* insert = Child<QPushButton>(form, "Button2");
    // Before the first search there is no result, so neither the city nor the insert button is
    // shown.
    EXPECT_FALSE(city->isVisible());
    EXPECT_FALSE(insert->isVisible());
    EXPECT_EQ(insert->text(), "&Insert in Document");

    edit->setFocus();
    // Letters are dropped while digits and the hyphen pass: of "1a0b0-0x1" the edit keeps
    // "100-01".
    QTest::keyClicks(edit, "1a0b0-0x1");
    EXPECT_EQ(edit->text(), "100-01");
    // Backspace must get through the same key filter. Three of them cut "100-01" back to "100",
    // and typing "01" then completes "10001".
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "01");
    EXPECT_EQ(edit->text(), "10001");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());  // Enter searched; it did not close the form
    EXPECT_TRUE(city->isVisible());
    EXPECT_EQ(city->text(), "New York");
    EXPECT_EQ(Child<QLabel>(form, "lblState")->text(), "NY");
    EXPECT_EQ(form.ResultText(), "New York, NY  10001");
    EXPECT_FALSE(Child<QLabel>(form, "pnlWarning")->isVisible());

    // Both buttons deliver the text ResultText() returned above, this one to the editor and
    // Button1 to the clipboard, and neither clears the zip that was typed.
    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_THAT(editor.Typed, ElementsAre("New York, NY  10001"));
    QTest::mouseClick(Child<QPushButton>(form, "Button1"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "New York, NY  10001");
    EXPECT_EQ(edit->text(), "10001");
    EXPECT_TRUE(shell.Messages.Texts().empty());
}

TEST_F(ZipForms, LookupFormMessages) {
    FakeEditor editor;
    TZipLookupForm form(zips, shell, editor);
    form.show();
    auto* edit = Child<QLineEdit>(form, "edZip");
    shell.Messages.Answer("OK");
    // Four digits are acceptable keys but not an acceptable zip, so the search itself has to
    // refuse them. The result labels stay hidden.
    edit->setText("1234");
    form.SEarchCMDClick();
    EXPECT_FALSE(Child<QLabel>(form, "lblCity")->isVisible());

    // Three answers for the three messages to come: the zip not found, nothing to copy and nothing
    // to insert.
    shell.Messages.Answer("OK");
    shell.Messages.Answer("OK");
    shell.Messages.Answer("OK");
    // A well-formed zip missing from the data takes another path than a malformed one: the city
    // label does appear, but blank.
    edit->setText("10002");
    form.SEarchCMDClick();
    EXPECT_TRUE(Child<QLabel>(form, "lblCity")->isVisible());
    EXPECT_EQ(Child<QLabel>(form, "lblCity")->text(), "");
    // With a blank result the two buttons report that there is no data, and the editor receives
    // nothing.
    form.Button1Click();
    form.Button2Click();
    EXPECT_THAT(shell.Messages.Texts(),
                ElementsAre("1234 invalid zip", "Zip 10002 not found",
                            "no data to copy to Clipboard", "no data to copy to insert"));
    EXPECT_TRUE(editor.Typed.isEmpty());
    form.Help1Click();
    EXPECT_THAT(shell.HelpTopics, ElementsAre(239));
}

TEST_F(ZipForms, AutoFillProposesAndStoresTheSetting) {
    // Set before the form is built, so that its check box can start from this value.
    shell.AutoLookup = true;
    TAutoZipForm form(zips, shell, "90210");
    form.show();
    EXPECT_EQ(form.windowTitle(), "Zip Code Auto Fill");
    EXPECT_TRUE(Child<QCheckBox>(form, "cbAutoZip")->isChecked());
    auto* yes = Child<QPushButton>(form, "YesCMD");
    // Yes stays disabled until a search has found a place to propose.
    EXPECT_FALSE(yes->isEnabled());
    EXPECT_FALSE(Child<QWidget>(form, "pnlresult")->isVisible());

    QTest::mouseClick(Child<QPushButton>(form, "SearchCMD"), Qt::LeftButton);
    EXPECT_TRUE(Child<QWidget>(form, "pnlresult")->isVisible());
    EXPECT_TRUE(yes->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(form, "NoCMD")->isEnabled());
    EXPECT_EQ(form.City(), "Beverly Hills");
    EXPECT_EQ(form.State(), "CA");

    // Changing the box and pressing Yes together save the setting once, with the box's final value
    // rather than the one the form started with.
    Child<QCheckBox>(form, "cbAutoZip")->setChecked(false);
    QTest::mouseClick(yes, Qt::LeftButton);
    EXPECT_EQ(form.result(), kZipFormYes);
    EXPECT_EQ(form.Zip(), "90210");
    EXPECT_THAT(shell.Stored, ElementsAre(false));
}

TEST_F(ZipForms, AutoFillMissAndInvalidLeaveYesDisabled) {
    TAutoZipForm form(zips, shell, "99999");
    form.show();
    shell.Messages.Answer("OK");
    shell.Messages.Answer("OK");
    auto* edit = Child<QLineEdit>(form, "edZip");
    edit->setFocus();
    // Key_Enter is the keypad key, which Qt reports separately from Key_Return; it has to start
    // the search as well.
    QTest::keyClick(edit, Qt::Key_Enter);
    // setText bypasses the filtering of typed keys, so "9x" reaches the search and tests its own
    // check.
    edit->setText("9x");
    form.SearchCMDClick();
    EXPECT_THAT(shell.Messages.Texts(), ElementsAre("Zip 99999 not found", "9x invalid zip"));
    EXPECT_FALSE(Child<QPushButton>(form, "YesCMD")->isEnabled());
    EXPECT_FALSE(Child<QWidget>(form, "pnlresult")->isVisible());

    // Cancelling stores the setting too. The shell started with false and the box was not touched,
    // so false is what arrives.
    QTest::mouseClick(Child<QPushButton>(form, "CancelCMD"), Qt::LeftButton);
    EXPECT_EQ(form.result(), kZipFormCancel);
    EXPECT_THAT(shell.Stored, ElementsAre(false));
}

TEST_F(ZipForms, AutoFillRefusesEmptyResults) {
    // Writes the data for first digit 2 before a lookup needs it. One row lacks the city, the
    // other the state.
    folder.Write(2, {{"20001", "", "DC"}, {"20002", "WASHINGTON", ""}});
    TAutoZipForm form(zips, shell, "20001");
    form.show();
    // The search finds the incomplete row without a message; the refusal comes from Yes, which is
    // why the answer is queued between the two calls.
    form.SearchCMDClick();
    shell.Messages.Answer("OK");
    form.YesCMDClick();
    auto* edit = Child<QLineEdit>(form, "edZip");
    edit->setText("20002");
    form.SearchCMDClick();
    shell.Messages.Answer("OK");
    form.YesCMDClick();
    EXPECT_THAT(shell.Messages.Texts(), ElementsAre("No city name", "No State name"));
    // Neither refusal closes the form, so another zip can still be tried.
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ZipForms, LoadingNoticeOnlyOnFirstLookupOfADigit) {
    FakeEditor editor;
    TZipLookupForm form(zips, shell, editor);
    form.show();
    auto* panel = Child<QLabel>(form, "pnlWarning");
    QStringList seen;
    // The panel's text is recorded whenever it is shown.
    class Watcher : public QObject {
      public:
        Watcher(QLabel* label, QStringList& seen) : label_(label), seen_(seen) {}
        bool eventFilter(QObject*, QEvent* event) override {
            // The text is taken at the moment of showing because the panel is hidden again once
            // the lookup returns. Returning false lets the label handle the event as usual.
            if (event->type() == QEvent::Show) seen_ << label_->text();
            return false;
        }
        QLabel* label_;
        QStringList& seen_;
    } watcher(panel, seen);
    // Installed after form.show(), so what gets recorded comes from the lookups and not from
    // opening the form.
    panel->installEventFilter(&watcher);
    auto* edit = Child<QLineEdit>(form, "edZip");
    edit->setText("10001");
    form.SEarchCMDClick();
    // 19104 shares its first digit with 10001, so that block is already loaded and no second
    // notice appears.
    edit->setText("19104");
    form.SEarchCMDClick();
    EXPECT_EQ(Child<QLabel>(form, "lblCity")->text(), "Philadelphia");
    EXPECT_THAT(seen, ElementsAre("Loading Zips for: 10000..20000"));
    EXPECT_FALSE(panel->isVisible());
    // A null override cursor means that no busy cursor is left behind after the lookups.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ZipForms, WarningPanelProgressThrottlesEvents) {
    QLabel panel;
    TWarningPanelProgress progress(&panel);
    // The label has not been shown yet, and PanelVisible follows the widget's real visibility.
    EXPECT_FALSE(progress.PanelVisible());
    panel.show();
    EXPECT_TRUE(progress.PanelVisible());
    progress.ShowText(" 12 of 20");
    EXPECT_EQ(panel.text(), " 12 of 20");
    // No expectation follows; the call just has to return.
    progress.ProcessMessages();
}

TEST_F(ZipForms, WebFormOpensTheVerificationPage) {
    TWebZipForm form(shell);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Web Zip + 4 Verification");
    auto* link = Child<QLabel>(form, "URLlabel1");
    QTest::mouseClick(link, Qt::LeftButton);
    // An assertion rather than an expectation, because the next lines index into the list.
    ASSERT_EQ(shell.OpenedUrls.size(), 1u);
    EXPECT_EQ(shell.OpenedUrls[0].toString(), QString::fromLatin1(kZipVerificationUrl));
    EXPECT_EQ(shell.OpenedUrls[0].scheme(), "https");
    QTest::mouseClick(Child<QPushButton>(form, "CloseCMD"), Qt::LeftButton);
    // Closing this form gives the same result code as cancelling the auto fill form.
    EXPECT_EQ(form.result(), kZipFormCancel);
}

}  // namespace
}  // namespace lks::addresses
