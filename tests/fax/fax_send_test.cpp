// The send machine and the send component against the scripted modem: redial, retrain,
// aborts, entries without files, joined files, and the component's own checks.

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fax/fax_components.h"
#include "fax/fax_error.h"
#include "fax/fax_frames.h"
#include "fax/fxf_file.h"
#include "fax/t4_line_encoder.h"
#include "tests/fax/fax_pages.h"
#include "tests/fax/send_dialogue_support.h"
#include "tests/platform/scratch_folder.h"

namespace lks::fax {
namespace {

using namespace std::chrono_literals;
using lks::testing::SendDialogue;
using testing::TestPage;

// Every page gets flags 0 and is drawn with the second MakeTestPage argument false, so a test that
// needs a fine page has to build its own file. The path comes back as a string so that the call
// can stand directly inside SetFaxFile.
std::string WriteFax(const std::filesystem::path& path, const std::vector<TestPage>& pages) {
    std::vector<testing::FxfPageData> data;
    for (const TestPage page : pages)
        data.push_back({0, testing::EncodePage(testing::MakeTestPage(page, false), false)});
    testing::WriteFxfBytes(path, data);
    return path.string();
}

// Looks through the whole history, because a passing status such as kBusyWaiting has long been
// replaced by the end of the run.
bool Has(const std::vector<int>& statuses, int status) {
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

// Scripts the set-up commands in the order the machine sends them and stops short of the dial
// command, so that each test adds its own dial result.
void Class2Start(lks::testing::ScriptedModem& modem) {
    modem.Expect(lks::testing::kDefaultInit)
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

// The rest of a one-page Class 2 call after the dial command.
void Class2OnePage(lks::testing::ScriptedModem& modem) {
    // Starts with an answer, so the caller's last scripted step must be the Expect of the dial
    // command. The script sends XON (0x11) after CONNECT and only then captures the page. AT+FET=2
    // closes the last page of a call; a page with another one behind it is closed with AT+FET=0,
    // as in the text cover test.
    modem.Answer("+FCON", 50ms)
        .Answer("+FDIS:0,3,0,2,0,0,0,0")
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("CONNECT")
        .Send("\x11")
        .Capture()
        .Answer("OK")
        .Expect("AT+FET=2")
        .Answer("+FPTS:1")
        .Answer("+FHNG:0")
        .Answer("OK");
}

class SendTest : public ::testing::Test {
  protected:
    // The fixture outlives the locals of a test body, so the files written here stay in place
    // until the dialogue that uses them is gone.
    lks::testing::ScratchFolder folder_;
};

// Between BUSY and the second dial the script has neither ATH0 nor a repeat of the set-up
// commands: a redial goes straight back to the dial command.
TEST_F(SendTest, BusyRedialsAfterTheWaitThenSends) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    dialogue.fax.SetDialRetryWait(1);
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "one.fxf", {TestPage::Blank}));
    Class2Start(dialogue.modem);
    dialogue.modem.Expect("ATDT5551234").Answer("BUSY").Expect("ATDT5551234");
    Class2OnePage(dialogue.modem);
    ASSERT_TRUE(dialogue.Run(30s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_TRUE(dialogue.modem.Errors().empty())
        << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    EXPECT_TRUE(Has(dialogue.statuses, fax_status::kBusyWaiting));
    EXPECT_EQ(dialogue.fax.DialAttempt(), 2);
    // The second dial waited for DialRetryWait.
    const auto commands = dialogue.modem.Commands();
    // CommandTimes runs in step with Commands, so a position found in one list is valid in the
    // other.
    const auto times = dialogue.modem.CommandTimes();
    std::vector<std::size_t> dials;
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i] == "ATDT5551234") dials.push_back(i);
    // Has to stop the test on a mismatch, since the next check reads dials[0] and dials[1].
    ASSERT_EQ(dials.size(), 2u);
    // The limit lies 100 ms under the one second set above, which leaves room for a wait that is
    // kept in ticks and for timing jitter.
    EXPECT_GE(times[dials[1]] - times[dials[0]], 900ms);
}

// NO ANSWER uses up an attempt just as BUSY does, and the code reported at the end is that of the
// busy line. After the third failed dial the fax gives up.
TEST_F(SendTest, BusyOnEveryAttemptEndsTheFaxWithBusy) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    dialogue.fax.SetDialRetryWait(0);
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "one.fxf", {TestPage::Blank}));
    lks::testing::Class1Start(dialogue.modem, "ATDT5551234");
    dialogue.modem.Answer("BUSY")
        .Expect("ATDT5551234")
        .Answer("NO ANSWER")
        .Expect("ATDT5551234")
        .Answer("BUSY");
    ASSERT_TRUE(dialogue.Run(30s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_TRUE(dialogue.modem.Errors().empty());
    EXPECT_EQ(*dialogue.finished, fax_code::kBusy);
    EXPECT_EQ(FaxErrorText(*dialogue.finished), "Called fax number was busy");
    // A failed fax reports in this order: log 1 at its start, the error, log 3 for the failure,
    // the last status event, and then the finish with the same code.
    EXPECT_EQ(dialogue.events, (std::vector<std::string>{"first", "log 1", "error -8064", "log 3",
                                                         "last", "finish -8064"}));
    // The counter moves on after each failed dial, so three dials leave it at 4. In the test
    // above, one failure and one success leave it at 2.
    EXPECT_EQ(dialogue.fax.DialAttempt(), 4);
}

// FTT rejects the training at 9600, so the machine drops one step to 7200 and trains again within
// the same call, without a new dial.
TEST_F(SendTest, FailedTrainingStepsDownAndTrainsAgain) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "one.fxf", {TestPage::Stripes}));
    auto& modem = dialogue.modem;
    lks::testing::Class1Start(modem, "ATDT5551234");
    lks::testing::Class1Answer(modem, lks::testing::FineDis());
    lks::testing::Class1Train(modem, "96", fcf::kFtt);
    lks::testing::Class1Train(modem, "72", fcf::kCfr, false);
    lks::testing::Class1Page(modem, "72");
    lks::testing::Class1PageEnd(modem, fcf::kMcf);
    lks::testing::Class1End(modem);
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    EXPECT_EQ(dialogue.fax.ConnectBPS(), 7200);
    const auto captures = modem.Captures();
    // The first training accounts for captures 0 to 2, so 3 and 4 belong to the second one: the
    // DCS frame for the new speed, then the training check data.
    ASSERT_GE(captures.size(), 5u);
    FaxModemData dcs;
    dcs.UseSpeed(3);
    // A capture holds the data without the DLE ETX that closed it, while the built frame includes
    // that pair, so it is added before comparing. BuildTcf returns its data without the pair and
    // is compared as it is.
    EXPECT_EQ(captures[3].data + "\x10\x03", BuildDcsFrame(dcs));
    EXPECT_EQ(captures[4].data, BuildTcf(7200));
}

