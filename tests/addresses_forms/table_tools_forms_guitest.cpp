/*
 * Drives the repair, backup, restore and grid printing forms with no user at the screen. The forms
 * are real and work on files in a scratch folder, while a fake shell supplies dialog answers,
 * chosen files, folders and a printer, and a fake module tracks which address table is open. A
 * test sets up its answers, calls a form's click handler, then reads the shell, the module and the
 * disk. Answers and button presses come first because the form asks for them while the handler is
 * still running.
 */
#include "addresses/forms/print_grid_form.h"
#include "addresses/forms/repair_form.h"
#include "addresses/forms/table_backup_forms.h"
#include "addresses/forms/table_tools_shell.h"
#include "addresses/mem_dataset.h"
#include "addresses/open_address_table.h"
#include "addresses/table_backup.h"
#include "dataset/qt/dataset_table_model.h"
#include "forms_app_support.h"
#include "platform/qt/qt_printer_device.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <utility>

namespace lks::addresses {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using testing::Child;

// Carries state both ways: a test fills in the answers and folders before acting, and the form
// leaves its traces in startFolders, backupDir and gridRows.
class FakeToolsShell : public TTableToolsShell {
  public:
    platform::ScriptedDialogs dialogs;
    QStringList openAnswers;
    QStringList startFolders;
    QString saveAnswer;
    std::string dataDir;
    std::string backupDir;
    int gridRows = 40;
    std::unique_ptr<platform::PrinterDevice> printer;

    platform::Dialogs& Dialogs() override { return dialogs; }
    QString ChooseOpenFile(const QString&, const QString& folder, const QString&) override {
        startFolders.push_back(folder);
        // With no answer left this gives a null string, which is also what Qt's own file dialog
        // returns when the user cancels.
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString ChooseSaveFile(const QString&, const QString& folder, const QString&,
                           const QString&) override {
        startFolders.push_back(folder);
        return saveAnswer;
    }
    // The form gets a plain pointer and the shell keeps ownership; it is null until a test sets
    // printer.
    platform::PrinterDevice* SetUpPrinter() override { return printer.get(); }
    std::optional<QFont> ChooseFont(const QFont&) override { return std::nullopt; }
    std::string DataDir() const override { return dataDir; }
    std::string BackupTableDir() const override { return backupDir; }
    void SetBackupTableDir(const std::string& folder) override { backupDir = folder; }
    int GridPrintRows() const override { return gridRows; }
    void SetGridPrintRows(int rows) override { gridRows = rows; }
};

// The data module: a blank table swapped in makes its file, opening records the name.
class FakeModule : public TOpenAddressTable {
  public:
    std::string openFile;
    std::string blank;
    std::string AddressFileName() const override { return openFile; }
    void FlushBuffers() override {}
    std::string GetBlankTableName() const override { return blank; }
    bool NewAddressTable(const std::string& fileName) override {
        // The file is really written, so a test can check that it is gone afterwards. The
        // temporary stream closes at the end of this statement.
        std::ofstream(fileName) << "blank";
        openFile = fileName;
        return true;
    }
    void OpenAddressTable(const std::string& fileName) override { openFile = fileName; }
    void DeleteTableFiles(const std::string& fileName) override { fs::remove(fileName); }
};

// Presses buttons of the next modal window, in order, once it shows.
void PressInNextModal(QStringList buttons) {
    // The timer lives on the heap because this function returns before the window opens. It then
    // fires inside the window's own event loop, while the form's click handler is blocked there.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, buttons = std::move(buttons)] {
        QWidget* modal = QApplication::activeModalWidget();
        // No window yet: leave the timer running and look again at the next tick, 10 ms later.
        if (modal == nullptr) return;
        // Stopped before the clicks, since a click may run an event loop of its own and let the
        // timer fire again. It is deleted later because this lambda is still being called by the
        // timer.
        timer->stop();
        timer->deleteLater();
        for (const QString& name : buttons) {
            auto* b = modal->findChild<QPushButton*>(name);
            ASSERT_NE(b, nullptr) << name.toStdString();
            b->click();
        }
    });
    timer->start(10);
}

