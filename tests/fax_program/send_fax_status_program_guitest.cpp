// The send-fax form and its "Fax Status" window in the program as shipped, over a scripted
// modem on a pseudo-terminal: a page goes out, the status window shows no speed before the
// modems trained, and the form says "Fax finished: Transmission Successful"; the status window
// stands in front of the modal form and its Cancel stops a redial wait; closing the form during
// a redial wait asks, cancels the fax and logs it as cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "fax/fax_common.h"
#include "fax/fax_frames.h"
#include "fax/fax_logs.h"
#include "fax/qt/fax_status_display.h"
#include "fax/qt/send_fax_form.h"
#include "platform/scripted_dialogs.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/fax/send_dialogue_support.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_modal_deadline.h"
#include "tests/qt_test_application.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Each test queues the modem's and the dialogs' answers first, then calls Send, which returns only
// when the form has closed. Results are judged afterwards from finished_, from values copied out
// during the ticks and from the log files under Data().
class SendFaxStatusProgramTest : public ::testing::Test {
  protected:
    void Start(int dialAttempts) {
        lks::testing::TestApplication();
        places_ = testing::ScratchProgramPlaces(scratch_.path());
        // The temporary stream closes at the end of this statement, so the settings are complete
        // on disk before StartProgram runs. With Dial Attempts=1 a call is not repeated; 2 leaves
        // room for a redial wait after BUSY.
        std::ofstream(Data() / "Larkspur.INI")
            << "[FAX DATA]\r\nDial Attempts=" << dialAttempts << "\r\nDial Wait=10\r\n"
            << "Sender Phone=555 1234\r\nFax Device=" << modem_.DevicePath() << "\r\n"
            << "[OPTIONS]\r\nFax Class=2\r\nWhen to Show Fax Log=2\r\n";
        program_ = testing::StartProgram(places_, dialogs_);
        const fs::path letter = scratch_.path() / "letter.rtf";
        std::ofstream(letter) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Dear Ann,\\par}";
        program_->MainWindow().MemoForm()->OpenDocument(letter.string());
    }

    // Opens the send form, sends to 555-0000, and calls onTick with the form every 20 ms
    // while it is open.
    void Send(const std::function<void(fax::TSendFaxForm&)>& onTick) {
        modem_.Start();
        bool sent = false;
        // RunCommand blocks in the form's own modal loop, so the test can only act from a timer
        // that fires inside that loop.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [&] {
            auto* form = qobject_cast<fax::TSendFaxForm*>(QApplication::activeModalWidget());
            // Null while no modal widget is up, or while the active one is not the send form; such
            // a tick is skipped.
            if (form == nullptr) return;
            if (!sent) {
                sent = true;
                title_ = form->windowTitle();
                // Connected before SendCMDClick, so a finish reported during the click itself is
                // not missed.
                QObject::connect(form, &fax::TSendFaxForm::FaxFinished,
                                 [this](int code) { finished_ = code; });
                // The number is typed with a hyphen, while the modem scripts expect ATDT5550000:
                // the digits are dialled without it.
                form->findChild<QLineEdit*>("edPhoneNumber")->setText("555-0000");
                form->SendCMDClick();
                return;
            }
            onTick(*form);
        });
        timer->start(20);
        const lks::testing::ModalDeadline deadline(40000);
        program_->MainWindow().RunCommand("PrinttoIntegralFaxDriver1Click");
        // The timer's parent is qApp and its lambda refers to locals of Send, so it must go before
        // Send returns or a later tick would use dead variables.
        delete timer;
    }

    // Start writes the INI here and the tests read the fax logs here. std::ofstream creates no
    // folders, so the folder has to exist by the time Start writes.
    fs::path Data() const { return scratch_.path() / "Larkspur"; }

    lks::testing::ScratchFolder scratch_;
    lks::testing::ScriptedModem modem_;
    ProgramPlaces places_;
    platform::ScriptedDialogs dialogs_;
    // Declared after the modem and the dialogs, so it is destroyed before them.
    std::unique_ptr<ProgramWindow> program_;
    // Empty until FaxFinished arrives. Success is code 0, so a plain int could not tell a success
    // from a fax that never finished.
    std::optional<int> finished_;
    QString title_;
};