// No answer to the post-page frame: it goes again after 54 ticks, three times at most; then
// the fax ends with "Fatal time out". The blank that ends each frame reception leads the
// next command.
TEST_F(SendTest, UnansweredPostPageFrameIsSentThreeTimes) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "one.fxf", {TestPage::Blank}));
    auto& modem = dialogue.modem;
    lks::testing::Class1Start(modem, "ATDT5551234");
    lks::testing::Class1Answer(modem, lks::testing::FineDis());
    lks::testing::Class1Train(modem, "96", fcf::kCfr);
    lks::testing::Class1Page(modem, "96");
    // This first command is scripted outside the loop because no frame reception comes before it,
    // and so it has no leading blank.
    modem.Answer("OK").Expect("AT+FTH=3");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (attempt > 1) modem.Expect(" AT+FTH=3");
        // AT+FRH=3 is deliberately left without an answer: the silence is what makes the machine
        // time out and send the frame again.
        modem.Answer("CONNECT").Capture().Answer("OK").Expect("AT+FRH=3");
    }
    modem.Expect(" ATH0").Answer("OK");
    ASSERT_TRUE(dialogue.Run(40s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, fax_code::kFatalTimeOut);
    const auto captures = modem.Captures();
    // Three captures from training, one page and three copies of the post-page frame make seven.
    // The exact count also shows that no further frame goes out before ATH0.
    ASSERT_EQ(captures.size(), 7u);
    // The frame is EOP because the file has a single page; with another page to come it would be
    // MPS.
    for (std::size_t i = 4; i < 7; ++i)
        EXPECT_EQ(captures[i].data + "\x10\x03", BuildSenderCommandFrame(fcf::kEop));
}

