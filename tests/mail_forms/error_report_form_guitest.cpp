/*
 * Drives the error report dialog through its widgets and checks what reaches the callbacks it was
 * built with. The tests hand the form a report, a send function and a URL opener, either of which
 * may be empty, and replace public hooks of the form so that messages, aborts and help requests
 * land in variables of the test. A send does not end by itself here: the send function only stores
 * the completion function, and the test calls that later to report success or an error.
 */
#include "mail/forms/error_report_form.h"

#include <QApplication>

#include <QPlainTextEdit>
#include <QPushButton>
#include "tests/qt_test_application.h"

#include <gtest/gtest.h>

#include <memory>

#include <QCursor>

#include <QAction>

namespace lks::mail {
namespace {

// Qt needs an application object before the first widget is constructed, so the fixture calls this
// in its constructor.
QApplication& Application() {
    return lks::testing::TestApplication();
}

// The empty entries in data_lines must vanish from the shown text, while the run of spaces inside
// error_text must survive; the first test checks both.
ErrorReport Report() {
    ErrorReport report;
    report.error_text = " Error:     Division by zero";
    report.subject = "LKS: Division by zero";
    report.recipient = "support@larkspur.test";
    report.data_lines = {"", "", "Version 1.0", "", "Linux"};
    report.message = "Division by zero";
    return report;
}

class ErrorReportFormTest : public ::testing::Test {
  protected:
    ErrorReportFormTest() { Application(); }
    // A shown form whose send has started and waits for finish_.
    TMyLogErrorForm& StartSending() {
        // make_unique cannot deduce a type from {}, so the empty URL opener is spelled out as a
        // std::function.
        form_ = std::make_unique<TMyLogErrorForm>(
            Report(),
            [this](const std::string&, const std::string&, const std::vector<std::string>&,
                   std::function<void(bool, std::string)> done) { finish_ = std::move(done); },
            std::function<bool(const std::string&)>{});
        // The hooks are in place before the click, so whatever the send triggers is already
        // recorded.
        form_->AbortSend = [this] { ++aborted; };
        form_->ShowMessage = [this](const QString& text) { shown.push_back(text); };
        form_->show();
        form_->btnEmail()->click();
        return *form_;
    }