TEST_F(SendFaxStatusProgramTest, APageGoesOutAndTheFormSaysItSucceeded) {
    Start(1);
    lks::testing::Class1Start(modem_, "ATDT5550000");
    lks::testing::Class1Answer(modem_, lks::testing::FineDis());
    lks::testing::Class1Train(modem_, "96", fax::fcf::kCfr);
    lks::testing::Class1Page(modem_, "96");
    lks::testing::Class1PageEnd(modem_, fax::fcf::kMcf);
    lks::testing::Class1End(modem_);
    // Unset means the status window was never seen. The later comparison with QString() therefore
    // fails both when a speed was shown and when the window did not appear.
    std::optional<QString> bpsBeforeConnection;
    QString status;
    QStringList progress;
    Send([&](fax::TSendFaxForm& form) {
        auto* display = form.findChild<fax::TStandardFaxDisplay*>("StandardFaxDisplay");
        if (!bpsBeforeConnection && display != nullptr && display->isVisible())
            bpsBeforeConnection = display->findChild<QLabel*>("fsConnectBPS")->text();
        // Until the fax finishes the tick only watches. Status and progress are then copied while
        // the form is still there, and reject() ends the modal loop that Send is waiting in.
        if (!finished_) return;
        status = form.Status();
        progress = form.Progress();
        form.reject();
    });
    ASSERT_TRUE(finished_.has_value()) << ::testing::PrintToString(modem_.Errors());
    EXPECT_EQ(*finished_, 0) << ::testing::PrintToString(modem_.Errors())
                             << ::testing::PrintToString(modem_.Commands());
    EXPECT_EQ(status, "Fax finished: Transmission Successful");
    EXPECT_EQ(bpsBeforeConnection, QString());
    EXPECT_EQ(progress, QStringList{"Sending document to fax driver"});
    EXPECT_EQ(title_, "Fax Phone Book:   FAXBOOK.FBK");
    // A successful fax leaves three lines, with the outcome in the third. The rfind(..., 0) == 0
    // test matches only the start, because the text after "on " varies from run to run.
    const auto result = fax::ReadFaxLogLines(Data() / fax::kFaxResultLogName);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[2].rfind("Transmission to: 5550000 <> successful on ", 0), 0u);
    // Ends the program while all the fixture's members still exist; left to the destructor,
    // finished_ and title_ would go first.
    program_.reset();
}

// Two attempts and one BUSY put the fax into its redial wait, the state in which the click has to
// work.
TEST_F(SendFaxStatusProgramTest, TheStatusWindowsCancelStopsARedialWaitWhileTheFormIsModal) {
    Start(2);
    lks::testing::Class1Start(modem_, "ATDT5550000");
    modem_.Answer("BUSY");
    bool clicked = false;
    bool inFront = false;
    Send([&](fax::TSendFaxForm& form) {
        // Checked first because the cancelled fax leaves the form open; this later tick closes it
        // so that Send can return.
        if (finished_) {
            form.reject();
            return;
        }
        if (clicked || form.Fax().FaxStatus() != fax::fax_status::kBusyWaiting) return;
        auto* display = form.findChild<fax::TStandardFaxDisplay*>("StandardFaxDisplay");
        // A fatal assertion returns from this lambda only, not from the test, so the modal loop
        // keeps running after a failure here.
        ASSERT_NE(display, nullptr);
        // A window of the modal form's own: in front of it, and not blocked by it.
        inFront = display->isVisible() && display->isWindow() && display->parentWidget() == &form;
        // The click is aimed at the button's centre in the window's coordinates. Sent to the
        // QWindow, it is subject to modal blocking, which a click sent straight to the button
        // widget would bypass.
        auto* cancel = display->findChild<QPushButton*>("fsCancel");
        clicked = true;
        // Through the window system, as a user's click comes.
        QTest::mouseClick(display->windowHandle(), Qt::LeftButton, {},
                          cancel->mapTo(display, cancel->rect().center()));
    });
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(inFront);
    ASSERT_TRUE(finished_.has_value());
    EXPECT_EQ(*finished_, fax::fax_code::kCancelRequested);
    const auto result = fax::ReadFaxLogLines(Data() / fax::kFaxResultLogName);
    // A failed fax has one line more than a successful one: the fourth gives the reason.
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[2].rfind("Transmission to: 5550000 <> failed on ", 0), 0u);
    EXPECT_EQ(result[3], "Cancel requested");
    program_.reset();
}

TEST_F(SendFaxStatusProgramTest, ClosingTheFormDuringARedialWaitAsksAndLogsTheFaxAsCancelled) {
    Start(2);
    lks::testing::Class1Start(modem_, "ATDT5550000");
    modem_.Answer("BUSY");
    // Queued before Send because the question comes up inside form.reject(), during a tick.
    dialogs_.Answer("Yes");
    bool closed = false;
    Send([&](fax::TSendFaxForm& form) {
        if (closed || form.Fax().FaxStatus() != fax::fax_status::kBusyWaiting) return;
        // Set before reject(), so the form is closed by the test only once and one question is
        // expected.
        closed = true;
        form.reject();
    });
    EXPECT_TRUE(closed);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text,
              "A fax is being sent to 5550000.\r\nClosing this window cancels it.\r\n\r\n"
              "Cancel the fax and close?");
    const auto result = fax::ReadFaxLogLines(Data() / fax::kFaxResultLogName);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[2].rfind("Transmission to: 5550000 <> failed on ", 0), 0u);
    EXPECT_EQ(result[3], "Cancel requested");
    // The history log must hold the same four lines as the result log, so the cancellation is
    // recorded in both.
    EXPECT_EQ(fax::ReadFaxLogLines(Data() / fax::kFaxHistoryLogName), result);
    program_.reset();
}

}  // namespace
}  // namespace lks::shell