// A remote that cannot take fine pages ends a fine fax before TSI goes out.
TEST_F(SendTest, RemoteWithoutFinePagesEndsAFineFaxBeforeTsi) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    dialogue.fax.AbortNoConnect = true;
    // Built by hand because WriteFax cannot set kFxfFine. The flag and the fine drawing of the
    // page have to go together.
    std::vector<testing::FxfPageData> data{
        {kFxfFine, testing::EncodePage(testing::MakeTestPage(TestPage::Blank, true), false)}};
    testing::WriteFxfBytes(folder_ / "fine.fxf", data);
    dialogue.fax.SetFaxFile((folder_ / "fine.fxf").string());
    lks::testing::Class1Start(dialogue.modem, "ATDT5551234");
    lks::testing::Class1Answer(
        dialogue.modem,
        lks::testing::ReceivedFrame({0xFF, 0x13, fcf::kDis, 0x00, 0x0C, 0x70, 0x00}));
    // The hang-up follows the remote's answer directly, with no training step scripted in between.
    dialogue.modem.Expect("ATH0").Answer("OK");
    ASSERT_TRUE(dialogue.Run(20s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_TRUE(dialogue.modem.Errors().empty())
        << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(*dialogue.finished, fax_code::kIncompatible);
    EXPECT_TRUE(dialogue.modem.Captures().empty());  // no TSI
}

// A cover page alone is the whole fax: Class 2.0 ends it with DLE ".".
TEST_F(SendTest, CoverAloneIsTheOnlyPage) {
    // No fax file is set. An entry with neither file nor cover fails with kNoFileName, but a cover
    // is enough for a fax to go out.
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2_0;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the run reads it.
    std::ofstream(folder_ / "note.txt") << "Only a note.\n";
    dialogue.fax.Cover = (folder_ / "note.txt").string();
    dialogue.modem.Expect(lks::testing::kDefaultInit)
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
        .Answer("+FHS:00")
        .Answer("OK");
    ASSERT_TRUE(dialogue.Run(20s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_TRUE(dialogue.modem.Errors().empty())
        << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    ASSERT_EQ(dialogue.modem.Captures().size(), 1u);
    // The end field is the character that closed the capture. Class 2.0 marks the end of the page
    // inside the data itself, which is why the script has no AT+FET command here.
    EXPECT_EQ(dialogue.modem.Captures()[0].end, '.');
    // The cover is not counted as a page, so a fax made of a cover alone reports 0.
    EXPECT_EQ(dialogue.fax.PageCount(), 0);
}

// RTN after a page: the machine steps down, trains again and sends the rejected page again.
TEST_F(SendTest, RejectedPageIsSentAgainAfterRetraining) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    // The two pages must differ, or the checks below could not tell page 1 sent again from page 2.
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "two.fxf", {TestPage::Stripes, TestPage::Blank}));
    auto& modem = dialogue.modem;
    lks::testing::Class1Start(modem, "ATDT5551234");
    lks::testing::Class1Answer(modem, lks::testing::FineDis());
    lks::testing::Class1Train(modem, "96", fcf::kCfr);
    lks::testing::Class1Page(modem, "96");
    lks::testing::Class1PageEnd(modem, fcf::kRtn);
    lks::testing::Class1Train(modem, "72", fcf::kCfr, false);
    lks::testing::Class1Page(modem, "72");
    lks::testing::Class1PageEnd(modem, fcf::kMcf);
    lks::testing::Class1Page(modem, "72");
    lks::testing::Class1PageEnd(modem, fcf::kMcf);
    lks::testing::Class1End(modem);
    ASSERT_TRUE(dialogue.Run(60s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    const auto captures = modem.Captures();
    // The twelve captures are 0 to 2 for the first training, 3 for page 1, 4 for its post-page
    // frame, 5 and 6 for the second training, which is one frame shorter, 7 for page 1 again, 8
    // for MPS, 9 for page 2, 10 for EOP and 11 for the end of the call.
    ASSERT_EQ(captures.size(), 12u);
    // The page bytes do not depend on the speed, so the copy sent at 7200 has to equal the one
    // sent at 9600.
    EXPECT_EQ(captures[7].data, captures[3].data);  // page 1 again
    EXPECT_EQ(captures[8].data + "\x10\x03", BuildSenderCommandFrame(fcf::kMps));
    EXPECT_NE(captures[9].data, captures[3].data);  // then page 2
    EXPECT_EQ(captures[10].data + "\x10\x03", BuildSenderCommandFrame(fcf::kEop));
}

TEST_F(SendTest, FailedTrainingAtTheLowestSpeedEndsTheFax) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass1;
    // Makes 2400 the first speed tried. There is no lower step, so a single FTT ends the fax,
    // whereas at 9600 it leads to another training.
    dialogue.fax.DesiredBPS = 2400;
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "one.fxf", {TestPage::Blank}));
    auto& modem = dialogue.modem;
    lks::testing::Class1Start(modem, "ATDT5551234");
    lks::testing::Class1Answer(modem, lks::testing::FineDis());
    lks::testing::Class1Train(modem, "24", fcf::kFtt);
    modem.Expect("ATH0").Answer("OK");
    ASSERT_TRUE(dialogue.Run(30s)) << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*dialogue.finished, fax_code::kFailedToTrain);
    EXPECT_EQ(dialogue.events, (std::vector<std::string>{"first", "log 1", "error -8062", "log 3",
                                                         "last", "finish -8062"}));
}

