// The print commands of the Envelopes tab in the program as it ships, over a real address
// table: the questions, the envelopes printed, the reference dates, the print log kept in every
// case, and Cancel. Only the printer is a stand-in.
// The address data's and the engine's headers come before Qt's.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/table_walk.h"
#include "tabledb/session.h"
#include "tabledb/table.h"

#include "shell/envelopes/envelope_print_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "labels/envelope_printer_settings.h"
#include "platform/scripted_dialogs.h"
#include "richtext/editor/qt/print_dialog.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/doubles/platform/fake_printer_device.h"
#include "tests/platform/scratch_folder.h"
#include "tests/qt_test_application.h"
#include "tests/shell/address_table_form_support.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::AddressRow;

// Builds rows Last000, Last001 and so on, with house numbers from 10 up, and marks those whose
// index is listed: People(6, {1, 4}) tags Last001 and Last004. The other rows get no TAG or
// LASTUSED value, so a reference date found later came from the run.
std::vector<AddressRow> People(int count, std::initializer_list<int> tagged) {
    std::vector<AddressRow> rows;
    for (int i = 0; i < count; ++i) {
        // "Last", at most ten digits and the terminator make 15 bytes, so any non-negative int
        // fits.
        char last[16];
        std::snprintf(last, sizeof last, "Last%03d", i);
        rows.push_back({{"LAST", last},
                        {"FIRST", "Ann"},
                        {"ADDRESS1", std::to_string(10 + i) + " Elm Street"},
                        {"CITY", "Springfield"},
                        {"STATE", "IL"},
                        {"ZIP", "62701-1234"}});
    }
    // The index is not checked, so each tagged number must be below count.
    for (int i : tagged) rows[static_cast<std::size_t>(i)]["TAG"] = "T";
    return rows;
}

// The program as it ships over a scratch folder whose address table holds the rows; only the
// printer is a stand-in.
class ProgramOverTable {
  public:
    // What a test reaches of the running program.
    struct Parts {
        // References into the running program; they are valid only until program_ is reset.
        Globals& globals;
        platform::ScriptedDialogs& dialogs;
        platform::FakePrinterDevice& printer;
        ApplicationModules& modules;
    };

    // The order matters: the application object precedes any widget, the table and the INI that
    // names it are on disk before the program starts, and the printer hook is set before
    // StartProgram can call it.
    explicit ProgramOverTable(const std::vector<AddressRow>& rows)
        : places_(testing::ScratchProgramPlaces(scratch_.path())) {
        lks::testing::TestApplication();
        const fs::path table = scratch_.path() / "Larkspur" / "Data" / "Clients.dat";
        testing::MakeAddressTableFile(table, rows);
        lks::testing::WriteText(scratch_.path() / "Larkspur" / "Larkspur.INI",
                                "[ADDRESS FILE]\nAddress File Name=" + table.string() + "\n");
        // Ownership of the device goes to the caller; printer_ only keeps its address for the
        // tests. The hook has to have run by the time *printer_ is read below. It captures this,
        // so the object must stay where it was built.
        places_.makePrinter = [this] {
            auto device = std::make_unique<platform::FakePrinterDevice>();
            printer_ = device.get();
            return device;
        };
        program_ = testing::StartProgram(places_, dialogs_);
        form = &program_->MainWindow();
        MainFormEnvironment& env = form->Environment();
        // Parts consists of references and can be neither default-constructed nor reassigned,
        // hence the optional, filled once there is a program to refer to.
        h.emplace(Parts{env.globals, dialogs_, *printer_, env.modules});
        form->SelectTab(MainTab::Database);
    }
    // The program is closed before the session's passwords are removed, so the table is no longer
    // in its use by then. Waiting for the members' own destruction would reverse that order.
    ~ProgramOverTable() {
        program_.reset();
        tabledb::Session().RemoveAllPasswords();
    }

