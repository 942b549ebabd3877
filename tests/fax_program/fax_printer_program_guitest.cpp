// The fax printer's link in the program as shipped: while the send-fax form is open, a print
// job from the fax printer's back end is handed a file in the spool folder of the user's
// run-time folder, and the form's status line shows the job's start and end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "fax/fax_driver_link.h"
#include "fax/qt/send_fax_form.h"
#include "platform/scripted_dialogs.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_modal_deadline.h"
#include "tests/qt_test_application.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

TEST(FaxPrinterProgramTest, TheSendFormServesTheFaxPrintersJobs) {
    lks::testing::TestApplication();
    lks::testing::ScratchFolder scratch;
    const fs::path data = scratch.path() / "Larkspur";
    const fs::path runtime = scratch.path() / "run";
    ProgramPlaces places = testing::ScratchProgramPlaces(scratch.path());
    fs::create_directories(runtime);
    std::ofstream(data / "Larkspur.INI") << "[FAX DATA]\r\nFax Com Port=1\r\n";
    platform::ScriptedDialogs dialogs;
    places.runtimeDir = runtime.string() + "/";
    auto program = testing::StartProgram(places, dialogs);
    TMainForm& form = program->MainWindow();

    std::optional<fs::path> handed;
    bool ended = false;
    std::atomic<int> step = 0;
    std::atomic<bool> release = false;
    std::thread client;
    QStringList statuses;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* sendFax = qobject_cast<fax::TSendFaxForm*>(QApplication::activeModalWidget());
        if (sendFax == nullptr) return;
        const QString status = sendFax->findChild<QLabel*>("lblStatus")->text();
        if (statuses.isEmpty() || statuses.back() != status) statuses << status;
        if (step == 0) {
            step = 1;
            client = std::thread([&] {
                fax::FaxLinkClient link(runtime);
                handed = link.JobStart("Spreadsheet");
                step = 2;
                // The job ends once the form has shown its start.
                while (!release) std::this_thread::yield();
                ended = link.JobEnd();
                step = 4;
            });
        } else if (step == 2 && status == "Print job started: Spreadsheet") {
            step = 3;
            release = true;
        } else if (step == 4 && status == "Print job complete") {
            timer->stop();
            sendFax->reject();
        }
    });
    timer->start(10);
    const lks::testing::ModalDeadline deadline(30000);
    form.RunCommand("PrinttoIntegralFaxDriver1Click");
    delete timer;
    release = true;
    if (client.joinable()) client.join();

    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(*handed, runtime / fax::kFaxSpoolFolderName / "Larkspur.fxf");
    EXPECT_TRUE(ended);
    EXPECT_TRUE(statuses.contains("Print job started: Spreadsheet"))
        << statuses.join("|").toStdString();
    EXPECT_EQ(statuses.back(), "Print job complete");
    program.reset();
}

}  // namespace
}  // namespace lks::shell
