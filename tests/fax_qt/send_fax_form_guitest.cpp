/*
 * Sends faxes from the form to a scripted modem and checks what is left behind: the archive file,
 * the result log and the history. Each test adjusts a common setup, moves it into the form, then
 * queues the dialog answers and the modem's script before pressing Send. Pressing Send builds the
 * pages; the call itself runs in the event loop, so tests process events until FaxFinished
 * delivers a code, where 0 means success. Archives are then read back, and for rich text the ink
 * is measured to check margins and alignment.
 */
#include "fax/qt/send_fax_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "fax/fax_error.h"
#include "fax/fax_frames.h"
#include "fax/fxf_file.h"
#include "fax/fxf_page_decoder.h"
#include "fax/qt/fax_log_form.h"
#include "fax/qt/fax_settings_forms.h"
#include "platform/private_folder.h"
#include "platform/scripted_dialogs.h"
#include "tests/fax/send_dialogue_support.h"
#include "tests/qt_test_application.h"

namespace lks::fax {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SendFaxFormTest : public ::testing::Test {
  protected:
    SendFaxFormTest() {
        testing::TestApplication();
        // The archive folder is not made here; the form creates it when a test has not.
        fs::create_directories(programDir);
        fs::create_directories(userDir);
        // The temporary stream is closed at the end of this statement, so the attachment is
        // complete before any test reads it.
        std::ofstream(attachment) << "Price list\r\nWidgets 4.00\r\n";
    }

    SendFaxSetup MakeSetup() {
        SendFaxSetup setup(ports, dialogs);
        setup.device = modem.DevicePath();
        setup.programDir = programDir;
        setup.archiveDir = archiveDir;
        // One attempt only, so a busy line ends the send instead of leading to a redial that the
        // modem script does not expect.
        setup.dialAttempts = 1;
        setup.dialWait = 45;
        setup.senderName = "Larkspur Office";
        setup.senderPhone = "555 1234";
        setup.useCoverPage = true;
        setup.faxClass = FaxClass::fcClass1;
        setup.documentText = [] { return std::string("Dear Ann,\r\nThe widgets are ready."); };
        setup.printLines = [this](const std::vector<std::string>& lines) { printed = lines; };
        setup.currentAddress = [] {
            return std::optional<FaxRecipient>({"Ann Lee", "Acme", "555-9876"});
        };
        return setup;
    }

    // Prints the result log when it opens, closes it and keeps its lines.
    void CloseLogWhenShown() {
        // The log is modal and holds up the code that opened it, so it has to be handled from a
        // timer, which still fires inside the dialog's own event loop. Call this before sending.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            auto* log = qobject_cast<TFaxLogVuForm*>(QApplication::activeModalWidget());
            // No log is open yet, or another dialog is on top; the next tick, 20 ms later, looks
            // again.
            if (log == nullptr) return;
            caption = log->windowTitle().toStdString();
            // The texts are copied while the log is still open, so the test can compare them after
            // it has closed.
            for (int i = 0; i < log->List().count(); ++i)
                logLines.push_back(log->List().item(i)->text().toStdString());
            if (auto* print = log->findChild<QPushButton*>("PrintCMD"); print->isVisible())
                print->click();
            log->accept();
            // Deleted later and not directly, because this code is running from the timer's own
            // signal.
            timer->deleteLater();
        });
        timer->start(20);
    }

    // Declared before the paths below, which are computed from it in declaration order.
    platform::PrivateFolder folder{"sendfax"};
    fs::path programDir = folder.File("program");
    fs::path archiveDir = folder.File("program") / "FaxArchive";
    fs::path userDir = folder.File("letters");
    fs::path attachment = userDir / "prices.txt";
    testing::ScriptedModem modem;
    platform::QtSerialPorts ports;
    platform::ScriptedDialogs dialogs;
    std::string caption;
    std::vector<std::string> logLines;
    std::vector<std::string> printed;
};