    tabledb::TLksTable& Table() { return program_->AddressTable().Module().tblAddress(); }
    // Reads one field of the records in storage order. Two calls with no change to the table
    // between them give vectors that match index by index, which Stamped() relies on.
    std::vector<std::string> Column(const std::string& field) {
        std::vector<std::string> values;
        addresses::WalkInStorageOrder(Table(), nullptr, [&](tabledb::TLksTable& table) {
            values.push_back(table.FieldByName(field).AsString());
        });
        return values;
    }
    // Reads the record the table stands on, so the result shows whether a command moved it.
    std::string Current(const std::string& field) { return Table().FieldByName(field).AsString(); }
    // Throws when the name is missing, so that a test cannot go on from the wrong record
    // unnoticed.
    void GoTo(const std::string& last) {
        if (!program_->AddressTable().Module().AddDbi().LocateByField("LAST", last, true, true))
            throw std::logic_error("no record " + last);
    }
    // Copies the texts in the order the dialogs recorded them; tests index into the result, so
    // they check its size first.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& message : dialogs_.Messages()) texts.push_back(message.text);
        return texts;
    }

  private:
    // Declared first because places_ is built from its path, and so destroyed last, after the
    // program that has files open in it. dialogs_ likewise precedes program_, which is started
    // with it.
    lks::testing::ScratchFolder scratch_;
    platform::ScriptedDialogs dialogs_;
    ProgramPlaces places_;
    // Not owned; set by the makePrinter hook.
    platform::FakePrinterDevice* printer_ = nullptr;
    std::unique_ptr<ProgramWindow> program_;

  public:
    // Points into program_, which owns the window.
    TMainForm* form = nullptr;
    std::optional<Parts> h;
};

// The program is started by Open rather than in SetUp, because each test picks its own rows and
// some open several programs in turn.
class EnvelopeCommandsTest : public ::testing::Test {
  protected:
    void Open(const std::vector<AddressRow>& rows) {
        // One program at a time: the one before is closed first, so that each puts back the
        // program-wide handlers it found.
        t.reset();
        t = std::make_unique<ProgramOverTable>(rows);
        Globals& g = t->h->globals;
        // A quiet starting point, set after the start so that it replaces whatever the program
        // loaded: no question about the printer, and no reference dates or question about them.
        // Tests change single values after Open.
        g.EnvelopeFeedMethod = 6;
        g.ConfirmEnvelopePrint = false;
        g.UpdateReferenceDate = 2;
        t->form->SelectTab(MainTab::Envelopes);
    }
    // The cast to a reference throws std::bad_cast if the module holds another kind of log, so no
    // null check is needed.
    EnvelopeLogObject& Log() {
        return dynamic_cast<EnvelopeLogObject&>(*t->h->modules.envelopePrintLog);
    }
    fs::path LogFile() const { return fs::path(t->h->globals.ProgramDir) / "EnvPrt.Log"; }
    // The first text line of every envelope printed.
    std::vector<std::string> Printed() const {
        // rfind with position 0 accepts only texts that begin with "Ann Last", the names People
        // makes, and so leaves out the address lines below. The trim drops the blank that follows
        // the last name. Envelopes to anyone else, such as Jane Doe, do not appear here and are
        // counted through pageJobs.
        std::vector<std::string> found;
        for (const auto& job : t->h->printer.pageJobs)
            for (const auto& text : job.canvas->texts)
                if (text.text.rfind("Ann Last", 0) == 0)
                    found.push_back(QString::fromStdString(text.text).trimmed().toStdString());
        return found;
    }
    // Last names of the records whose LASTUSED is filled, in storage order. Both columns come from
    // separate walks over an unchanged table, so index i is the same record in each.
    std::vector<std::string> Stamped() {
        std::vector<std::string> lasts;
        const auto used = t->Column("LASTUSED");
        const auto names = t->Column("LAST");
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!used[i].empty()) lasts.push_back(names[i]);
        return lasts;
    }
    // Compares whole texts, so the mixed \r and \n sequences in the expected messages have to
    // match exactly.
    bool Said(const std::string& text) const {
        const auto all = t->Messages();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // Null until Open is called, which each test does first.
    std::unique_ptr<ProgramOverTable> t;
};

