// The Database tab's commands on whole address tables, on real tables in a scratch data folder.
// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "addresses/import_export.h"
#include "tabledb/session.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/address_table_data_module.h"
#include "shell/core/modal_result.h"
#include "shell/database/table_commands.h"
#include "tests/doubles/shell/recording_feature_forms.h"
#include "tests/shell/main_form_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::Component;
using testing::MainFormHarness;
using testing::MessageTexts;

// The names of the files in the folder, sorted.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes an address table with `rows` generated addresses.
void MakeTable(const fs::path& file, int rows) {
    addresses::WithEngineSession(
        [&](tablestore::TDataSession& session) { addresses::CreateAddressTable(session, file); });
    tabledb::TLksTable table;
    table.SetTableName(file.string());
    table.Open();
    static const char* const kLast[] = {"Miller", "Adams", "Young", "Baker", "Chen", "Olsen"};
    for (int i = 0; i < rows; ++i) {
        table.Append();
        table.FieldByName("LAST").SetAsString(std::string(kLast[i % 6]) + std::to_string(i));
        table.FieldByName("FIRST").SetAsString("Pat");
        table.FieldByName("CITY").SetAsString(i % 2 == 0 ? "Springfield" : "Shelbyville");
        table.FieldByName("ZIP").SetAsString(i % 3 == 0 ? "12345" : "67890-1234");
        table.Post();
    }
    table.Close();
}

int CountRecords(const fs::path& file) {
    return addresses::CountTableRecords(file);
}

// The import and export forms, recording what they are asked.
class RecordingForms final : public addresses::AddressImportExport {
  public:
    std::vector<std::string> calls;
    bool writesFile = true;

    void RunImportWizard(tabledb::TLksTable& table, addresses::ImportWizardMode mode) override {
        static const char* const kModes[] = {"keep", "append", "replace"};
        calls.push_back("wizard " + table.TableName() + " " + kModes[static_cast<int>(mode)]);
    }
    int RunExportWizard(tabledb::TLksTable&) override {
        calls.push_back("export wizard");
        return 1;
    }
    int ExportToXls(const fs::path& file, tabledb::TLksTable& table) override {
        calls.push_back("xls " + file.filename().string());
        if (writesFile) lks::testing::WriteText(file, "sheet");
        return table.RecordCount();
    }
    int ExportToExcel(const fs::path& file, tabledb::TLksTable&) override {
        calls.push_back("excel " + file.filename().string());
        return 0;
    }
    void ImportTextFile(bool newTable) override {
        calls.push_back(newTable ? "text import, new table" : "text import");
    }
};

class TableCommandsTest : public ::testing::Test {
  protected:
    TableCommandsTest() {
        trashHome_ = h_.scratch / "home";
        fs::create_directories(trashHome_);
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(QString::fromStdString(trashHome_.string())));
        h_.makers.addressTable = [this] {
            auto made =
                std::make_unique<AddressTableDataModule>(h_.globals, *h_.settings, h_.dialogs);
            module_ = made.get();
            return made;
        };
        h_.Create();
        commands_ =
            std::make_shared<TableCommands>(*h_.form, *module_, h_.globals, h_.dialogs, h_.dialogs);
        commands_->SetTextFileViewer([this](const std::string& file) {
            viewed_.push_back(file);
            return viewerStarts_;
        });
        RegisterTableCommands(*h_.form, commands_);
        clients_ = Data() / "Clients.dat";
        MakeTable(clients_, 300);
    }
    ~TableCommandsTest() override {
        h_.Destroy();
        h_.modules.addressTable.reset();
        tabledb::Session().SetActive(false);
        qputenv("XDG_DATA_HOME", savedDataHome_);
    }

    fs::path Data() const { return fs::path(h_.globals.DataDir); }
    // Runs the command of the menu item as choosing it does.
    void Choose(const char* item) {
        QAction* action = h_.form->MenuAction(item);
        ASSERT_NE(action, nullptr) << item;
        h_.form->RunCommand(MenuItemHandler(item), action);
    }
    static std::string MenuItemHandler(const std::string& item) {
        if (item.starts_with("MRUdbi")) return "MRUdbiClick";
        if (item == "ExportData1") return "ExportDataClick";
        return item + "Click";
    }
    // Opens the table through "Open Database...".
    void OpenThroughMenu(const fs::path& file) {
        h_.dialogs.Answer(file.string());
        Choose("OpenAddressList1");
        ASSERT_EQ(h_.globals.AddressFileName, file.string());
    }
    std::vector<std::string> Recent() const { return h_.form->RecentDatabases()->Names(); }
    std::vector<std::string> Texts() const { return MessageTexts(h_.dialogs); }
    std::string LastMessage() const {
        const auto texts = Texts();
        return texts.empty() ? std::string() : texts.back();
    }

    MainFormHarness h_;
    AddressTableDataModule* module_ = nullptr;
    std::shared_ptr<TableCommands> commands_;
    fs::path clients_;
    fs::path trashHome_;
    QByteArray savedDataHome_;
    std::vector<std::string> viewed_;
    bool viewerStarts_ = true;
};