TEST_F(SendTest, CancelDuringThePageEndsTheRunAtOnce) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "big.fxf", {TestPage::Scanned, TestPage::Scanned}));
    Class2Start(dialogue.modem);
    dialogue.modem.Expect("ATDT5551234")
        .Answer("+FCON", 50ms)
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("CONNECT")
        .Send("\x11")
        .Send("", 3000ms);  // the modem stops taking data
    bool cancelled = false;
    int page_at_cancel = -1;
    // This replaces the handler that the dialogue installed, so statuses and the "last" event are
    // recorded here by hand. "first" is not recorded, which is why the expected events below begin
    // with "log 1".
    dialogue.fax.OnFaxStatus = [&](TFxSendFax& fax, bool, bool last) {
        dialogue.statuses.push_back(fax.FaxStatus());
        if (last) dialogue.events.push_back("last");
        // The flag lets only one timer start, however often the sending status is reported.
        if (fax.FaxStatus() == fax_status::kSendingPage && !cancelled) {
            cancelled = true;
            // The delay lets the page get under way and stall. AbortFax then runs from the event
            // loop and not from inside the status event, which a later test covers.
            QTimer::singleShot(300ms, [&] {
                page_at_cancel = fax.CurrentPage();
                fax.AbortFax();
            });
        }
    };
    ASSERT_TRUE(dialogue.Run(30s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(page_at_cancel, 1);
    EXPECT_EQ(*dialogue.finished, fax_code::kCancelRequested);
    EXPECT_EQ(dialogue.statuses.back(), fax_status::kUserAbort);
    EXPECT_EQ(dialogue.events,
              (std::vector<std::string>{"log 1", "error -6005", "log 3", "last", "finish -6005"}));
    // Cancelling closes the port as well, although the modem was still holding up the data.
    EXPECT_FALSE(dialogue.port.Dispatcher().IsOpen());
}

TEST_F(SendTest, CancelWhileWaitingToRedialEndsAtOnce) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    // The wait is far longer than the limits below, so the test can pass only if the cancel cuts
    // it short.
    dialogue.fax.SetDialRetryWait(60);
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "one.fxf", {TestPage::Blank}));
    Class2Start(dialogue.modem);
    // The hang-up belongs to the cancel: after a plain BUSY the machine would wait and dial again
    // without sending ATH0.
    dialogue.modem.Expect("ATDT5551234").Answer("BUSY").Expect("ATH0").Answer("OK");
    dialogue.fax.OnFaxStatus = [&](TFxSendFax& fax, bool, bool last) {
        dialogue.statuses.push_back(fax.FaxStatus());
        if (last) dialogue.events.push_back("last");
        if (fax.FaxStatus() == fax_status::kBusyWaiting)
            QTimer::singleShot(100ms, [&] { fax.AbortFax(); });
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(dialogue.Run(20s));
    // An unbroken wait would take 60 seconds, so anything under 15 shows that the cancel did not
    // sit it out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_EQ(*dialogue.finished, fax_code::kCancelRequested);
    EXPECT_EQ(dialogue.statuses.back(), fax_status::kUserAbort);
}