TEST_F(EnvelopeCommandsTest, TaggedAddressesPrintWithTheirDatesStampedAndLogged) {
    Open(People(6, {1, 4}));
    // This and the next line turn on both questions that Open had turned off; setting 0 is the one
    // that asks about the dates.
    t->h->globals.ConfirmEnvelopePrint = true;
    t->h->globals.UpdateReferenceDate = 0;
    // Stands on an untagged record, so that the later check of the current record shows that the
    // run came back to it.
    t->GoTo("Last003");
    // Answers are queued ahead because RunCommand does not return until the questions are dealt
    // with. Their order is the order of the questions: messages[0], [1] and [2].
    t->h->dialogs.Answer("Yes");  // print all
    t->h->dialogs.Answer("Ok");   // use the printer
    t->h->dialogs.Answer("Yes");  // update the reference dates
    t->form->RunCommand("PrintTagsCMDClick");
    const auto messages = t->Messages();
    // An assertion that stops the test, since the lines below index up to messages[2].
    ASSERT_GE(messages.size(), 3U);
    EXPECT_EQ(messages[0],
              "Print all 2 tagged addresses from Clients.dat?\n\r\n\rLoad 2 Envelopes.");
    EXPECT_EQ(messages[2], "Do you want to update the reference dates for these addresses?\r");
    EXPECT_EQ(Printed(), (std::vector<std::string>{"Ann Last001", "Ann Last004"}));
    EXPECT_EQ(Stamped(), (std::vector<std::string>{"Last001", "Last004"}));
    EXPECT_EQ(t->Current("LAST"), "Last003");
    ASSERT_EQ(Log().Book().Entries().size(), 2U);
    // The log keeps the trailing blank that Printed() trims away.
    EXPECT_EQ(Log().Book().Entries()[1].lines.at(0), "Ann Last004 ");
    EXPECT_TRUE(fs::exists(LogFile()));
}

TEST_F(EnvelopeCommandsTest, ReferenceDatesFollowTheSetting) {
    for (int setting : {1, 2}) {
        // A new program and table for each setting; otherwise the dates stamped under 1 would
        // still be there when 2 is checked.
        Open(People(3, {}));
        t->h->globals.UpdateReferenceDate = static_cast<std::uint8_t>(setting);
        t->h->dialogs.Answer("Yes");
        t->form->RunCommand("PrintListCMDClick");
        EXPECT_EQ(Printed().size(), 3U) << setting;
        EXPECT_EQ(Stamped().size(), setting == 1 ? 3U : 0U) << setting;
        // The single message is the question whether to print the list. Setting 1 stamps without
        // asking, and 2 neither asks nor stamps.
        EXPECT_EQ(t->Messages().size(), 1U) << "no reference-date question with " << setting;
    }
}

// Another copy of the program sharing the data folder leaves the table's configuration record
// in the table when it closes it: it gets no envelope, no log entry and no reference date.
TEST_F(EnvelopeCommandsTest, TheConfigurationRecordAnotherCopyLeftGetsNoEnvelope) {
    for (const char* command : {"PrintListCMDClick", "PrintTagsCMDClick"}) {
        SCOPED_TRACE(command);
        // Both people are tagged, so the list command and the tag command should print the same
        // two envelopes and share the checks below.
        Open(People(2, {0, 1}));
        // "T" is the same mark that People writes into TAG, so the tag command is put to the test
        // as well as the list command.
        testing::AddConfigRecordAsAnotherCopy(t->h->globals.AddressFileName, "T");
        t->h->globals.UpdateReferenceDate = 1;
        t->h->dialogs.Answer("Yes");
        t->form->RunCommand(command);
        // Searches all the texts of all the jobs, because Printed() would silently skip an
        // envelope that does not begin with "Ann Last".
        for (const auto& job : t->h->printer.pageJobs)
            for (const auto& text : job.canvas->texts)
                EXPECT_EQ(text.text.find("Configuration"), std::string::npos) << text.text;
        EXPECT_EQ(Printed(), (std::vector<std::string>{"Ann Last000", "Ann Last001"}));
        EXPECT_EQ(Log().Book().Entries().size(), 2U);
        EXPECT_EQ(Stamped(), (std::vector<std::string>{"Last000", "Last001"}));
        ASSERT_FALSE(t->Messages().empty());
        // find gives 0 when the message starts with the text, as the tag command's must, and npos
        // for the list command, which words its question differently. The 2 in it also shows that
        // the configuration record is not counted.
        EXPECT_EQ(t->Messages()[0].find("Print all 2 tagged"),
                  std::string(command) == "PrintTagsCMDClick" ? 0U : std::string::npos);
    }
}

TEST_F(EnvelopeCommandsTest, NothingTaggedOrAListDeclinedPrintsNothing) {
    Open(People(1, {}));
    t->h->dialogs.Answer("Ok");
    t->form->RunCommand("PrintTagsCMDClick");
    EXPECT_TRUE(Said("No tagged addresses to print"));
    t->h->dialogs.Answer("No");
    t->form->RunCommand("PrintListCMDClick");
    // The plural begins at 2: one envelope, and also zero in the check below, takes the singular.
    EXPECT_TRUE(Said("Print all 1 addresses from Clients.dat?\n\r\n\rLoad 1 Envelope."));
    // Covers both commands, since the jobs of the whole test are collected in one list.
    EXPECT_TRUE(t->h->printer.pageJobs.empty());
    EXPECT_EQ(LoadEnvelopesText(0), "Load 0 Envelope.");
    EXPECT_EQ(LoadEnvelopesText(2), "Load 2 Envelopes.");
}