TEST_F(TableCommandsTest, OpenTakesTheChosenTableAndPutsItFirstInTheRecentTables) {
    OpenThroughMenu(clients_);
    ASSERT_EQ(h_.dialogs.FileRequests().size(), 1u);
    EXPECT_EQ(h_.dialogs.FileRequests()[0].title, "Open Larkspur Database");
    EXPECT_FALSE(h_.dialogs.FileRequests()[0].save);
    EXPECT_EQ(module_->RecordCount(), 300);
    EXPECT_EQ(module_->Module().tblAddress().IndexName(), "LAST");
    EXPECT_EQ(Recent().front(), clients_.string());
    EXPECT_EQ(h_.form->MenuAction("MRUdbi0")->text().toStdString(), clients_.string());
    EXPECT_EQ(Component<QLabel>(*h_.form, "lblPnlStatus")->text().toStdString(),
              clients_.string() + " ");
    EXPECT_TRUE(Texts().empty());

    // Cancelling the dialog changes nothing.
    h_.dialogs.Answer("Cancel");
    Choose("OpenAddressList1");
    EXPECT_EQ(h_.globals.AddressFileName, clients_.string());
}

TEST_F(TableCommandsTest, ATableWithoutItsExtendedNotesIsRebuiltOrReplacedByABlankTable) {
    const fs::path notes = addresses::CompanionFile(clients_, ".blb");
    ASSERT_TRUE(fs::exists(notes));
    // The missing file is named as the table's data file names it.
    const std::string question =
        "The extended note file for this database (Clients.blb) doesn't exist.\r\nDo you want "
        "to load Clients.dat without any extended notes?";
    // No: a new blank table named with the first free number.
    fs::remove(notes);
    MakeTable(h_.Data() / "Blank0.dat", 0);
    h_.dialogs.Answer(clients_.string());
    h_.dialogs.Answer("No");
    Choose("OpenAddressList1");
    EXPECT_EQ(Texts(), std::vector<std::string>{question});
    EXPECT_EQ(h_.globals.AddressFileName, (h_.Data() / "Blank1.dat").string());
    EXPECT_EQ(module_->RecordCount(), 0);
    EXPECT_TRUE(Recent().empty());

    // Yes: rebuilt with what its data file holds, then opened.
    h_.dialogs.Answer(clients_.string());
    h_.dialogs.Answer("Yes");
    Choose("OpenAddressList1");
    EXPECT_EQ(h_.globals.AddressFileName, clients_.string());
    EXPECT_EQ(module_->RecordCount(), 300);
    EXPECT_TRUE(fs::exists(addresses::CompanionFile(clients_, ".blb")));
}

TEST_F(TableCommandsTest, ReopeningTakesTheRecentTableOrSaysItIsGone) {
    const fs::path friends = Data() / "Friends.dat";
    MakeTable(friends, 12);
    OpenThroughMenu(friends);
    OpenThroughMenu(clients_);
    ASSERT_EQ(Recent(), (std::vector<std::string>{clients_.string(), friends.string()}));

    Choose("MRUdbi1");
    EXPECT_EQ(h_.globals.AddressFileName, friends.string());
    EXPECT_EQ(module_->RecordCount(), 12);
    EXPECT_EQ(Recent(), (std::vector<std::string>{friends.string(), clients_.string()}));

    // A table deleted meanwhile: said so, nothing changes.
    addresses::DeleteTableFiles(clients_);
    h_.dialogs.Answer("OK");
    Choose("MRUdbi1");
    EXPECT_EQ(LastMessage(), clients_.string() + " doesn't exist");
    EXPECT_EQ(h_.globals.AddressFileName, friends.string());
    EXPECT_EQ(Recent(), (std::vector<std::string>{friends.string(), clients_.string()}));
}

