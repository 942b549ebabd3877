// Printing on a system with no printer set up, through the program as shipped: every print
// command says so and how to add one, asks nothing about a printer without a name, sends no
// job and never offers the fault report; a printer that will not start says so by its name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/application_exception.h"
#include "platform/dialogs.h"
#include "platform/printer_device.h"
#include "richtext/editor/qt/print_dialog.h"
#include "shell/labels/label_sheet_form.h"
#include "shell/labels/label_tab_commands.h"
#include "shell/labels/office_label_commands.h"
#include "shell/labels/util_label_form.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/address_table_form_support.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// Answers every message box with the button that goes on (OK, Yes), except the fault report's
// question, which it declines; records every text.
class GoOnDialogs final : public platform::Dialogs {
  public:
    platform::DialogResult ShowMessage(const platform::MessageRequest& request) override {
        texts.push_back(request.text);
        // Tested before the buttons are looked at, because a yes-or-no question would otherwise be
        // answered Yes below.
        if (request.text.starts_with("An error has occured")) return platform::DialogResult::No;
        switch (request.buttons) {
            case platform::Buttons::Ok:
            case platform::Buttons::OkCancel:
                return platform::DialogResult::Ok;
            case platform::Buttons::YesNo:
            case platform::Buttons::YesNoCancel:
            case platform::Buttons::YesCancel:
                return platform::DialogResult::Yes;
        }
        // Reached when the value matches none of the cases above; the function needs a result on
        // that path too.
        return platform::DialogResult::Ok;
    }
    std::optional<std::string> ChooseFolder(const platform::FolderRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> ChooseFile(const platform::FileRequest&) override {
        return std::nullopt;
    }

    std::vector<std::string> texts;
};

// Holds one running program with its scratch folder, recorded dialogs and fake printer. The
// members are public because the command table below reaches them from lambdas outside the class.
class NoPrinterTest : public ::testing::Test {
  public:
    // Prepares the files and the printer factory, then starts the program on them. An empty name
    // stands for a system without a printer: the list of installed printers is then emptied as
    // well.
    void Start(const std::string& printerName) {
        testing::EnsureQtApp();
        places = testing::ScratchProgramPlaces(scratch.path());
        const fs::path table = scratch.path() / "Larkspur" / "Data" / "Clients.dat";
        // One record with its TAG field filled, so the list and the tag commands both have an
        // address to work on.
        testing::MakeAddressTableFile(table, {{{"LAST", "Smith"},
                                               {"FIRST", "Ann"},
                                               {"ADDRESS1", "10 Elm Street"},
                                               {"CITY", "Springfield"},
                                               {"STATE", "IL"},
                                               {"ZIP", "62701"},
                                               {"TAG", "T"}}});
        // Written before the program starts, and pointing at the table made above by its full
        // path.
        lks::testing::WriteText(scratch.path() / "Larkspur" / "Larkspur.INI",
                                "[ADDRESS FILE]\nAddress File Name=" + table.string() +
                                    "\n[PREFERENCES]\nConfirm Envelope Print=1\n"
                                    "Confirm Label Print=1\nUpdate Reference Date=2\n"
                                    "Warn for Text Overflow=0\n");
        // The name is captured by value because the factory stays in `places` after Start has
        // returned. The caller owns the device; `printer` only observes the latest one made and
        // must not be used once that device is gone.
        places.makePrinter = [this, printerName] {
            auto device = std::make_unique<platform::FakePrinterDevice>();
            device->name = printerName;
            if (printerName.empty()) device->installed.clear();
            printer = device.get();
            return device;
        };
        program = testing::StartProgram(places, dialogs);
        Form().SelectTab(MainTab::Database);
    }
    // Ends the program in the destructor's body, while all members still exist: its dialogs, its
    // places and the `printer` pointer that the factory writes to.
    ~NoPrinterTest() override { program.reset(); }

    TMainForm& Form() { return program->MainWindow(); }