TEST_F(EnvelopeCommandsTest, AFailingEnvelopeAsksToGoOnAndIsNeitherLoggedNorStamped) {
    Open(People(5, {0, 2, 3}));
    // With 1 a printed address would be stamped without a question, so the empty Stamped() below
    // is due to the failure and not to the setting.
    t->h->globals.UpdateReferenceDate = 1;
    // Stays set, so the second envelope fails too. The numbers in the messages count envelopes
    // within the run, not rows: # 2 is Last002, the second tagged row. After the "No" the third
    // tagged row is never tried.
    t->h->printer.failWith = "paper jam";
    t->h->dialogs.Answer("Yes");  // print all
    t->h->dialogs.Answer("Yes");  // go on after envelope 1
    t->h->dialogs.Answer("No");   // stop at envelope 2
    t->form->RunCommand("PrintTagsCMDClick");
    EXPECT_TRUE(Said("Error printing envelope # 1.\r\nContinue?"));
    EXPECT_TRUE(Said("Error printing envelope # 2.\r\nContinue?"));
    EXPECT_FALSE(Said("Error printing envelope # 3.\r\nContinue?"));
    EXPECT_TRUE(Stamped().empty());
    EXPECT_TRUE(Log().Book().Entries().empty());
    EXPECT_TRUE(fs::exists(LogFile())) << "the log is saved when a run fails";
}

TEST_F(EnvelopeCommandsTest, CancelEndsTheRunAndKeepsWhatPrintedInTheLog) {
    Open(People(40, {}));
    // The progress dialog exists only while RunCommand is running, so the test cannot reach it
    // beforehand. A timer with interval 0 fires whenever the run lets Qt process events, and looks
    // for the dialog then. The form owns the timer.
    auto* timer = new QTimer(t->form);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        // A dialog not yet visible is passed over, and the next timeout looks again.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(top);
                progress != nullptr && progress->objectName() == "EnvelopePrintProgress" &&
                progress->isVisible()) {
                progress->cancel();
                // Stopped once it has cancelled, so that it does not keep firing during the rest
                // of the test.
                timer->stop();
            }
    });
    timer->start(0);
    t->h->dialogs.Answer("Yes");
    t->form->RunCommand("PrintListCMDClick");
    // How many envelopes get out before the cancel depends on event timing, so the test accepts 1
    // to 39 and then holds the log to that same number.
    const std::size_t printed = Printed().size();
    EXPECT_GE(printed, 1U);
    EXPECT_LT(printed, 40U);
    EXPECT_EQ(Log().Book().Entries().size(), printed);
    // A second log object reads the folder afresh, which shows that the entries reached the disk
    // and not only the program's memory.
    EnvelopeLogObject reread(t->h->globals);
    reread.LoadLog(t->h->globals.ProgramDir);
    EXPECT_EQ(reread.Book().Entries().size(), printed);
}

TEST_F(EnvelopeCommandsTest, TheCurrentEnvelopePrintsItsCopiesAndLogsOnce) {
    Open(People(1, {}));
    auto* memo = t->form->findChild<QTextEdit*>("AddressMemo");
    auto* copies = t->form->findChild<QSpinBox*>("SpinCopies");
    memo->setPlainText("Jane Doe\n12 Elm Street\nSpringfield IL 62701");
    // Three copies give three page jobs but one log entry, and the box goes back to 1 afterwards.
    copies->setValue(3);
    t->form->RunCommand("PrintCMDClick");
    EXPECT_EQ(t->h->printer.pageJobs.size(), 3U);
    EXPECT_EQ(copies->value(), 1);
    ASSERT_EQ(Log().Book().Entries().size(), 1U);
    EXPECT_EQ(Log().Book().Entries()[0].lines.at(0), "Jane Doe");

    memo->clear();
    t->h->dialogs.Answer("No");
    t->form->RunCommand("PrintCMDClick");
    EXPECT_TRUE(Said(" No Address to print.\n\rPrint envelope anyway?"));
    // Still the three jobs from before: the declined question added none.
    EXPECT_EQ(t->h->printer.pageJobs.size(), 3U);
}