TEST_F(TableCommandsTest, NewMakesAnEmptyTableAndOpensIt) {
    OpenThroughMenu(clients_);
    const fs::path fresh = Data() / "Fresh.dat";
    h_.dialogs.Answer(fresh.string());
    Choose("NewAddressList1");
    EXPECT_EQ(h_.dialogs.FileRequests().back().title, "Enter Name for New Database");
    EXPECT_EQ(h_.globals.AddressFileName, fresh.string());
    EXPECT_EQ(module_->RecordCount(), 0);
    EXPECT_EQ(Component<QLabel>(*h_.form, "lblPnlStatus")->text().toStdString(),
              fresh.string() + " ");
    // Creating a table does not add it to the recent tables.
    EXPECT_EQ(Recent(), std::vector<std::string>{clients_.string()});
}

TEST_F(TableCommandsTest, SaveAsCopiesTheOpenTableAndKeepsItCurrent) {
    OpenThroughMenu(clients_);
    const fs::path copy = Data() / "Copy.dat";
    h_.dialogs.Answer(copy.string());
    h_.dialogs.Answer("OK");
    Choose("SaveAddressFileAs1");
    const platform::FileRequest& request = h_.dialogs.FileRequests().back();
    EXPECT_EQ(request.title, "Save Address List As");
    EXPECT_EQ(request.file_name, clients_.string());
    EXPECT_TRUE(request.save);
    EXPECT_EQ(CountRecords(copy), 300);
    EXPECT_EQ(h_.globals.AddressFileName, clients_.string());
}

TEST_F(TableCommandsTest, TheOpenTableCannotBeDeletedByAnyName) {
    OpenThroughMenu(clients_);
    // The same file under another name: a link, as a user could pick it.
    const fs::path link = h_.scratch / "elsewhere.dat";
    fs::create_symlink(clients_, link);
    for (const fs::path& chosen : {clients_, link}) {
        SCOPED_TRACE(chosen.string());
        h_.dialogs.Answer(chosen.string());
        h_.dialogs.Answer("OK");
        Choose("DeleteAddressList1");
        EXPECT_EQ(LastMessage(), " You can't delete the current address list.");
        EXPECT_TRUE(fs::exists(clients_));
    }
    EXPECT_EQ(h_.dialogs.FileRequests().back().title, "Select an Address List to delete");
}

TEST_F(TableCommandsTest, DeletingAnotherTableTrashesItsThreeFilesInAnyCaseAfterTheWarning) {
    OpenThroughMenu(clients_);
    const fs::path old = Data() / "Old.dat";
    MakeTable(old, 3);
    // Companions spelt in upper case are the table's too.
    const fs::path index = addresses::CompanionFile(old, ".idx");
    const fs::path notes = addresses::CompanionFile(old, ".blb");
    fs::rename(index, Data() / "Old.IDX");
    fs::rename(notes, Data() / "Old.BLB");
    const std::string warning = "Larkspur databases consist of three files\r\n" + old.string() +
                                "\r\n" + (Data() / "Old.IDX").string() + "\r\n" +
                                (Data() / "Old.BLB").string() +
                                "\r\n\r\nThis will delete all three files\r\nContinue?";

    // Not Yes: nothing goes.
    h_.dialogs.Answer(old.string());
    h_.dialogs.Answer("No");
    Choose("DeleteAddressList1");
    EXPECT_EQ(LastMessage(), warning);
    EXPECT_TRUE(addresses::TableFileExists(old));

    h_.dialogs.Answer(old.string());
    h_.dialogs.Answer("Yes");
    h_.dialogs.Answer("Yes");  // the trash's own confirmation
    Choose("DeleteAddressList1");
    EXPECT_EQ(LastMessage(), "Are you sure you want to send these 3 items to the Trash?");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(Data() / "Old.IDX"));
    EXPECT_FALSE(fs::exists(Data() / "Old.BLB"));
    EXPECT_TRUE(fs::exists(trashHome_ / "Trash/files/Old.IDX"));
    EXPECT_EQ(h_.globals.AddressFileName, clients_.string());
}