// AbortFax called from inside the component's own status event takes effect once the event
// has returned.
TEST_F(SendTest, CancelFromInsideAStatusEventEndsTheRun) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "one.fxf", {TestPage::Blank}));
    Class2Start(dialogue.modem);
    // The dial command was still waiting for its pause: it never goes out.
    dialogue.modem.Expect("ATH0").Answer("OK");
    dialogue.fax.OnFaxStatus = [&](TFxSendFax& fax, bool, bool last) {
        if (last) dialogue.events.push_back("last");
        if (fax.FaxStatus() == fax_status::kDialing) fax.AbortFax();
    };
    ASSERT_TRUE(dialogue.Run(20s));
    EXPECT_EQ(*dialogue.finished, fax_code::kCancelRequested);
    EXPECT_TRUE(dialogue.modem.Errors().empty())
        << ::testing::PrintToString(dialogue.modem.Errors());
}

// An entry without files ends that fax with -6010; the batch goes on with the next entry,
// and the run finishes with the last error of the run.
TEST_F(SendTest, EntryWithoutFilesFailsAndTheBatchGoesOn) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    const std::string file = WriteFax(folder_ / "one.fxf", {TestPage::Blank});
    int asked = 0;
    // The first call gives a number but no file, the second gives both, and the third leaves both
    // empty. An empty number ends the batch, so the handler is asked three times for two faxes.
    dialogue.fax.OnFaxNext = [&](TFxSendFax&, std::string& phone, std::string& fax, std::string&) {
        ++asked;
        if (asked == 1) phone = "5550000";
        if (asked == 2) {
            phone = "5551234";
            fax = file;
        }
    };
    TFxFaxLog log;
    log.FaxHistoryName = (folder_ / "LKSFAX.HIS").string();
    dialogue.fax.SetFaxLog(&log);
    // Class2Start does not fit here. The first entry fails once the modem is initialised, so its
    // ATH0 falls in the middle of the set-up, and the second entry goes on from AT+FCLASS without
    // a new initialisation.
    dialogue.modem.Expect(lks::testing::kDefaultInit)
        .Answer("OK")
        .Expect("AT&K3")
        .Answer("OK")
        .Expect("ATH0")
        .Answer("OK");
    dialogue.modem.Expect("AT+FCLASS=2")
        .Answer("OK")
        .Expect("AT+FLID=\"555 1234\"")
        .Answer("OK")
        .Expect("AT+FDIS=0,3,0,2,0,0,0,0")
        .Answer("OK")
        .Expect("ATDT5551234");
    Class2OnePage(dialogue.modem);
    ASSERT_TRUE(dialogue.Run(30s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_TRUE(dialogue.modem.Errors().empty())
        << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(asked, 3);
    // The second fax succeeds, but a success does not clear the error kept from the first.
    EXPECT_EQ(*dialogue.finished, fax_code::kNoFileName);
    // Each entry has its own start and result: log 1, the error and log 3 for the failed one, log
    // 1 and log 2 for the one sent. "first" and "last" come once for the whole run.
    EXPECT_EQ(dialogue.events,
              (std::vector<std::string>{"first", "log 1", "error -6010", "log 3", "log 1", "log 2",
                                        "last", "finish -6010"}));
    std::ifstream history(log.FaxHistoryName);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(history)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Transmit failed at "), std::string::npos) << text;
    EXPECT_NE(text.find("  (No filename specified in protocol receive) 0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Transmit " + file + " to 5551234 started at "), std::string::npos) << text;
    EXPECT_NE(text.find("Transmit to  finished OK at "), std::string::npos) << text;
}

// A log or a status display freed before its fax leaves the fax no link to it, and a fax freed
// first leaves them none to the fax.
TEST_F(SendTest, LogAndStatusDisplayLetGoOfTheFaxWhicheverGoesFirst) {
    struct QuietStatus final : TFxAbstractFaxStatus {
        void UpdateDisplay(bool, bool) override {}
    };
    SendDialogue dialogue;
    {
        // Both objects die at the end of this block while the fax lives on, so their destructors
        // have to clear the pointers the fax holds.
        TFxFaxLog log;
        QuietStatus status;
        dialogue.fax.SetFaxLog(&log);
        dialogue.fax.SetStatusDisplay(&status);
        // Proves that the links were made in both directions; without it the null checks after the
        // block would show nothing.
        ASSERT_EQ(log.Fax, &dialogue.fax);
        ASSERT_EQ(status.Fax(), &dialogue.fax);
    }
    EXPECT_EQ(dialogue.fax.FaxLog(), nullptr);
    EXPECT_EQ(dialogue.fax.StatusDisplay(), nullptr);

    TFxFaxLog log;
    QuietStatus status;
    {
        // The reverse order: here the fax dies first and has to clear the pointers held by the log
        // and the display.
        SendDialogue gone;
        gone.fax.SetFaxLog(&log);
        gone.fax.SetStatusDisplay(&status);
    }
    EXPECT_EQ(log.Fax, nullptr);
    EXPECT_EQ(status.Fax(), nullptr);
}

TEST_F(SendTest, SeveralFilesAreJoinedForTheRunAndTheJoinedFileGoesAfterIt) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    // The files hold 1, 2 and 1 pages, so the joined header must report 4.
    dialogue.fax.SetFaxFileList({WriteFax(folder_ / "a.fxf", {TestPage::Blank}),
                                 WriteFax(folder_ / "b.fxf", {TestPage::Blank, TestPage::Blank}),
                                 WriteFax(folder_ / "c.fxf", {TestPage::Blank})});
    Class2Start(dialogue.modem);
    // Unlike BUSY, a missing dial tone is not retried: the fax hangs up and ends after one dial.
    dialogue.modem.Expect("ATDT5551234").Answer("NO DIALTONE").Expect("ATH0").Answer("OK");
    std::string joined;
    FxfFileHeader header;
    // The joined file exists only during the run, so its name and header must be read while the
    // start of the fax is being logged.
    dialogue.fax.OnFaxLog = [&](TFxSendFax& fax, FaxLogCode code) {
        if (code != FaxLogCode::kTransmitStart) return;
        joined = fax.JoinedFile();
        EXPECT_EQ(ReadFxfHeader(joined, header), 0);
    };
    ASSERT_TRUE(dialogue.Run(30s));
    EXPECT_EQ(*dialogue.finished, fax_code::kNoDialTone);
    EXPECT_EQ(header.pageCount, 4);
    // An empty name would let the last check pass without proving anything, since no file exists
    // under it.
    ASSERT_FALSE(joined.empty());
    EXPECT_EQ(std::filesystem::path(joined).filename().string().substr(0, 3), "~LF");
    EXPECT_FALSE(std::filesystem::exists(joined));
}

