// The phone dialer in the program as shipped: dialling from the tabs opens the modem phone
// dialer window, which dials through the fax modem of the user's fax data (a scripted modem
// on a pseudo-terminal) with the pre-pend of the settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fax/qt/non_tapi_form.h"
#include "platform/scripted_dialogs.h"
#include "shell/dialer_commands.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/fax/modem_dialogue_support.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The modem's script is complete before it starts, and the dialer is opened directly through the
// main form's DialerCommands. The window does not block, so the test itself switches on tracing,
// clicks Dial and runs events until the status label shows the answer, then reads the files left
// in the data folder.
TEST(PhoneDialerProgramTest, DiallingOpensTheModemDialerWhichDialsTheContact) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path data = scratch.path() / "Larkspur";
    ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    lks::testing::ScriptedModem modem;
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the program starts.
    std::ofstream(data / "Larkspur.INI") << "[FAX DATA]\r\nFax Com Port=2\r\n"
                                         << "Fax Device=" << modem.DevicePath() << "\r\n"
                                         << "[OPTIONS]\r\nBuilt In Phone Dialer pre-pend=9,\r\n";
    platform::ScriptedDialogs dialogs;
    auto program = testing::StartProgram(places, dialogs);
    TMainForm& form = program->MainWindow();

    // The dial string joins the pre-pend "9," to the number without its hyphen: "555-1234" is
    // dialled as ATDT9,5551234.
    modem.Expect("ATZ")
        .Answer("OK")
        .Expect("ATE1Q0X1V1")
        .Answer("OK")
        .Expect("ATDT9,5551234")
        .Answer("VOICE", 200ms);
    modem.Start();
    form.findChild<DialerCommands*>("DialerCommands")->ShowDialer("Ann Smith", "", "555-1234");
    auto* dialer = form.findChild<fax::TNonTapiForm*>("NonTapiForm");
    ASSERT_NE(dialer, nullptr);
    EXPECT_TRUE(dialer->isVisible());
    EXPECT_EQ(dialer->windowTitle(), "Phone Dialer ");
    EXPECT_EQ(dialer->pos(), QPoint(100, 100));
    // The port's trace files are kept for this dial.
    auto* trace = dialer->findChild<QAction*>("TraceFiles1");
    ASSERT_NE(trace, nullptr);
    EXPECT_FALSE(trace->isChecked());
    // Tracing must be on before the click on Dial, or the port's trace could miss the dial command
    // checked below.
    trace->trigger();
    dialer->findChild<QPushButton*>("DialCMD")->click();
    auto* status = dialer->findChild<QLabel*>("pnlStatus");
    ASSERT_TRUE(lks::testing::RunEventsUntil(
        [&] { return status->text() == "Remote answered with voice"; }, 10s))
        << status->text().toStdString() << ::testing::PrintToString(modem.Errors());
    EXPECT_TRUE(modem.Errors().empty()) << ::testing::PrintToString(modem.Errors());
    // A file that cannot be opened reads as an empty string, so the searches below fail instead of
    // passing.
    const auto text = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string portTrace = text(data / "FAXPORT.TRC");
    // The carriage return that ends the command appears in the trace as its hex code, <0D>.
    EXPECT_NE(portTrace.find("> ATDT9,5551234<0D>\n"), std::string::npos) << portTrace;
    EXPECT_NE(portTrace.find("VOICE"), std::string::npos) << portTrace;
    EXPECT_NE(text(data / "FAXPORT.LOG").find(" Remote answered with voice\n"), std::string::npos);
    // The program is still running here, so the menu choice must already be saved, not left until
    // it closes.
    EXPECT_NE(text(data / "Larkspur.INI").find("Phone Dialer Trace Files=1"), std::string::npos);
    dialer->close();
    program.reset();
}

}  // namespace
}  // namespace lks::shell