TEST_F(TableCommandsTest, RenameCopiesTheTableOpensItAndRemovesTheOldFiles) {
    OpenThroughMenu(clients_);
    h_.dialogs.AnswerInput(true, "Friends");
    Choose("RenameCurrentDatabase1");
    ASSERT_EQ(h_.dialogs.Calls().size(), 1u);
    EXPECT_EQ(h_.dialogs.Calls()[0].message, "Enter a name for the Database");
    EXPECT_EQ(h_.dialogs.Calls()[0].caption1, "Clients");
    const fs::path friends = Data() / "Friends.dat";
    EXPECT_EQ(h_.globals.AddressFileName, friends.string());
    EXPECT_EQ(module_->RecordCount(), 300);
    EXPECT_EQ(Recent().front(), friends.string());
    for (const std::string& name : FilesIn(Data()))
        EXPECT_FALSE(name.starts_with("Clients")) << name;
    EXPECT_TRUE(Texts().empty());
}

TEST_F(TableCommandsTest, RenamingToItsOwnNameChangesNothing) {
    OpenThroughMenu(clients_);
    const auto before = FilesIn(Data());
    h_.dialogs.AnswerInput(true, "Clients");
    Choose("RenameCurrentDatabase1");
    EXPECT_EQ(h_.globals.AddressFileName, clients_.string());
    EXPECT_EQ(FilesIn(Data()), before);
    EXPECT_EQ(module_->RecordCount(), 300);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(TableCommandsTest, RenamingOntoAnotherTableAsksFirst) {
    OpenThroughMenu(clients_);
    const fs::path friends = Data() / "Friends.dat";
    MakeTable(friends, 7);
    const std::string question = "Do you want to overwrite " + friends.string() + "?";

    h_.dialogs.AnswerInput(true, "Friends");
    h_.dialogs.Answer("No");
    Choose("RenameCurrentDatabase1");
    EXPECT_EQ(LastMessage(), question);
    EXPECT_EQ(h_.dialogs.Messages().back().title, "File Exists!");
    EXPECT_EQ(CountRecords(friends), 7);
    EXPECT_EQ(h_.globals.AddressFileName, clients_.string());
    EXPECT_TRUE(fs::exists(clients_));

    h_.dialogs.AnswerInput(true, "Friends");
    h_.dialogs.Answer("Yes");
    Choose("RenameCurrentDatabase1");
    EXPECT_EQ(h_.globals.AddressFileName, friends.string());
    EXPECT_EQ(module_->RecordCount(), 300);
    EXPECT_FALSE(fs::exists(clients_));
}

TEST_F(TableCommandsTest, ARenameWhoseCopyFailsKeepsTheOldTableOpen) {
    OpenThroughMenu(clients_);
    // A folder where the copy's data file would go: the copy cannot be made.
    fs::create_directories(Data() / "Blocked.dat");
    const auto before = FilesIn(Data());
    h_.dialogs.AnswerInput(true, "Blocked");
    h_.dialogs.Answer("OK");  // the copy's error
    Choose("RenameCurrentDatabase1");
    EXPECT_EQ(h_.dialogs.Messages().back().kind, platform::MessageKind::Error);
    EXPECT_EQ(h_.globals.AddressFileName, clients_.string());
    EXPECT_TRUE(module_->Module().tblAddress().Active());
    EXPECT_EQ(module_->RecordCount(), 300);
    for (const std::string& name : before) EXPECT_TRUE(fs::exists(Data() / name)) << name;
}

TEST_F(TableCommandsTest, AppendAsksWithTheCountAndOffersToLoadTheDestination) {
    const fs::path twelve = Data() / "Twelve.dat";
    MakeTable(twelve, 12);
    OpenThroughMenu(twelve);
    h_.dialogs.Answer(clients_.string());
    h_.dialogs.Answer("Yes");
    h_.dialogs.Answer("OK");
    h_.dialogs.Answer("Yes");
    Choose("AppendCurrentDatabaseto1");
    EXPECT_EQ(h_.dialogs.FileRequests().back().title, "Select Destination List");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Save 12 addresses from Twelve.dat to " +
                                                     clients_.string() + "?\n\r\n\r",
                                                 "All Records appended to :" + clients_.string(),
                                                 "Do you want to load Clients.dat now?\r\n\r\n"}));
    EXPECT_EQ(h_.globals.AddressFileName, clients_.string());
    EXPECT_EQ(module_->RecordCount(), 312);
    // The table left keeps its twelve addresses and its configuration record.
    EXPECT_EQ(CountRecords(twelve), 13);
}