TEST_F(SendFaxFormTest, WhatToSendAndArchiveNames) {
    TSendFaxForm form(MakeSetup());
    auto* cover = form.findChild<QCheckBox*>("cbCoverPage");
    auto* doc = form.findChild<QCheckBox*>("cbUseDoc");
    doc->setChecked(false);
    EXPECT_EQ(form.WhatToSend(), std::vector{FaxPart::fpCoverOnly});
    cover->setChecked(false);
    EXPECT_EQ(form.WhatToSend(), std::vector{FaxPart::fpNothing});
    dialogs.Answer(platform::DialogResult::Ok);
    form.SendCMDClick();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Nothing has been selected to fax.\rSelect a document, attachment, or cover page "
              "to fax");

    // The name is xx when there is neither a recipient nor a number; with a number alone, the
    // digits are used, as in the test of the failing modem.
    EXPECT_EQ(form.MakeFaxArchiveName(), archiveDir / "xx.fxf");
    form.findChild<QLineEdit*>("edRecipient")->setText("A.B Smith");
    fs::create_directories(archiveDir);
    // Both the dot and the space become underscores.
    EXPECT_EQ(form.MakeFaxArchiveName(), archiveDir / "A_B_Smith.fxf");
    std::ofstream(archiveDir / "A_B_Smith.fxf") << "x";
    // A name already taken gets a number from 2 upwards, so an earlier archive is not overwritten.
    EXPECT_EQ(form.MakeFaxArchiveName(), archiveDir / "A_B_Smith2.fxf");

    // An attachment that cannot be printed is named once, in the sending pass, and the others
    // (rich text and plain text) go on; without a number nothing is dialled and the archive
    // stays.
    fs::create_directories(userDir / "folder.rtf");
    std::ofstream(userDir / "letter.rtf") << "{\\rtf1 Hello}";
    form.AddAttachment(QString::fromStdString((userDir / "folder.rtf").string()));
    form.AddAttachment(QString::fromStdString((userDir / "letter.rtf").string()));
    form.AddAttachment(QString::fromStdString(attachment.string()));
    // Two messages will appear during this send, one for the attachment and one for the phone
    // number, and each needs its answer queued beforehand.
    dialogs.Answer(platform::DialogResult::Ok);
    dialogs.Answer(platform::DialogResult::Ok);
    form.SendCMDClick();
    ASSERT_EQ(dialogs.Messages().size(), 3u);
    EXPECT_EQ(dialogs.Messages()[1].text, "Unable to attach: " + (userDir / "folder.rtf").string());
    EXPECT_EQ(dialogs.Messages()[2].text, " No phone number to dial");
    FxfReader reader;
    ASSERT_EQ(reader.Open((archiveDir / "A_B_Smith2.fxf").string()), 0);
    // One page each for the rich text and the plain text; cover and document are both switched
    // off, and the folder posing as a file adds nothing.
    EXPECT_EQ(reader.Header().pageCount, 2);
    EXPECT_FALSE(form.Sending());
}