class TableToolsForms : public ::testing::Test {
  protected:
    TableToolsForms() {
        testing::FormsApplication();
        fs::create_directories(data);
        shell.dataDir = data.string() + "/";
        module.openFile = (data / "Sample.dat").string();
        module.blank = (data / "Blank1.dat").string();
        // Each file holds its own extension, for example Sample.idx contains "table.idx", so a
        // restored file can be told from its siblings.
        for (const char* ext : {".dat", ".idx", ".blb"})
            std::ofstream(data / (std::string("Sample") + ext)) << "table" << ext;
    }

    // Declared before data, which is initialised from its path; members are built in declaration
    // order.
    ScratchFolder folder;
    fs::path data = folder.path() / "Data";
    FakeToolsShell shell;
    FakeModule module;
};

TEST_F(TableToolsForms, RepairingTheOpenTableShowsTheLogAndOpensItAgain) {
    std::vector<std::string> repaired;
    TRepairForm form(
        module, shell,
        [&](const fs::path& file, const RepairProgress& progress, const RepairLogLine& log) {
            repaired.push_back(file.string());
            log("Repair of table Sample.dat started");
            progress(50);
            log("Repair of table Sample.dat completed");
        });
    EXPECT_EQ(form.windowTitle(), "Re Index Database Tables");
    shell.dialogs.Answer("OK");
    shell.saveAnswer = QString::fromStdString((folder.path() / "log.txt").string());
    PressInNextModal({"SaveButton", "CloseBtn"});
    form.ReIndexCurrentClick();
    EXPECT_EQ(repaired, std::vector<std::string>{module.openFile});
    EXPECT_EQ(shell.dialogs.Texts(),
              std::vector<std::string>{"The table " + (data / "Sample.dat").string() +
                                       " was successfully repaired."});
    // The form adds three dots and a newline to each logged text, so "started" is saved as
    // "started...".
    EXPECT_EQ(ReadText(folder.path() / "log.txt"),
              "Repair of table Sample.dat started...\nRepair of table Sample.dat completed...\n");
    EXPECT_EQ(module.openFile, (data / "Sample.dat").string());
    EXPECT_FALSE(fs::exists(module.blank));
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(Child<QProgressBar>(form, "ProgressGauge")->isVisible());
}

TEST_F(TableToolsForms, AFailedRepairSaysSoAndTheNextChoiceStartsInTheLastFolder) {
    TRepairForm form(module, shell,
                     [](const fs::path&, const RepairProgress&, const RepairLogLine&) {
                         // The form has to catch this and show its own fixed message; the text
                         // "busy" does not reach the user.
                         throw std::runtime_error("busy");
                     });
    const fs::path other = folder.path() / "Other";
    fs::create_directories(other);
    std::ofstream(other / "People.dat") << "x";
    shell.openAnswers = {QString::fromStdString((other / "People.dat").string())};
    shell.dialogs.Answer("OK");
    form.SelectAnotherClick();
    EXPECT_EQ(shell.dialogs.Texts(),
              std::vector<std::string>{"Unable to access table. Table may already be in use."});
    EXPECT_EQ(shell.startFolders, QStringList{QString::fromStdString(shell.dataDir)});
    // No answer is left, so this choice is cancelled and only its start folder matters: the folder
    // of the last chosen file, kept even though that repair failed.
    form.SelectAnotherClick();
    EXPECT_EQ(shell.startFolders.back(), QString::fromStdString(other.string()));
    EXPECT_EQ(module.openFile, (data / "Sample.dat").string());
}

TEST_F(TableToolsForms, BackupWritesTheArchiveAndRemembersTheFolder) {
    const fs::path backups = folder.path() / "Backups";
    fs::create_directories(backups);
    shell.backupDir = backups.string();
    TBackupCurrentTableForm form(module, shell);
    EXPECT_EQ(Child<QLabel>(form, "Label1")->text().toStdString(), " Back up: " + module.openFile);
    EXPECT_EQ(Child<QLineEdit>(form, "Edit1")->text().toStdString(), backups.string());
    shell.dialogs.Answer("OK");
    form.BackupCMDClick();
    EXPECT_EQ(form.result(), 1);
    EXPECT_TRUE(ReadTableArchive(backups / "Sample.zip").ours);
    EXPECT_EQ(shell.backupDir, backups.string());
    EXPECT_FALSE(Child<QLabel>(form, "pnlWarning")->isVisible());
}