TEST_F(TableCommandsTest, AppendRefusesTheOpenTableAndAnEmptyOne) {
    OpenThroughMenu(clients_);
    const fs::path link = h_.scratch / "same.dat";
    fs::create_symlink(clients_, link);
    h_.dialogs.Answer(link.string());
    h_.dialogs.Answer("Yes");
    h_.dialogs.Answer("OK");
    Choose("AppendCurrentDatabaseto1");
    EXPECT_EQ(LastMessage(),
              link.string() + " is the current list name, please select another name");
    EXPECT_EQ(CountRecords(clients_), 300);

    const fs::path single = Data() / "Single.dat";
    MakeTable(single, 1);
    h_.dialogs.Answer(single.string());
    h_.dialogs.Answer("No");
    Choose("AppendCurrentDatabaseto1");
    EXPECT_EQ(LastMessage(),
              "Save 300 addresses from Clients.dat to " + single.string() + "?\n\r\n\r");
    EXPECT_EQ(CountRecords(single), 1);

    h_.dialogs.Answer(Data().string() + "/Empty.dat");
    Choose("NewAddressList1");
    h_.dialogs.Answer("OK");
    Choose("AppendCurrentDatabaseto1");
    EXPECT_EQ(LastMessage(), "No addresses to save");
}

TEST_F(TableCommandsTest, RebuildBacksUpToTheFirstFreeSaveNumberAndOffersTheRebuiltTable) {
    const fs::path other = Data() / "Other.dat";
    MakeTable(other, 5);
    OpenThroughMenu(other);
    MakeTable(Data() / "Clients_Sav_0.dat", 0);
    MakeTable(Data() / "Clients_Sav_1.dat", 0);
    // The rebuild is for tables that lost a file.
    fs::remove(addresses::CompanionFile(clients_, ".idx"));
    h_.dialogs.Answer("OK");
    h_.dialogs.Answer(clients_.string());
    h_.dialogs.Answer("Yes");
    h_.dialogs.Answer("OK");
    h_.dialogs.Answer("Yes");
    Choose("RebuildDatabase1");
    const fs::path backup = Data() / "Clients_Sav_2.dat";
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(texts[0].starts_with("This routine will attempt to build a new database"));
    EXPECT_EQ(texts[1], "Do you want to back up this database before rebuilding?");
    EXPECT_EQ(texts[2], "Database backed up to:" + backup.string());
    EXPECT_EQ(texts[3], "Do you want to load the newly rebuilt \r\nClients.dat?");
    EXPECT_EQ(h_.dialogs.FileRequests().back().title, "Select an Address List to rebuild");
    EXPECT_TRUE(fs::exists(backup));
    EXPECT_EQ(h_.globals.AddressFileName, clients_.string());
    EXPECT_EQ(module_->RecordCount(), 300);
    EXPECT_TRUE(fs::exists(addresses::CompanionFile(clients_, ".idx")));
    EXPECT_EQ(Recent().front(), clients_.string());
}

TEST_F(TableCommandsTest, RebuildWithoutLoadingGoesBackToTheTableThatWasOpen) {
    const fs::path other = Data() / "Other.dat";
    MakeTable(other, 5);
    OpenThroughMenu(other);
    h_.dialogs.Answer("OK");
    h_.dialogs.Answer(clients_.string());
    h_.dialogs.Answer("No");
    h_.dialogs.Answer("No");
    Choose("RebuildDatabase1");
    EXPECT_EQ(h_.globals.AddressFileName, other.string());
    EXPECT_EQ(module_->RecordCount(), 5);
    EXPECT_EQ(CountRecords(clients_), 300);
    EXPECT_FALSE(addresses::TableFileExists(Data() / "Clients_Sav_0.dat"));

    // Cancel at the first question does nothing at all.
    h_.dialogs.Answer("Cancel");
    Choose("RebuildDatabase1");
    EXPECT_EQ(h_.dialogs.PendingAnswers(), 0u);
}

