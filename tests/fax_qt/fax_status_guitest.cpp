// The "Fax Status" window over a real send run on the scripted modem: it shows at the first
// status, follows the call, counts the redial wait down, and its Cancel ends the run.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

#include "fax/fax_error.h"
#include "fax/qt/fax_status_display.h"
#include "fax/qt/qt_fax_text_painter.h"
#include "tests/fax/fax_pages.h"
#include "tests/fax/send_dialogue_support.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"

namespace lks::fax {
namespace {

using namespace std::chrono_literals;

// Runs a TFxSendFax against a scripted modem and watches the status window it drives. The whole
// script of expected commands and answers is queued before Run, which works through the call. As
// the labels keep changing, OnFaxStatus copies their texts during the run and the checks follow
// afterwards. Label returns a marker with the missing name when a widget is not found, so a
// renamed label shows up as a failed comparison and not as a crash.
QString Label(const TFxFaxStatus& status, const char* name) {
    const auto* label = status.Display()->findChild<QLabel*>(name);
    return label != nullptr ? label->text() : QString("<no %1>").arg(name);
}

TEST(FaxStatusValuesTest, NamesTimesAndProgress) {
    // The folder is dropped and a longer name is cut after 20 characters, with three dots added;
    // "short.fxf" fits and stays whole.
    EXPECT_EQ(ShortFaxFileName("/home/ann/faxes/quarterly_report_2026.fxf"),
              "quarterly_report_202...");
    EXPECT_EQ(ShortFaxFileName("/tmp/short.fxf"), "short.fxf");
    // Minutes fill three columns and seconds always two digits: 65 seconds are 1 minute 5, padded
    // to "  1:05", and 600 give " 10:00". The width stays the same as the time grows.
    EXPECT_EQ(FaxTimeText(65), "  1:05");
    EXPECT_EQ(FaxTimeText(0), "  0:00");
    EXPECT_EQ(FaxTimeText(600), " 10:00");
    EXPECT_EQ(PageProgressPercent(1, 8), 12);  // 12.5: halves to even
    EXPECT_EQ(PageProgressPercent(3, 8), 38);  // 37.5
    // With a total of zero there is nothing to divide by, and the progress is 0.
    EXPECT_EQ(PageProgressPercent(5, 0), 0);
    EXPECT_EQ(PageProgressPercent(8, 8), 100);
    // Takes milliseconds and gives seconds.
    EXPECT_EQ(ElapsedFaxSeconds(1000), 1);
    EXPECT_EQ(ElapsedFaxSeconds(60000), 60);
}

class FaxStatusWindowTest : public ::testing::Test {
  protected:
    // Queues the class 2 setup up to the point of dialing. Each test adds its own dial command and
    // what follows, so this has to be called first.
    void Class2Start() {
        dialogue_.modem.Expect(lks::testing::kDefaultInit)
            .Answer("OK")
            .Expect("AT&K3")
            .Answer("OK")
            .Expect("AT+FCLASS=2")
            .Answer("OK")
            .Expect("AT+FLID=\"555 1234\"")
            .Answer("OK")
            .Expect("AT+FDIS=0,3,0,2,0,0,0,0")
            .Answer("OK");
    }

    // Writes a fax of a single text page at standard resolution into the scratch folder and
    // returns its path.
    std::string WriteFax(const std::string& name) {
        const auto path = folder_ / name;
        testing::WriteFxfBytes(
            path, {{0, testing::EncodePage(testing::MakeTestPage(testing::TestPage::Text, false),
                                           false)}});
        return path.string();
    }