TEST_F(TableToolsForms, RestoreListsTheArchivesDescribesThemAndRestores) {
    const fs::path backups = folder.path() / "Backups";
    fs::create_directories(backups);
    ASSERT_EQ(ZipTableFiles(data / "Sample.dat", backups / "Sample.zip"), 3);
    // This folder is not created, so the form has to cope with a missing folder as it would with
    // an empty one.
    shell.backupDir = (folder.path() / "Empty").string();
    {
        TRestoreTableForm empty(module, shell);
        EXPECT_EQ(empty.windowTitle(), " Restore fron Backup");
        auto* list = Child<QListWidget>(empty, "ListBox1");
        // The one row is the placeholder text, so a row count of 1 does not prove that there is an
        // archive to restore.
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), "No files to list");
        shell.dialogs.Answer("OK");
        empty.RestoreCMDClick();
        EXPECT_EQ(shell.dialogs.Texts().back(), "No backups in list");
    }
    shell.backupDir = backups.string();
    TRestoreTableForm form(module, shell);
    auto* list = Child<QListWidget>(form, "ListBox1");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), (backups / "Sample.zip").string());
    form.ListBox1Click();
    EXPECT_TRUE(Child<QLabel>(form, "lblStats")
                    ->text()
                    .endsWith("     Files in Archive:  Sample.dat - Sample.idx - Sample.blb"));
    // Only the index is removed: the .dat and .blb still there lead to the overwrite question, and
    // the index coming back shows that the files were unpacked.
    fs::remove(data / "Sample.idx");
    shell.dialogs.Answer(data.string());  // destination
    shell.dialogs.Answer("Yes");          // overwrite
    shell.dialogs.Answer("OK");           // restored
    form.RestoreCMDClick();
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(ReadText(data / "Sample.idx"), "table.idx");
    EXPECT_EQ(module.openFile, (data / "Sample.dat").string());
}

TEST_F(TableToolsForms, PrintGridLoadsTheGridKeepsThePositionAndPrints) {
    TMemDataSet people;
    people.FieldsDefinition().Add("LAST", dataset::FieldType::String, 30);
    people.FieldsDefinition().Add("CITY", dataset::FieldType::String, 30);
    people.Open();
    for (int i = 1; i <= 12; ++i)
        people.AppendRecord({dataset::Variant("Smith & Sons " + std::to_string(i)),
                             dataset::Variant("Town" + std::to_string(i))});
    // Puts the dataset on record 3, away from both ends, so that a load which walks the rows
    // without going back is caught.
    people.First();
    people.Next();
    people.Next();
    dataset::TDataSource source(&people);
    dataset::DataSetTableModel model(source);
    QTableView view;
    view.setModel(&model);
    view.setColumnWidth(0, 150);

    shell.gridRows = 5;
    TPrintGridForm form(shell);
    form.LoadFromDBGrid(view);
    EXPECT_EQ(people.FieldByName("LAST").AsString(), "Smith & Sons 3");
    const PrintGrid grid = form.Contents();
    // One header row plus 12 records.
    ASSERT_EQ(grid.cells.size(), 13u);
    EXPECT_EQ(grid.cells[0], (std::vector<std::string>{"LAST", "CITY"}));
    EXPECT_EQ(grid.cells[12], (std::vector<std::string>{"Smith & Sons 12", "Town12"}));
    EXPECT_EQ(grid.columnWidths[0], 150);
    EXPECT_EQ(Child<QSpinBox>(form, "SpinEdit1")->value(), 5);

    const QString pdf = QString::fromStdString((folder.path() / "grid.pdf").string());
    shell.printer = std::make_unique<platform::QtPrinterDevice>(pdf);
    Child<QLineEdit>(form, "edGridTitle")->setText("People");
    form.PrintCMDClick();
    // Destroying the device finishes the PDF; pdfinfo must not read it earlier.
    shell.printer.reset();
    EXPECT_EQ(TPrintGridForm::LastGridTitle, "People");
    QProcess info;
    // Needs the pdfinfo program on the path; if it cannot start, waitForFinished returns false and
    // the test stops there.
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    // At 5 rows a page, 12 records fill pages of 5, 5 and 2.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages:\\s+3")));
    // Changed after printing, so the page count above is unaffected; closing the form hands the
    // new value to the shell.
    Child<QSpinBox>(form, "SpinEdit1")->setValue(7);
    form.close();
    EXPECT_EQ(shell.gridRows, 7);
}

}  // namespace
}  // namespace lks::addresses