// With "Confirm Envelope Print" on, the letter window's print dialog asks for the printer
// (nothing else it offers applies): Cancel prints nothing, OK prints on the printer chosen.
TEST_F(EnvelopeCommandsTest, ConfirmingTheCurrentEnvelopeChoosesItsPrinterInThePrintDialog) {
    Open(People(1, {}));
    auto& printer = t->h->printer;
    printer.installed = {"Fake Printer", "Office Laser"};
    t->h->globals.ConfirmEnvelopePrint = true;
    t->form->findChild<QTextEdit*>("AddressMemo")->setPlainText("Jane Doe\n12 Elm Street");

    bool asked = false;
    // Registered before the command because RunCommand blocks until the dialog is closed.
    testing::OnModal<richtext::TRtPrintDialog>([&](richtext::TRtPrintDialog& dialog) {
        asked = true;
        // Another printer is chosen before the dialog is rejected, so the check on printer.name
        // shows that Cancel discards a choice actually made.
        dialog.Printers().setCurrentText("Office Laser");
        dialog.reject();
    });
    t->form->RunCommand("PrintCMDClick");
    EXPECT_TRUE(asked);
    EXPECT_TRUE(printer.pageJobs.empty());
    EXPECT_EQ(printer.name, "Fake Printer") << "Cancel leaves the printer as it was";
    EXPECT_TRUE(Log().Book().Entries().empty());

    QStringList offered;
    // Starts as true so that the check below fails if the dialog never opens.
    bool pagesOffered = true;
    testing::OnModal<richtext::TRtPrintDialog>([&](richtext::TRtPrintDialog& dialog) {
        for (int i = 0; i < dialog.Printers().count(); ++i)
            offered << dialog.Printers().itemText(i);
        // Has to be read while the dialog is open, since the children of a closed dialog count as
        // invisible and the check would pass for no reason.
        pagesOffered = dialog.AllPages().isVisible() || dialog.Copies().isVisible();
        dialog.Printers().setCurrentText("Office Laser");
        dialog.accept();
    });
    t->form->RunCommand("PrintCMDClick");
    EXPECT_EQ(offered, (QStringList{"Fake Printer", "Office Laser"}));
    EXPECT_FALSE(pagesOffered) << "only the printer choice applies to an envelope";
    ASSERT_EQ(printer.pageJobs.size(), 1U);
    EXPECT_EQ(printer.pageJobs[0].printer, "Office Laser");
    EXPECT_EQ(Log().Book().Entries().size(), 1U);
    // No message box asks about the printer.
    EXPECT_TRUE(t->Messages().empty());
}

TEST_F(EnvelopeCommandsTest, ThePrintersOwnSettingsWithoutTheirFilePrintNothing) {
    Open(People(1, {}));
    // Method 11 takes the printer's own envelope settings, which need a saved file; this scratch
    // folder has none.
    t->h->globals.EnvelopeFeedMethod = 11;
    t->form->findChild<QTextEdit*>("AddressMemo")->setPlainText("Jane Doe");
    t->h->dialogs.Answer("Ok");
    t->form->RunCommand("PrintCMDClick");
    const auto messages = t->Messages();
    // The message goes on after the quoted part, so only its beginning is compared.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("Larkspur is configured to use the printer's envelope "
                                    "settings.\rNo configuration file exists for this envelope.",
                                    0),
              0U);
    // Its Help opens the page of the printer's envelope settings.
    EXPECT_EQ(t->h->dialogs.Messages().back().help_context, 247);
    EXPECT_TRUE(t->h->printer.pageJobs.empty());
    // The direct call below shows its message again and needs an answer of its own.
    t->h->dialogs.Answer("Ok");
    EXPECT_FALSE(CheckEnvelopePrinterSettings(*t->form, false));
    // With another feed method the missing file does not matter and the check passes.
    t->h->globals.EnvelopeFeedMethod = 3;
    EXPECT_TRUE(CheckEnvelopePrinterSettings(*t->form, false));
}