    QApplication& app_ = lks::testing::TestApplication();  // before any Qt object
    lks::testing::ScratchFolder folder_;
    lks::testing::SendDialogue dialogue_;
    TFxFaxStatus status_;
};

TEST_F(FaxStatusWindowTest, ShowsTheCallAndCountsTheRedialDown) {
    dialogue_.fax.fax_class = FaxClass::fcClass2;
    // Three seconds are enough for several countdown messages without making the test slow.
    dialogue_.fax.SetDialRetryWait(3);
    dialogue_.fax.SetFaxFile(WriteFax("quarterly_report_2026.fxf"));
    dialogue_.fax.SetStatusDisplay(&status_);
    Class2Start();
    // The first dial meets BUSY, which forces the wait, and the second goes through. The delays of
    // 500 and 1500 ms add up to two seconds, so the elapsed time has moved off 0:00 by the time
    // AT+FET=2 is sent.
    dialogue_.modem.Expect("ATDT5551234")
        .Answer("BUSY")
        .Expect("ATDT5551234")
        .Answer("+FCON", 50ms)
        .Answer("+FDIS:0,3,0,2,0,0,0,0")
        .Answer("+FCSI:\"OFFICE 42\"")
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("CONNECT", 500ms)
        .Send("\x11")
        .Capture()
        .Answer("OK", 1500ms)
        .Expect("AT+FET=2")
        .Answer("+FPTS:1")
        .Answer("+FHNG:0")
        .Answer("OK");

    std::vector<QString> messages;
    std::map<int, std::map<std::string, QString>> seen;  // by status: label texts
    bool shown_at_first = false;
    bool hidden_at_last = false;
    // The first and last reports serve only to check that the window appears and goes; the texts
    // are taken from those between.
    dialogue_.fax.OnFaxStatus = [&](TFxSendFax& fax, bool first, bool last) {
        if (first) shown_at_first = status_.Display()->isVisible();
        if (last) hidden_at_last = !status_.Display()->isVisible();
        if (first || last) return;
        messages.push_back(Label(status_, "fsStatusMsg"));
        // A status is reported more than once, and each report overwrites the one before, so the
        // checks below see the last texts of each status.
        auto& values = seen[fax.FaxStatus()];
        for (const char* name :
             {"fsPhoneNumber", "fsFaxFileName", "fsTotalPages", "fsDialAttempt", "fsRemoteID",
              "fsConnectBPS", "fsResolution", "fsWidth", "fsErrorControl", "fsCurrentPage",
              "fsPageLength", "fsElapsedTime"})
            values[name] = Label(status_, name);
        // Saves a picture of the window under the name given in LARKSPUR_SHOT; without that
        // variable nothing is written.
        if (fax.FaxStatus() == fax_status::kBusyWaiting && std::getenv("LARKSPUR_SHOT") != nullptr)
            status_.Display()->grab().save(std::getenv("LARKSPUR_SHOT"));
    };
    ASSERT_TRUE(dialogue_.Run(40s)) << ::testing::PrintToString(dialogue_.modem.Errors());
    EXPECT_EQ(*dialogue_.finished, 0);
    EXPECT_TRUE(shown_at_first);
    EXPECT_TRUE(hidden_at_last);
    EXPECT_EQ(status_.Display()->windowTitle(), "Fax Status");

    // The redial wait counts down from DialRetryWait.
    std::vector<int> left;
    // Takes the number after the last blank: "Busy, waiting until redial... 3" gives 3. Other
    // messages are passed over.
    for (const QString& message : messages)
        if (message.startsWith("Busy, waiting until redial... "))
            left.push_back(message.section(' ', -1).toInt());
    // Has to stop the test on failure: front() and back() need a value, and a falling count needs
    // two.
    ASSERT_GE(left.size(), 2u) << messages.size();
    // The first message seen may already be a tick below 3, so only the upper limit and the
    // direction are fixed.
    EXPECT_LE(left.front(), 3);
    EXPECT_LT(left.back(), left.front());
    EXPECT_EQ(seen[fax_status::kBusyWaiting]["fsElapsedTime"], "  0:00");
    // During the wait the window already shows the number of the coming attempt.
    EXPECT_EQ(seen[fax_status::kBusyWaiting]["fsDialAttempt"], "2");

    // at() throws for a label that was not recorded, so a page status that never came cannot pass
    // unnoticed.
    const auto& page = seen[fax_status::kSendingPage];
    EXPECT_EQ(page.at("fsPhoneNumber"), "5551234");
    EXPECT_EQ(page.at("fsFaxFileName"), "quarterly_report_202...");
    EXPECT_EQ(page.at("fsTotalPages"), "1");
    EXPECT_EQ(page.at("fsRemoteID"), "OFFICE 42");
    EXPECT_EQ(page.at("fsConnectBPS"), "9600");
    EXPECT_EQ(page.at("fsResolution"), "standard");
    EXPECT_EQ(page.at("fsWidth"), "1728");
    EXPECT_EQ(page.at("fsErrorControl"), "off");
    EXPECT_EQ(page.at("fsCurrentPage"), "1");
    EXPECT_NE(page.at("fsPageLength"), "0");
    EXPECT_EQ(seen[fax_status::kFinished]["fsElapsedTime"].trimmed().isEmpty(), false);
    EXPECT_NE(seen[fax_status::kSendingEop]["fsElapsedTime"], "  0:00");
    // The bar keeps its final value although the window is hidden by now.
    EXPECT_EQ(status_.Display()->findChild<QProgressBar*>("fsProgress")->value(), 100);
}

TEST_F(FaxStatusWindowTest, CancelWhileDialingEndsTheRun) {
    dialogue_.fax.fax_class = FaxClass::fcClass2;
    dialogue_.fax.SetFaxFile(WriteFax("letter.fxf"));
    dialogue_.fax.SetStatusDisplay(&status_);
    Class2Start();
    // The dial command gets no answer, which holds the call in the dialing state until the click.
    // ATH0, the hang-up, must be the next command.
    dialogue_.modem.Expect("ATDT5551234").Expect("ATH0").Answer("OK");
    bool clicked = false;
    int last_status = 0;
    dialogue_.fax.OnFaxStatus = [&](TFxSendFax& fax, bool, bool last) {
        if (last) last_status = fax.FaxStatus();
        // The dialing status can be reported repeatedly, and the flag makes sure that only one
        // click is scheduled.
        if (fax.FaxStatus() == fax_status::kDialing && !clicked) {
            clicked = true;
            // The click comes from the event loop 200 ms later, not from inside the status
            // callback, as a user's would.
            QTimer::singleShot(200ms, [this] {
                auto* cancel = status_.Display()->findChild<QPushButton*>("fsCancel");
                ASSERT_NE(cancel, nullptr);
                QTest::mouseClick(cancel, Qt::LeftButton);
            });
        }
    };
    ASSERT_TRUE(dialogue_.Run(20s));
    EXPECT_TRUE(clicked);
    // Cancelling is an error code of its own for the run, while the last status reported to the
    // handler is the user's abort.
    EXPECT_EQ(*dialogue_.finished, fax_code::kCancelRequested);
    EXPECT_EQ(last_status, fax_status::kUserAbort);
    EXPECT_FALSE(status_.Display()->isVisible());
    EXPECT_TRUE(dialogue_.modem.Errors().empty())
        << ::testing::PrintToString(dialogue_.modem.Errors());
}

// With the enhanced text converter the header line is drawn with a desktop font.
TEST_F(FaxStatusWindowTest, HeaderInADesktopFont) {
    dialogue_.fax.fax_class = FaxClass::fcClass2_0;
    dialogue_.fax.SetFaxFile(WriteFax("letter.fxf"));
    dialogue_.fax.HeaderLine = "$S  Page $P of $N";
    dialogue_.fax.HeaderTitle = "Larkspur";
    dialogue_.fax.EnhTextEnabled = true;
    dialogue_.fax.EnhHeaderFont = {"Liberation Sans", 12};
    dialogue_.fax.SetPainterFactory([] { return std::make_unique<QtFaxTextPainter>(); });
    // Class2Start does not fit here: class 2.0 has commands of its own, such as AT+FLI where class
    // 2 uses AT+FLID.
    dialogue_.modem.Expect(lks::testing::kDefaultInit)
        .Answer("OK")
        .Expect("AT+FLO=2")
        .Answer("OK")
        .Expect("AT+FCLASS=2.0")
        .Answer("OK")
        .Expect("AT+FLI=\"555 1234\"")
        .Answer("OK")
        .Expect("AT+FLO=2")
        .Answer("OK")
        .Expect("AT+FNR=1,1,1,0")
        .Answer("OK")
        .Expect("AT+FIS=0,3,0,2,0,0,0,0")
        .Answer("OK")
        .Expect("ATDT5551234")
        .Answer("+FCO", 50ms)
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("CONNECT")
        .Capture()
        .Answer("OK");
    ASSERT_TRUE(dialogue_.Run(20s)) << ::testing::PrintToString(dialogue_.modem.Errors());
    EXPECT_EQ(*dialogue_.finished, 0);
    // Asserted, not merely expected, because the first capture is read by index below.
    ASSERT_EQ(dialogue_.modem.Captures().size(), 1u);

    // The same page with the fax font differs only in its header rows.
    lks::testing::SendDialogue plain;
    // The same file, header line and title, but neither the enhanced text settings nor a painter
    // factory, so the font is the one thing set differently.
    plain.fax.fax_class = FaxClass::fcClass2_0;
    plain.fax.SetFaxFile(WriteFax("letter.fxf"));
    plain.fax.HeaderLine = "$S  Page $P of $N";
    plain.fax.HeaderTitle = "Larkspur";
    plain.modem.Expect(lks::testing::kDefaultInit)
        .Answer("OK")
        .Expect("AT+FLO=2")
        .Answer("OK")
        .Expect("AT+FCLASS=2.0")
        .Answer("OK")
        .Expect("AT+FLI=\"555 1234\"")
        .Answer("OK")
        .Expect("AT+FLO=2")
        .Answer("OK")
        .Expect("AT+FNR=1,1,1,0")
        .Answer("OK")
        .Expect("AT+FIS=0,3,0,2,0,0,0,0")
        .Answer("OK")
        .Expect("ATDT5551234")
        .Answer("+FCO", 50ms)
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("CONNECT")
        .Capture()
        .Answer("OK");
    ASSERT_TRUE(plain.Run(20s));
    ASSERT_EQ(plain.modem.Captures().size(), 1u);
    // Equal data would mean that the desktop font had no effect on the page sent.
    EXPECT_NE(plain.modem.Captures()[0].data, dialogue_.modem.Captures()[0].data);
}

}  // namespace
}  // namespace lks::fax