    std::vector<QString> shown;
    // Filled by the URL openers that the tests pass in.
    std::vector<std::string> urls;
    int aborted = 0;
    // Empty until StartSending has clicked the button; calling it plays the end of the run.
    std::function<void(bool, std::string)> finish_;
    // Declared last and so destroyed first, while the members its callbacks write to still exist.
    std::unique_ptr<TMyLogErrorForm> form_;
};

TEST_F(ErrorReportFormTest, SendsExactlyWhatItShowsAfterTheUsersEdits) {
    // Both locals stand before the form, so the references its callback captures outlive it.
    std::vector<std::string> sent_body;
    std::function<void(bool, std::string)> finish;
    TMyLogErrorForm form(
        Report(),
        [&](const std::string& recipient, const std::string&, const std::vector<std::string>& body,
            std::function<void(bool, std::string)> done) {
            EXPECT_EQ(recipient, "support@larkspur.test");
            sent_body = body;
            finish = std::move(done);
        },
        {});
    form.ShowMessage = [&](const QString& text) { shown.push_back(text); };
    form.show();
    form.show();  // shown again: the heading is added once
    const QString text = form.memoErrorInfo()->toPlainText();
    EXPECT_TRUE(text.startsWith("There has been an error in the following program:\n"));
    EXPECT_EQ(text.count("There has been an error"), 1);
    EXPECT_TRUE(
        text.endsWith(" Error:     Division by zero\n-----------------------\n"
                      "Version 1.0\nLinux\n-----------------------"));
    // The user removes the data lines and writes a comment.
    form.memoErrorInfo()->setPlainText("Only this");
    form.Memo1()->setPlainText("I pressed Print");
    form.btnEmail()->click();
    // The body comes from the two edit boxes as they are at the click, so nothing of the original
    // report is left in it.
    EXPECT_EQ(sent_body, (std::vector<std::string>{"Only this", "I pressed Print"}));
    // The completion function has not been called yet, and a pending run must not be started a
    // second time.
    EXPECT_FALSE(form.btnEmail()->isEnabled());
    finish(true, "");
    EXPECT_EQ(shown, std::vector<QString>{" Information sent. Thank you."});
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// An empty send function is how the form learns that there is no route.
TEST_F(ErrorReportFormTest, WithoutAnEncryptedRouteSendingIsNotOffered) {
    TMyLogErrorForm form(Report(), {}, {});
    EXPECT_FALSE(form.btnEmail()->isEnabled());
}

TEST_F(ErrorReportFormTest, LaterOpensAnEncodedMailtoRequest) {
    // Returning false plays a mail program that could not be opened, which must lead to the
    // message checked at the end.
    TMyLogErrorForm form(Report(), {}, [&](const std::string& url) {
        urls.push_back(url);
        return false;
    });
    form.ShowMessage = [&](const QString& text) { shown.push_back(text); };
    form.memoErrorInfo()->setPlainText("Line & more");
    form.BitBtn1()->click();
    ASSERT_EQ(urls.size(), 1u);
    // Reserved characters are percent-encoded: "Line & more" becomes "Line%20%26%20more", since a
    // bare & would end the body parameter. Line breaks become %0D%0A, and the untouched comment
    // box adds its prompt after the dashes.
    EXPECT_EQ(urls[0],
              "mailto:support@larkspur.test?subject=LKS%3A%20Division%20by%20zero&body=Line%20%26%"
              "20more%0D%0A%20--------------------%0D%0AType%20a%20brief%20explanation%3A%20%20");
    EXPECT_EQ(shown, std::vector<QString>{"We were unable to access your email program"});
}

TEST_F(ErrorReportFormTest, LaterWithAnEmptyErrorTextDoesNothing) {
    TMyLogErrorForm form(Report(), {}, [&](const std::string& url) {
        urls.push_back(url);
        return true;
    });
    // The report itself still has an error text; only the box is emptied, so the form must look at
    // the box.
    form.memoErrorInfo()->clear();
    form.BitBtn1()->click();
    EXPECT_TRUE(urls.empty());
}

TEST_F(ErrorReportFormTest, CancelDuringASendAbortsItReportsUserAbortedAndCloses) {
    TMyLogErrorForm& form = StartSending();
    EXPECT_TRUE(form.Sending());
    // overrideCursor() is null when no override is set, hence the ASSERT before the shape is read.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    form.btnClose()->click();
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(shown, std::vector<QString>{"Error : 608 [User Aborted]"});
    // The override belongs to the whole application, so one left behind would also reach later
    // tests.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    finish_(false, "Error : 608 [User Aborted]");  // the late end of the run shows nothing more
    EXPECT_EQ(shown.size(), 1u);
}

// A failed send leaves the form open. Cancel then finds no run to stop, so AbortSend is not called
// and no second message is added.
TEST_F(ErrorReportFormTest, AFinishedSendRestoresThePointerAndCancelThenJustCloses) {
    TMyLogErrorForm& form = StartSending();
    finish_(false, "Error : 550 [MailBox Unavailable]");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form.isVisible());
    form.btnClose()->click();
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(shown, std::vector<QString>{"Error : 550 [MailBox Unavailable]"});
}

TEST_F(ErrorReportFormTest, HelpIsOfferedOnlyWhenThereIsHelpAndOpensContext1000) {
    TMyLogErrorForm without(Report(), {}, {});
    // With ShowHelp unset the action must stay hidden; the second form sets the hook before it is
    // shown.
    without.show();
    EXPECT_FALSE(without.Help1()->isVisible());

    std::vector<int> contexts;
    TMyLogErrorForm with(Report(), {}, {});
    with.ShowHelp = [&](int context) { contexts.push_back(context); };
    with.show();
    EXPECT_TRUE(with.Help1()->isVisible());
    EXPECT_EQ(with.Help1()->text(), "&Help");
    with.Help1()->trigger();
    EXPECT_EQ(contexts, std::vector<int>{1000});
}

}  // namespace
}  // namespace lks::mail