    // Runs the command; a window that would wait for an answer is closed and named.
    std::vector<std::string> Run(const std::function<void(NoPrinterTest&)>& command) {
        // The timer ticks only while an event loop runs, so it acts when the command blocks in a
        // modal window. Without it such a window would hang the test. A command that returns at
        // once yields an empty list.
        std::vector<std::string> closed;
        QTimer closer;
        closer.setInterval(50);
        QObject::connect(&closer, &QTimer::timeout, [&closed] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                closed.push_back(modal->metaObject()->className());
                // A dialog is rejected, so its caller sees a cancelled answer; any other modal
                // window is simply closed.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        closer.start();
        command(*this);
        return closed;
    }

    LabelTabCommands& Labels() {
        Form().SelectTab(MainTab::Labels);
        auto* commands = Form().findChild<LabelTabCommands*>("LabelTabCommands");
        EXPECT_NE(commands, nullptr);
        return *commands;
    }
    TNewLabelForm& LabelSheet() {
        LabelTabCommands& commands = Labels();
        // The button on the tab opens the label window, so it must be clicked before Window() is
        // asked for.
        QTest::mouseClick(Form().findChild<QAbstractButton*>("Label5160CMD"), Qt::LeftButton);
        EXPECT_NE(commands.Window(), nullptr);
        return *commands.Window();
    }
    TUtilLabelForm& OfficeLabel() {
        Form().SelectTab(MainTab::Labels);
        auto* list = Form().findChild<QComboBox*>("cbMisc");
        auto* commands = Form().findChild<OfficeLabelCommands*>("OfficeLabelCommands");
        EXPECT_TRUE(list != nullptr && commands != nullptr);
        list->setCurrentIndex(11);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is raised by hand to make the command react.
        emit list->activated(11);
        EXPECT_NE(commands->Window(), nullptr);
        return *commands->Window();
    }

    lks::testing::ScratchFolder scratch;
    ProgramPlaces places;
    GoOnDialogs dialogs;
    // Declared after the places and dialogs it is started with, since members are destroyed in
    // reverse order.
    std::unique_ptr<ProgramWindow> program;
    platform::FakePrinterDevice* printer = nullptr;
};

// The command receives the fixture as an argument, so an entry holds no reference to a particular
// test's program.
struct PrintCommand {
    const char* name;
    std::function<void(NoPrinterTest&)> run;
};

// Built on first use and kept for the whole run; the lambdas capture nothing, so the shared table
// stays valid from one fixture to the next.
const std::vector<PrintCommand>& PrintCommands() {
    static const std::vector<PrintCommand> commands{
        {"Envelopes: Print Env",
         [](NoPrinterTest& t) {
             t.Form().SelectTab(MainTab::Envelopes);
             t.Form().RunCommand("PrintCMDClick");
         }},
        {"Envelopes: Print List",
         [](NoPrinterTest& t) {
             t.Form().SelectTab(MainTab::Envelopes);
             t.Form().RunCommand("PrintListCMDClick");
         }},
        {"Envelopes: Print Tags",
         [](NoPrinterTest& t) {
             t.Form().SelectTab(MainTab::Envelopes);
             t.Form().RunCommand("PrintTagsCMDClick");
         }},
        {"Letters: File > Print",
         [](NoPrinterTest& t) { t.Form().MenuAction("Print1")->trigger(); }},
        {"Letters: merge Print List",
         [](NoPrinterTest& t) { t.Form().MenuAction("PrintList2")->trigger(); }},
        {"Letters: merge Print Tags",
         [](NoPrinterTest& t) { t.Form().MenuAction("PrintTags2")->trigger(); }},
        {"Labels: Print", [](NoPrinterTest& t) { t.LabelSheet().PrintCMDClick(); }},
        {"Labels: Print List", [](NoPrinterTest& t) { t.LabelSheet().PrintListCMDClick(); }},
        {"Labels: Print Tags", [](NoPrinterTest& t) { t.LabelSheet().PrintTagsCMDClick(); }},
        {"Labels: test sheet", [](NoPrinterTest& t) { t.Labels().PrintLabelOutlines(0); }},
        {"Office labels: Print", [](NoPrinterTest& t) { t.OfficeLabel().PrintCMDClick(); }},
        {"Office labels: Print Test Sheet",
         [](NoPrinterTest& t) { t.OfficeLabel().PrintTestSheet1Click(); }},
    };
    return commands;
}

TEST_F(NoPrinterTest, EveryPrintCommandSaysNoPrinterIsSetUpAndHowToAddOne) {
    Start("");
    // The commands run one after another in the same program, so a job left behind by one would
    // still show in the printer checks of those after it.
    for (const PrintCommand& command : PrintCommands()) {
        SCOPED_TRACE(command.name);
        // Cleared for each command, so the count and the first text below belong to this command
        // alone.
        dialogs.texts.clear();
        const std::vector<std::string> closed = Run(command.run);
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(closed.empty()) << closed.front();
        int said = 0;
        for (const std::string& text : dialogs.texts) {
            EXPECT_FALSE(text.starts_with("Use ")) << text;
            EXPECT_EQ(text.find("An error has occured"), std::string::npos) << text;
            if (text == platform::kNoPrinterText) ++said;
        }
        // Exactly one notice: 0 means the command kept silent, 2 that it went on and met the
        // missing printer again. The text shown on failure allows for an empty list.
        EXPECT_EQ(said, 1) << (dialogs.texts.empty() ? "nothing said" : dialogs.texts.front());
        // Said before any question about the job.
        if (!dialogs.texts.empty()) {
            EXPECT_EQ(dialogs.texts.front(), platform::kNoPrinterText);
        }
        ASSERT_NE(printer, nullptr);
        EXPECT_TRUE(printer->pageJobs.empty());
        EXPECT_FALSE(printer->printing);
    }
}

TEST_F(NoPrinterTest, APrinterThatWillNotStartIsNamedAndNoFaultIsReported) {
    Start("Office Laser");
    // Set after Start, which must already have led to a device being made, because `printer` is
    // null until then.
    printer->failWith = platform::PrinterStartFailedText("Office Laser");
    dialogs.texts.clear();
    Form().SelectTab(MainTab::Envelopes);
    bool confirmed = false;
    // Arranged before the command runs, because the command blocks while its print dialog is open.
    // The lambda writes to `confirmed`, which therefore has to outlive the Run call below.
    testing::OnModal<richtext::TRtPrintDialog>([&confirmed](richtext::TRtPrintDialog& dialog) {
        confirmed = dialog.Printers().currentText() == "Office Laser";
        dialog.accept();
    });
    Run([](NoPrinterTest& t) { t.Form().RunCommand("PrintCMDClick"); });
    EXPECT_TRUE(confirmed);
    ASSERT_FALSE(dialogs.texts.empty());
    // The failure has to be the last thing said; earlier texts are allowed as long as none is the
    // fault report.
    EXPECT_EQ(dialogs.texts.back(), platform::PrinterStartFailedText("Office Laser"));
    for (const std::string& text : dialogs.texts)
        EXPECT_EQ(text.find("An error has occured"), std::string::npos) << text;
    EXPECT_FALSE(printer->printing);
}

// Tests and a second copy's window may end in the order they began: the handler that was there
// before them must then still get what reaches the application, and nothing of an ended
// window may be touched.
TEST(ProgramWindowsEndingInTheOrderTheyBegan, LeaveTheHandlerBeforeThemWorking) {
    testing::EnsureQtApp();
    std::vector<std::string> passedOn;
    // The call returns the handler that was in place, kept here to be put back at the end. The new
    // one refers to `passedOn`, so it must not stay installed after this test.
    const platform::ApplicationExceptionHandler before =
        platform::SetApplicationExceptionHandler([&passedOn](const std::exception_ptr& error) {
            try {
                // An exception_ptr gives no access to its content, so it is thrown again to read
                // the message.
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                passedOn.push_back(e.what());
            }
        });
    {
        lks::testing::ScratchFolder firstFolder, secondFolder;
        GoOnDialogs firstDialogs, secondDialogs;
        const ProgramPlaces firstPlaces = testing::ScratchProgramPlaces(firstFolder.path());
        const ProgramPlaces secondPlaces = testing::ScratchProgramPlaces(secondFolder.path());
        auto first = testing::StartProgram(firstPlaces, firstDialogs);
        auto second = testing::StartProgram(secondPlaces, secondDialogs);
        // The first ends while the second still runs. If each merely put back the handler it had
        // found, the second would now reinstate that of the first, which is gone.
        first.reset();
        second.reset();
    }
    // A printer error and an ordinary one are both sent, and both must arrive at the outer
    // handler, in this order.
    platform::HandleApplicationException(
        std::make_exception_ptr(platform::PrinterIoError("paper jam")));
    platform::HandleApplicationException(std::make_exception_ptr(std::runtime_error("other")));
    EXPECT_EQ(passedOn, (std::vector<std::string>{"paper jam", "other"}));
    platform::SetApplicationExceptionHandler(before);
}

}  // namespace
}  // namespace lks::shell