TEST_F(EnvelopeCommandsTest, TheEnvelopesPrinterSettingsGoWithItsJobAndTheStartPrinterComesBack) {
    Open(People(1, {}));
    auto& printer = t->h->printer;
    printer.installed = {"Fake Printer", "Envelopes"};
    printer.papers = {{platform::paper::kEnvelope10, "Env10", 1048, 2413}};
    Globals& g = t->h->globals;
    g.EnvelopeFeedMethod = 11;
    // The number is part of the settings file's name: envelope 2 uses PrnDrv2.cfg.
    g.CurrentEnvelopeNumber = 2;
    // Joined as plain strings, which adds no separator, so ProgramDir has to end in one for the
    // file to lie inside the folder.
    const std::string file = g.ProgramDir + "PrnDrv2.cfg";
    labels::SavePrinterSettings(file, {"Envelopes", "Env10", "", 4});
    t->form->findChild<QTextEdit*>("AddressMemo")->setPlainText("Ann Last000\n1 Elm Street");
    t->form->RunCommand("PrintCMDClick");
    ASSERT_EQ(printer.pageJobs.size(), 1U);
    EXPECT_EQ(printer.pageJobs[0].printer, "Envelopes");
    EXPECT_EQ(printer.pageJobs[0].paperSize, platform::paper::kEnvelope10);
    EXPECT_EQ(printer.pageJobs[0].orientation, platform::PageOrientation::Landscape);
    // "PrnInit.cfg" puts the printer of the start back after the run.
    EXPECT_EQ(printer.name, "Fake Printer");
    EXPECT_EQ(printer.orientation, platform::PageOrientation::Portrait);

    // A file that does not hold what the format allows prints nothing and says why.
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the command reads it. trunc replaces the valid settings saved above.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "Larkspur printer settings 1\nmedia=Custom.1x99999mm\n";
    }
    t->h->dialogs.Answer("Ok");
    t->form->RunCommand("PrintCMDClick");
    // The count stays at 1 from the first run; the same holds after the next attempt.
    EXPECT_EQ(printer.pageJobs.size(), 1U);
    EXPECT_TRUE(Said("Invalid printer settings: the media \"Custom.1x99999mm\" is not allowed"));

    // A printer no longer installed, likewise.
    labels::SavePrinterSettings(file, {"Gone", "Env10", "", 4});
    // The file is valid again at this point, so what is refused now is the printer's name and not
    // the format.
    t->h->dialogs.Answer("Ok");
    t->form->RunCommand("PrintCMDClick");
    EXPECT_EQ(printer.pageJobs.size(), 1U);
    EXPECT_TRUE(Said("The printer \"Gone\" of " + file + " is not installed"));
}

TEST_F(EnvelopeCommandsTest, TheFileMenuSetsThePrinterAndReportsItsMargins) {
    Open(People(1, {}));
    auto& printer = t->h->printer;
    printer.installed = {"Fake Printer", "Envelopes"};
    printer.papers = {{platform::paper::kEnvelope10, "Env10", 1048, 2413}};
    // The report below turns this 150 into 0.25 inches, which is 600 units to the inch.
    printer.marginX = 150;
    testing::OnNextModal([](QWidget& dialog) {
        dialog.findChild<QComboBox*>("cbPrinter")->setCurrentText("Envelopes");
        dialog.findChild<QComboBox*>("cbPaper")->setCurrentText("Env10");
        // The handler receives a plain QWidget, and accept() belongs to QDialog; the cast is
        // unchecked and holds only because the print setup window is a dialog.
        static_cast<QDialog&>(dialog).accept();
    });
    t->form->RunCommand("PrintSetup1Click");
    EXPECT_EQ(printer.name, "Envelopes");
    EXPECT_EQ(printer.paperSize, platform::paper::kEnvelope10);

    QString side;
    testing::OnNextModal([&side](QWidget& dialog) {
        // The label is read between Calculate, which fills it, and Close, after which the dialog
        // may be gone. side is captured by reference and outlives the handler, because RunCommand
        // returns only after the dialog has closed.
        dialog.findChild<QPushButton*>("CalculateCMD")->click();
        side = dialog.findChild<QLabel*>("lblSide")->text();
        dialog.findChild<QPushButton*>("CloseCMD")->click();
    });
    t->form->RunCommand("UnprintableMarginReport1Click");
    EXPECT_EQ(side, "0.25 inches");
}

TEST_F(EnvelopeCommandsTest, TheLogCommandSaysWhenLoggingIsOff) {
    Open(People(1, {}));
    // Switched off after Open, so the command has to look at the setting when it runs and not only
    // at the start.
    t->h->globals.LogEnvelopeJobs = false;
    t->h->dialogs.Answer("Ok");
    t->form->RunCommand("EnvelopePrintLog1Click");
    EXPECT_TRUE(
        Said("Envelope print logging has been turned off.\rGo to the Envelope Tab on the "
             "Preferences Form to change the settings."));
}

}  // namespace
}  // namespace lks::shell