TEST_F(SendTest, JoinedFileHoldsEveryPageInOrder) {
    SendDialogue dialogue;
    dialogue.fax.SetFaxFileList({WriteFax(folder_ / "a.fxf", {TestPage::Stripes}),
                                 WriteFax(folder_ / "b.fxf", {TestPage::Blank, TestPage::Text})});
    const std::string out = (folder_ / "joined.fxf").string();
    dialogue.fax.JoinFaxFiles(out);
    FxfReader reader;
    ASSERT_EQ(reader.Open(out), 0);
    EXPECT_EQ(reader.Header().pageCount, 3);
    FxfReader b;
    ASSERT_EQ(b.Open((folder_ / "b.fxf").string()), 0);
    // Pages count from 1. File a supplies one page, so page 3 of the joined file is page 2 of b.
    ASSERT_EQ(reader.SeekPage(3), 0);
    ASSERT_EQ(b.SeekPage(2), 0);
    EXPECT_EQ(reader.PageHeader(), b.PageHeader());
}

TEST_F(SendTest, FailedJoinLeavesNoOutput) {
    SendDialogue dialogue;
    const std::string good = WriteFax(folder_ / "a.fxf", {TestPage::Blank});
    std::ofstream(folder_ / "letter.txt") << "not a fax file at all, just some words of text\n"
                                          << std::string(64, 'x');
    const std::string out = (folder_ / "joined.fxf").string();

    dialogue.fax.SetFaxFileList({good, (folder_ / "letter.txt").string()});
    try {
        dialogue.fax.JoinFaxFiles(out);
        // Reached only if the join did not throw, in which case the checks in the handler would be
        // skipped unnoticed.
        ADD_FAILURE() << "joined a text file";
    } catch (const EFaxError& error) {
        EXPECT_EQ(error.Code(), fax_code::kNotFxfFile);
        EXPECT_STREQ(error.what(), "File is not an FXF file");
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    // Page counts that would pass 65535 are refused, not wrapped.
    std::vector<std::uint8_t> bytes = testing::ReadBytes(good);
    // With both bytes at 0xFF the page count reads 65535. The single page of the second file would
    // make it 65536, which a 16-bit count would store as 0.
    bytes[32] = 0xFF;
    bytes[33] = 0xFF;
    testing::WriteBytes(folder_ / "many.fxf", bytes);
    dialogue.fax.SetFaxFileList({(folder_ / "many.fxf").string(), good});
    EXPECT_THROW(dialogue.fax.JoinFaxFiles(out), EFaxError);
    EXPECT_FALSE(std::filesystem::exists(out));

    dialogue.fax.SetFaxFileList({good, (folder_ / "missing.fxf").string()});
    EXPECT_THROW(dialogue.fax.JoinFaxFiles(out), EFaxError);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(SendTest, ComponentRefusesToSendWithoutAPortOrWithASmallBuffer) {
    lks::testing::DialogueApplication();
    TFxSendFax fax;
    try {
        fax.BeginSending();
        ADD_FAILURE();
    } catch (const EFaxError& error) {
        EXPECT_EQ(error.Code(), -1005);
        EXPECT_STREQ(error.what(), "ComPort component not assigned");
    }
    SendDialogue dialogue;
    // The modem is started by hand because this test calls BeginSending itself and does not go
    // through Run.
    dialogue.modem.Start();
    dialogue.port.DeviceName = dialogue.modem.DevicePath();
    dialogue.port.OutSize = 4096;
    try {
        dialogue.fax.BeginSending();
        ADD_FAILURE();
    } catch (const EFaxError& error) {
        EXPECT_EQ(error.Code(), -3006);
        EXPECT_STREQ(error.what(), "Output buffer too small for block");
    }
}

TEST_F(SendTest, FaxFileReplacesTheListAndDialWaitsReadBackInSeconds) {
    TFxSendFax fax;
    fax.SetFaxFileList({"a.fxf", "b.fxf"});
    EXPECT_EQ(fax.FaxFile(), "a.fxf");
    fax.SetFaxFile("c.fxf");
    EXPECT_EQ(fax.FaxFileList(), std::vector<std::string>{"c.fxf"});
    EXPECT_EQ(fax.DialWait(), 60);
    fax.SetDialRetryWait(61);
    // The wait is kept in ticks, so 61 seconds need not read back as exactly 61. The expected
    // value goes through the same two conversions.
    EXPECT_EQ(fax.DialRetryWait(), TicksToSeconds(SecondsToTicks(61)));
}

// A text cover goes first as a page of its own, drawn in the large fax font with its tags
// replaced; the status shows page 0 meanwhile.
TEST_F(SendTest, TextCoverGoesBeforeThePages) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "one.fxf", {TestPage::Blank}));
    std::ofstream(folder_ / "cover.txt") << "To: $R\r\nPage $P of $N\r\n\r\nThree lines.\r\n";
    dialogue.fax.Cover = (folder_ / "cover.txt").string();
    dialogue.fax.HeaderRecipient = "Ann";
    Class2Start(dialogue.modem);
    // The cover is closed with AT+FET=0 because a page follows it, and that page then needs an
    // AT+FDT of its own before AT+FET=2 ends the call.
    dialogue.modem.Expect("ATDT5551234")
        .Answer("+FCON", 50ms)
        .Answer("+FDIS:0,3,0,2,0,0,0,0")
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("CONNECT")
        .Send("\x11")
        .Capture()
        .Answer("OK")
        .Expect("AT+FET=0")
        .Answer("+FPTS:1")
        .Answer("OK")
        .Expect("AT+FDT")
        .Answer("CONNECT")
        .Send("\x11")
        .Capture()
        .Answer("OK")
        .Expect("AT+FET=2")
        .Answer("+FPTS:1")
        .Answer("+FHNG:0")
        .Answer("OK");
    std::vector<int> pages_while_sending;
    dialogue.fax.OnFaxStatus = [&](TFxSendFax& fax, bool, bool last) {
        if (last) dialogue.events.push_back("last");
        if (fax.FaxStatus() == fax_status::kSendingPage)
            pages_while_sending.push_back(fax.CurrentPage());
    };
    ASSERT_TRUE(dialogue.Run(30s)) << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_TRUE(dialogue.modem.Errors().empty())
        << ::testing::PrintToString(dialogue.modem.Errors());
    EXPECT_EQ(*dialogue.finished, 0);
    ASSERT_FALSE(pages_while_sending.empty());
    // Page 0 stands for the cover, and the count reaches 1 with the first page of the file.
    EXPECT_EQ(pages_while_sending.front(), 0);
    EXPECT_EQ(pages_while_sending.back(), 1);
    const auto captures = dialogue.modem.Captures();
    ASSERT_EQ(captures.size(), 2u);
    // Eight blank lines and four text lines of 16 rows, each at least an EOL and a run.
    EXPECT_GT(captures[0].data.size(), 1000u + 4 * 16 * 6);
    // The cover ends with the end-of-page sequence.
    const auto end = T4LineEncoder::EndOfPage();
    EXPECT_NE(captures[0].data.find(std::string(end.begin(), end.end())), std::string::npos);
}

// Without OnFaxNext and with no phone number the run ends at once, without dialling.
TEST_F(SendTest, EmptyPhoneNumberEndsTheRunWithoutDialling) {
    SendDialogue dialogue;
    dialogue.fax.fax_class = FaxClass::fcClass2;
    // Removes the number the dialogue starts with. The modem is still initialised before the run
    // notices that there is nobody to call.
    dialogue.fax.Phone.clear();
    dialogue.fax.SetFaxFile(WriteFax(folder_ / "one.fxf", {TestPage::Blank}));
    dialogue.modem.Expect(lks::testing::kDefaultInit).Answer("OK").Expect("AT&K3").Answer("OK");
    ASSERT_TRUE(dialogue.Run(10s));
    EXPECT_EQ(*dialogue.finished, 0);
    // No log event appears because no fax was started, and an empty number is an ordinary end, not
    // an error.
    EXPECT_EQ(dialogue.events, (std::vector<std::string>{"first", "last", "finish 0"}));
}

}  // namespace
}  // namespace lks::fax