TEST_F(SendFaxFormTest, SendsLetterCoverAndAttachmentAndLogsTheResult) {
    TSendFaxForm form(MakeSetup());
    EXPECT_EQ(form.Fax().DialWait(), 45);  // the user's setting, not a fixed minute
    form.UseCurrentAddress();
    form.AddAttachment(QString::fromStdString(attachment.string()));
    std::optional<int> finished;
    QObject::connect(&form, &TSendFaxForm::FaxFinished, [&](int code) { finished = code; });

    auto& m = modem;
    testing::Class1Start(m, "ATDT5559876");
    testing::Class1Answer(m, testing::FineDis());
    testing::Class1Train(m, "96", fcf::kCfr);
    // One round for each page: the letter, the cover and the attachment all fit on a single page.
    // The page count of the archive below rests on the same fact.
    for (int page = 0; page < 3; ++page) {
        testing::Class1Page(m, "96");
        testing::Class1PageEnd(m, fcf::kMcf);
    }
    testing::Class1End(m);
    m.Start();
    // Has to come before Send, since the modal log would otherwise wait for a user.
    CloseLogWhenShown();
    // The cover page offers a note once, in the sending pass.
    int notes = 0;
    // The page is returned unchanged; only the number of calls matters here.
    form.addCoverNote = [&](const std::string& page) {
        ++notes;
        return page;
    };
    dialogs.Answer(platform::DialogResult::Yes);
    form.SendCMDClick();
    // Can be checked straight after the click, because the pages are made during it while the call
    // is still going on.
    EXPECT_EQ(notes, 1);
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text, "Do you want to type a note for the cover page?");
    EXPECT_EQ(form.Status(), "Sending fax");
    ASSERT_TRUE(testing::RunEventsUntil([&] { return finished.has_value(); }, 60s))
        << ::testing::PrintToString(m.Errors());
    EXPECT_TRUE(m.Errors().empty()) << ::testing::PrintToString(m.Errors());
    EXPECT_EQ(*finished, 0);
    EXPECT_EQ(m.Captures().size() >= 3, true);

    // The archive holds the three parts; nothing was written beside the user's file.
    const fs::path archive = archiveDir / "Ann_Lee.fxf";
    FxfReader reader;
    ASSERT_EQ(reader.Open(archive.string()), 0);
    EXPECT_EQ(reader.Header().pageCount, 3);
    // Only the attachment itself may be in the user's folder, so any converted copy left there
    // would raise the count to 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(userDir), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(archiveDir), fs::directory_iterator()), 1);
    // The working files for the current fax and the cover must be gone once the send is over.
    EXPECT_FALSE(fs::exists(programDir / "Current.fxf"));
    EXPECT_FALSE(fs::exists(programDir / "FaxBooks" / "TempCvr.fxf"));

    // The result log was shown and written; the history has the entry on top.
    EXPECT_EQ(caption, " Fax Result Log");
    // An entry is an empty line, the archive path and the result; a failed call adds a fourth line
    // with the error.
    ASSERT_EQ(logLines.size(), 3u);
    EXPECT_EQ(logLines[1], archive.string());
    // Finding the text at position 0 tests for a prefix, as the rest of the line changes from run
    // to run.
    EXPECT_EQ(logLines[2].rfind("Transmission to: 5559876 <Ann Lee> successful on ", 0), 0u);
    EXPECT_EQ(ReadFaxLogLines(programDir / kFaxResultLogName), logLines);
    EXPECT_EQ(printed, logLines);  // "Print Log"
    EXPECT_EQ(form.History().Lines(), logLines);
    // A successful send also empties the list of attachments.
    EXPECT_TRUE(form.findChild<QListWidget*>("lbFiles")->count() == 0);
    form.reject();
    // After closing, the history on disk must equal what the form was showing.
    EXPECT_EQ(ReadFaxLogLines(programDir / kFaxHistoryLogName), logLines);
}