TEST_F(TableCommandsTest, OptimizeAsksThenRewritesTheTableAndKeepsItOpen) {
    OpenThroughMenu(clients_);
    h_.dialogs.Answer("No");
    Choose("OptimizeTable1");
    EXPECT_EQ(LastMessage(),
              "Optimizing the database will take a few minutes.\r\n\r\nNormal operations may "
              "work faster after optimization.\r\n\r\nDo you want to optimize the table now?");
    h_.dialogs.Answer("Yes");
    Choose("OptimizeTable1");
    EXPECT_TRUE(module_->Module().tblAddress().Active());
    EXPECT_EQ(module_->RecordCount(), 300);
    EXPECT_TRUE(Component<QLabel>(*h_.form, "pnlWarning")->isHidden());
}

TEST_F(TableCommandsTest, PostalCodeCountsWriteTheReportAndShowIt) {
    OpenThroughMenu(clients_);
    Choose("N4DigitCodes1");
    const fs::path report = h_.Data() / "~zip.txt";
    ASSERT_EQ(viewed_, std::vector<std::string>{report.string()});
    const std::string text = lks::testing::ReadText(report);
    EXPECT_NE(text.find(" 1234      100\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 6789      200\n"), std::string::npos) << text;
    EXPECT_TRUE(Texts().empty());

    viewerStarts_ = false;
    h_.dialogs.Answer("OK");
    Choose("N5DigitZipCode1");
    EXPECT_EQ(LastMessage(), "Can't start Notepad");
}

TEST_F(TableCommandsTest, ImportsWithoutTheirFormsSayTheyAreNotAvailable) {
    h_.dialogs.Answer("OK");
    Choose("ImportAddressesFromOutlook1");
    EXPECT_EQ(LastMessage(),
              "Importing contacts from Outlook needs Microsoft Outlook, which is not available "
              "on Linux.");
    // Until the import forms are there, nothing is asked first.
    h_.dialogs.Answer("OK");
    Choose("Import1");
    EXPECT_EQ(LastMessage(),
              TMainForm::NotAvailableText("Import From Other &Formats").toStdString());
    EXPECT_TRUE(h_.dialogs.Calls().empty());
}

TEST_F(TableCommandsTest, ImportAsksWhereToAndANewFileCanBeCancelled) {
    OpenThroughMenu(clients_);
    RecordingForms forms;
    commands_->SetImportExport(&forms);

    // The question's own Cancel, and Cancel in the name dialog of a new file: nothing imported.
    h_.dialogs.AnswerThreeButton(mrAbort);
    Choose("Import1");
    h_.dialogs.AnswerThreeButton(mrYes);
    h_.dialogs.Answer("Cancel");
    Choose("Import1");
    EXPECT_TRUE(forms.calls.empty());
    EXPECT_EQ(h_.dialogs.FileRequests().back().title, "Name for new Database");
    const auto& question = h_.dialogs.Calls().back();
    EXPECT_EQ(question.message, "Import Data");
    EXPECT_EQ(question.caption1, "Import to NEW file?");
    EXPECT_EQ(question.caption2, "Append to Current File?");
    EXPECT_EQ(question.caption3, "Replace Contents of Current File");

    h_.dialogs.AnswerThreeButton(mrNo);
    Choose("Import1");
    EXPECT_EQ(forms.calls, std::vector<std::string>{"wizard Clients.dat append"});
    // Replacing the contents is asked once more (the question also answers Cancel when it is
    // closed); No imports nothing, Yes runs the wizard in its replacing mode.
    const std::string replace =
        "This will replace all 300 addresses in Clients.dat with the imported "
        "records.\r\n\r\nContinue?";
    h_.dialogs.AnswerThreeButton(mrCancel);
    h_.dialogs.Answer("No");
    Choose("Import1");
    EXPECT_EQ(LastMessage(), replace);
    EXPECT_EQ(h_.dialogs.Messages().back().kind, platform::MessageKind::Warning);
    EXPECT_EQ(forms.calls.size(), 1u);
    h_.dialogs.AnswerThreeButton(mrCancel);
    h_.dialogs.Answer("Yes");
    Choose("Import1");
    EXPECT_EQ(forms.calls.back(), "wizard Clients.dat replace");
    // Into a new file the wizard keeps its own mode.
    h_.dialogs.AnswerThreeButton(mrYes);
    h_.dialogs.Answer((Data() / "Wizard.dat").string());
    Choose("Import1");
    EXPECT_EQ(forms.calls.back(), "wizard Wizard.dat keep");
    OpenThroughMenu(clients_);

    // A text import into a new file: the new table is made current first.
    const fs::path fresh = Data() / "Imported.dat";
    h_.dialogs.AnswerThreeButton(mrYes);
    h_.dialogs.Answer(fresh.string());
    Choose("ImportFromTextFile1");
    EXPECT_EQ(h_.dialogs.Calls().back().caption2, "Merge with Current File?");
    EXPECT_EQ(forms.calls.back(), "text import, new table");
    EXPECT_EQ(h_.globals.AddressFileName, fresh.string());
    // Merging goes into the current table, which was there before.
    h_.dialogs.AnswerThreeButton(mrNo);
    Choose("ImportFromTextFile1");
    EXPECT_EQ(forms.calls.back(), "text import");
}

