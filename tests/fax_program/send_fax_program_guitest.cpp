// The integrated fax in the program as shipped: the Documents tab's fax command opens the
// send-fax form, which takes the user's fax data from the settings and faxes the document
// through a scripted modem on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>

#include "fax/fax_logs.h"
#include "fax/fxf_file.h"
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
using namespace std::chrono_literals;

// The fax command blocks while its modal form is open, so a timer started beforehand fills in the
// form and sends from inside that wait. The scripted busy line ends the send, the form closes, and
// the test then checks the archived fax and both logs.
TEST(SendFaxProgramTest, TheFaxCommandSendsTheDocumentWithTheUsersFaxData) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path data = scratch.path() / "Larkspur";
    ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    lks::testing::ScriptedModem modem;
    std::ofstream(data / "Larkspur.INI") << "[FAX DATA]\r\nFax Com Port=1\r\nDial Attempts=1\r\n"
                                         << "Dial Wait=33\r\nSender Phone=555 1234\r\n"
                                         << "Fax Device=" << modem.DevicePath() << "\r\n"
                                         << "[OPTIONS]\r\nFax Class=2\r\n"
                                         << "When to Show Fax Log=2\r\n";
    platform::ScriptedDialogs dialogs;
    auto program = testing::StartProgram(places, dialogs);
    TMainForm& form = program->MainWindow();
    // A letter of two pages in the document window: three paragraphs in the largest type
    // do not fit on the first page.
    const fs::path letter = scratch.path() / "letter.rtf";
    // RTF lengths are twips, 1440 to the inch: a height of 15840 is 11 inches, and the two margins
    // leave 9. Type sizes are half points, so fs48 is 24 points.
    std::ofstream(letter) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperh15840\\margt1440"
                          << "\\margb1440\\f0\\fs48 Dear Ann,\\par\\fs1000\\par\\fs1000 \\par"
                          << "\\fs1000 \\par\\fs48 Yours\\par}";
    ASSERT_NE(form.MemoForm(), nullptr);
    form.MemoForm()->OpenDocument(letter.string());

    // The number typed as 555-0000 is expected at the modem without its hyphen.
    lks::testing::Class1Start(modem, "ATDT5550000");
    modem.Answer("BUSY");
    modem.Start();
    std::optional<int> finished;
    int dialWait = 0;
    bool opened = false;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* sendFax = qobject_cast<fax::TSendFaxForm*>(QApplication::activeModalWidget());
        // No modal window, or one of another kind, casts to null, and the next tick tries again.
        if (sendFax == nullptr || opened) return;
        // Set before sending, so that a tick arriving while the send runs events cannot press Send
        // twice.
        opened = true;
        timer->stop();
        dialWait = sendFax->Fax().DialWait();
        // Connected before the send starts, so its end cannot be missed. Closing the form is what
        // lets RunCommand return.
        QObject::connect(sendFax, &fax::TSendFaxForm::FaxFinished, [&, sendFax](int code) {
            finished = code;
            sendFax->reject();
        });
        sendFax->findChild<QLineEdit*>("edPhoneNumber")->setText("555-0000");
        sendFax->SendCMDClick();
    });
    timer->start(20);
    const lks::testing::ModalDeadline deadline(30000);
    form.RunCommand("PrinttoIntegralFaxDriver1Click");
    // The timer belongs to the application and its handler refers to this test's locals, so it
    // must go before they do.
    delete timer;

    ASSERT_TRUE(opened);
    // An empty value means the end was never signalled, which differs from an end with code 0.
    ASSERT_TRUE(finished.has_value()) << ::testing::PrintToString(modem.Errors());
    EXPECT_EQ(dialWait, 33);
    EXPECT_NE(*finished, 0);
    const auto result = fax::ReadFaxLogLines(data / fax::kFaxResultLogName);
    ASSERT_EQ(result.size(), 4u);
    // No recipient was typed, so the archive takes its name from the phone number, with the hyphen
    // turned into an underscore.
    EXPECT_EQ(result[1], (data / "FaxArchive" / "555_0000.fxf").string());
    // Searching backwards from position 0 matches only at the start of the line, which leaves the
    // text after "on" unchecked.
    EXPECT_EQ(result[2].rfind("Transmission to: 5550000 <> failed on ", 0), 0u);
    fax::FxfReader reader;
    ASSERT_EQ(reader.Open(result[1]), 0);
    EXPECT_EQ(reader.Header().pageCount, 2);
    // The data folder is new, so after this first fax the history holds just the lines of the
    // result log.
    EXPECT_EQ(fax::ReadFaxLogLines(data / fax::kFaxHistoryLogName), result);
    program.reset();
}

}  // namespace
}  // namespace lks::shell