// Where a decoded page (every scan line shown twice) has ink.
struct InkBox {
    // The limits start inside out, so the first dot found sets all four: a single dot at (5, 7)
    // gives left = right = 5 and top = bottom = 7. The edges are inclusive, and right stays at -1
    // on a blank page.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};
InkBox FindInk(const FaxBitmap& page) {
    InkBox box;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.Pixel(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST_F(SendFaxFormTest, ARichTextLetterIsFaxedWithItsLayout) {
    // Letter paper with one-inch margins: a left-aligned greeting, five empty paragraphs of
    // 144 points that overflow the first page, and a right-aligned closing on the second.
    SendFaxSetup setup = MakeSetup();
    setup.useCoverPage = false;
    // With this value no log opens at the end, so the test does without CloseLogWhenShown.
    setup.whenShowFaxLog = 2;
    setup.documentText = [] {
        std::string rtf =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
            "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440"
            "\\pard\\f0\\fs48 Dear Ann,\\par";
        // RTF sizes are in half points: 288 is 144 points, or 2 inches. Five such lines need 10
        // inches, but the paper leaves only 11 - 2 = 9 between its margins.
        for (int i = 0; i < 5; ++i) rtf += "\\fs288\\par";
        return rtf + "\\pard\\qr\\fs48 Yours truly\\par}";
    };
    TSendFaxForm form(std::move(setup));
    form.findChild<QLineEdit*>("edRecipient")->setText("Ann Lee");
    form.findChild<QLineEdit*>("edPhoneNumber")->setText("555-9876");
    std::optional<int> finished;
    QObject::connect(&form, &TSendFaxForm::FaxFinished, [&](int code) { finished = code; });
    testing::Class1Start(modem, "ATDT5559876");
    testing::Class1Answer(modem, testing::FineDis());
    testing::Class1Train(modem, "96", fcf::kCfr);
    for (int page = 0; page < 2; ++page) {
        testing::Class1Page(modem, "96");
        testing::Class1PageEnd(modem, fcf::kMcf);
    }
    testing::Class1End(modem);
    modem.Start();
    form.SendCMDClick();
    ASSERT_TRUE(testing::RunEventsUntil([&] { return finished.has_value(); }, 60s))
        << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(*finished, 0);

    const std::string archive = (archiveDir / "Ann_Lee.fxf").string();
    FxfReader reader;
    ASSERT_EQ(reader.Open(archive), 0);
    // Must hold before going on, because the second page is decoded below.
    ASSERT_EQ(reader.Header().pageCount, 2);
    FxfPageDecoder decoder;
    FaxBitmap first, second;
    ASSERT_EQ(decoder.DecodeFxfPage(archive, 1, false, first), 0);
    ASSERT_EQ(decoder.DecodeFxfPage(archive, 2, false, second), 0);
    // 11 inches of 98 lines, each shown twice; an inch is 204 dots across, 196 rows down.
    EXPECT_EQ(first.height, 2 * 1078);
    const InkBox greeting = FindInk(first);
    ASSERT_FALSE(greeting.Empty());
    EXPECT_NEAR(greeting.left, 204, 12);        // at the left margin
    EXPECT_LT(greeting.right, 204 + 3 * 204);   // one short line
    EXPECT_GE(greeting.top, 196);               // below the top margin
    // The greeting is 24 points high, a third of an inch or about 65 rows, so half an inch (98
    // rows) is enough for one line and too little for two.
    EXPECT_LT(greeting.bottom, 196 + 196 / 2);  // within the first line
    const InkBox closing = FindInk(second);
    ASSERT_FALSE(closing.Empty());
    // The margin lies 7.5 inches from the left, 7.5 * 204 = 1530 dots. Counting back from the
    // 1728-dot line gives 1524, and the tolerance covers both that difference and the space beside
    // the last letter.
    EXPECT_NEAR(closing.right, 1728 - 204, 12);  // at the right margin
    EXPECT_GT(closing.left, 1728 / 2);
    EXPECT_GE(closing.top, 196);
    EXPECT_LT(closing.bottom, 2 * 1078 - 196);
}

TEST_F(SendFaxFormTest, AFailedCallWritesFourResultLinesAndTheHistoryIsTrimmedOnOpening) {
    // An old history of two entries, the older one beyond the limit.
    fs::create_directories(archiveDir);
    const fs::path old = archiveDir / "old.fxf";
    std::ofstream(old) << "x";
    // The newest entry comes first, and each takes three lines.
    WriteFaxLogLines(programDir / kFaxHistoryLogName,
                     {"", (archiveDir / "new.fxf").string(), "Transmission to: 1 <> failed on t",
                      "", old.string(), "Transmission to: 2 <> successful on t"});
    SendFaxSetup setup = MakeSetup();
    setup.maxFaxLogLines = 4;
    setup.whenShowFaxLog = 2;
    setup.useCoverPage = false;
    TSendFaxForm form(std::move(setup));
    // Six lines exceed the limit of 4, and entries are dropped whole, so 3 remain and not 4. The
    // archive of the dropped entry is deleted with it.
    EXPECT_EQ(form.History().Lines().size(), 3u);
    EXPECT_FALSE(fs::exists(old));

    // A faster rate asks first; Cancel keeps the rate and the setting.
    dialogs.Answer(platform::DialogResult::Cancel);
    form.SetDesiredBps(12000);
    EXPECT_EQ(form.Fax().DesiredBPS, 9600);
    form.SetDiagnosticLog(true);

    std::optional<int> finished;
    QObject::connect(&form, &TSendFaxForm::FaxFinished, [&](int code) { finished = code; });
    form.findChild<QLineEdit*>("edPhoneNumber")->setText("555-0000");
    testing::Class1Start(modem, "ATDT5550000");
    // The call ends here: with a single attempt allowed, the script needs nothing after the busy
    // answer.
    modem.Answer("BUSY");
    modem.Start();
    form.SendCMDClick();
    ASSERT_TRUE(testing::RunEventsUntil([&] { return finished.has_value(); }, 30s));
    EXPECT_NE(*finished, 0);
    const auto result = ReadFaxLogLines(programDir / kFaxResultLogName);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[2].rfind("Transmission to: 5550000 <> failed on ", 0), 0u);
    EXPECT_EQ(result[3], FaxErrorText(*finished));
    // The 3 old lines plus 4 new ones. The limit of 4 is not applied while the form is open, only
    // when it opens.
    EXPECT_EQ(form.History().Lines().size(), 7u);
    // The port's dispatch log of the transmission.
    EXPECT_GT(fs::file_size(programDir / "FAXLOG.LOG"), 0u);
}

TEST_F(SendFaxFormTest, AModemFailingBeforeTheCallStillLogsAWholeEntry) {
    SendFaxSetup setup = MakeSetup();
    setup.whenShowFaxLog = 2;
    setup.useCoverPage = false;
    TSendFaxForm form(std::move(setup));
    std::optional<int> finished;
    QObject::connect(&form, &TSendFaxForm::FaxFinished, [&](int code) { finished = code; });
    form.findChild<QLineEdit*>("edPhoneNumber")->setText("555-0000");
    modem.Expect(testing::kDefaultInit).Answer("ERROR");
    // Scripted twice, once for each pass of the loop below.
    modem.Expect(testing::kDefaultInit).Answer("ERROR");
    modem.Start();
    for (int send = 0; send < 2; ++send) {
        // Without this the second wait would end at once on the code left by the first send.
        finished.reset();
        form.SendCMDClick();
        ASSERT_TRUE(testing::RunEventsUntil([&] { return finished.has_value(); }, 30s));
        ASSERT_NE(*finished, 0);
        // Each failure is one entry of its own: the empty line, the archive, the message.
        const auto result = ReadFaxLogLines(programDir / kFaxResultLogName);
        // The modem fails before dialling, so there is no transmission line. The size is the same
        // after both sends because the result log keeps only the latest entry.
        ASSERT_EQ(result.size(), 3u);
        EXPECT_EQ(result[0], "");
        EXPECT_EQ(result[1],
                  (archiveDir / (send == 0 ? "555_0000.fxf" : "555_00002.fxf")).string());
        EXPECT_EQ(result[2], FaxErrorText(*finished));
    }
    // The history, unlike the result log, collects both entries of three lines.
    EXPECT_EQ(form.History().Lines().size(), 6u);
}

TEST_F(SendFaxFormTest, TheDiallingRuleCommandsAreSavedAtOnceAndUsedForTheNumber) {
    SendFaxSetup setup = MakeSetup();
    setup.senderPhone = "(415) 555-1234";
    // Declared before the form, whose callback writes to it by reference.
    std::vector<DialingRules> saved;
    setup.saveDialingRules = [&](const DialingRules& rules) { saved.push_back(rules); };
    TSendFaxForm form(std::move(setup));
    auto* dialOne = form.findChild<QAction*>("Dial1beforeTenDigitNumbers1");
    auto* strip = form.findChild<QAction*>("RemoveLocalAreaCode1");
    ASSERT_NE(dialOne, nullptr);
    ASSERT_NE(strip, nullptr);
    dialOne->trigger();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved.back().dialOne);
    // Switching stripping on asks for the code, offering the sender's.
    QString offered;
    // Set up before the trigger, because strip->trigger() does not return until the modal dialog
    // is closed; the timer fires inside that dialog's event loop.
    QTimer::singleShot(50, [&] {
        auto* dialog = qobject_cast<TStripAreaCodeForm*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        offered = dialog->findChild<QLineEdit*>("edAreaCode")->text();
        dialog->accept();
    });
    strip->trigger();
    EXPECT_EQ(offered, "415");
    // The rule and the area code are saved together, in one call.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_TRUE(saved.back().stripLocalAreaCode);
    EXPECT_EQ(saved.back().localAreaCode, "415");
    // The local code 415 is removed, and the seven digits left get no 1. The code 212 is not
    // local, so that number keeps its ten digits and has a 1 put in front.
    EXPECT_EQ(ApplyDialingRules("(415) 555-0100", form.Rules()), "5550100");
    EXPECT_EQ(ApplyDialingRules("(212) 555-0100", form.Rules()), "12125550100");
}

}  // namespace
}  // namespace lks::fax