TEST_F(TableCommandsTest, ExcelExportAsksBeforeReplacingAndReportsTheResult) {
    OpenThroughMenu(clients_);
    RecordingForms forms;
    commands_->SetImportExport(&forms);
    RecordingExchangeForms options;
    commands_->SetExchangeForms(&options);
    const fs::path sheet = h_.Data() / "Clients.xlsx";

    // The direct writer writes a workbook whatever extension was typed.
    h_.dialogs.Answer((h_.Data() / "Clients.xls").string());
    h_.dialogs.Answer("OK");
    Choose("ExporttoExcelFile1");
    const platform::FileRequest& request = h_.dialogs.FileRequests().back();
    EXPECT_EQ(request.title, "Select a name for the Excel File");
    EXPECT_EQ(request.file_name, "Clients.xlsx");
    EXPECT_EQ(request.filter, "Excel File    *.[xlsx]|*.xlsx|");
    EXPECT_EQ(LastMessage(), "300 records converted to: " + sheet.string());

    // The file is there now: asked first; No keeps it.
    h_.dialogs.Answer(sheet.string());
    h_.dialogs.Answer("No");
    Choose("ExporttoExcelFile1");
    EXPECT_EQ(LastMessage(), sheet.string() + " already exists.\r\n\r\nOverwrite?");
    EXPECT_EQ(forms.calls.size(), 1u);

    fs::remove(sheet);
    forms.writesFile = false;
    h_.dialogs.Answer(sheet.string());
    h_.dialogs.Answer("OK");
    Choose("ExporttoExcelFile1");
    EXPECT_EQ(LastMessage(), "Unable to save " + sheet.string());
}

TEST_F(TableCommandsTest, ExcelExportGoesTheWayItsOptionsFormSays) {
    OpenThroughMenu(clients_);
    RecordingForms forms;
    commands_->SetImportExport(&forms);
    RecordingExchangeForms options;
    commands_->SetExchangeForms(&options);
    const fs::path sheet = h_.Data() / "Clients.xls";

    // Closed without a choice: no file asked for, nothing written.
    options.excelOptionsResult = 2;
    Choose("ExporttoExcelFile1");
    EXPECT_EQ(h_.dialogs.FileRequests().size(), 1u);  // the open of the table only
    EXPECT_TRUE(forms.calls.empty());

    options.excelOptionsResult = ExchangeForms::kThroughSpreadsheet;
    h_.dialogs.Answer(sheet.string());
    h_.dialogs.Answer("OK");
    Choose("ExporttoExcelFile1");
    EXPECT_EQ(forms.calls, std::vector<std::string>{"excel Clients.xls"});
    EXPECT_EQ(options.calls, (std::vector<std::string>{"excel options", "excel options"}));
    EXPECT_EQ(LastMessage(), "Unable to save " + sheet.string());
}

TEST_F(TableCommandsTest, TextExportOpensTheFieldSelectionOnTheTable) {
    OpenThroughMenu(clients_);
    h_.dialogs.Answer("OK");
    Choose("ExporttoTextFile1");
    EXPECT_EQ(LastMessage(), TMainForm::NotAvailableText("Export to &Text File").toStdString());

    RecordingExchangeForms forms;
    commands_->SetExchangeForms(&forms);
    Choose("ExporttoTextFile1");
    EXPECT_EQ(forms.calls, std::vector<std::string>{"fields table"});
}

}  // namespace
}  // namespace lks::shell
