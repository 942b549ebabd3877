// The Database tab's commands on whole address tables, on real tables in a scratch data folder,
// in the program as shipped (its own start-up wiring, in this process).
// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_table.h"
#include "addresses/address_table_files.h"
#include "platform/atomic_file.h"
#include "tabledb/session.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/address_table_data_module.h"
#include "shell/choice_form.h"
#include "shell/core/modal_result.h"
#include "shell/database/table_commands.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/database_program_support.h"
#include "tests/shell/gui_app_support.h"
#include "transfer/forms/import_wizard_form.h"
#include "transfer/forms/spreadsheet_forms.h"
#include "transfer/forms/text_export_form.h"
#include "transfer/forms/text_import_forms.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::AnswerInputForm;
using testing::Component;
using testing::InputSeen;
using testing::OnModal;

// The names of the files in the folder, sorted.
std::vector<std::string> FilesIn(const fs::path& folder) {
    // A folder is listed in no fixed order; sorted, two listings can be compared as a whole.
    // Folders are listed as well as files.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes an address table with `rows` generated addresses.
void MakeTable(const fs::path& file, int rows) {
    // The engine session is needed only to create the files; the rows are then written through an
    // ordinary table object.
    addresses::WithEngineSession(
        [&](tablestore::TDataSession& session) { addresses::CreateAddressTable(session, file); });
    tabledb::TLksTable table;
    table.SetTableName(file.string());
    table.Open();
    static const char* const kLast[] = {"Miller", "Adams", "Young", "Baker", "Chen", "Olsen"};
    for (int i = 0; i < rows; ++i) {
        table.Append();
        // The row number makes every last name different: Miller0, Adams1 and so on, with Miller6
        // after Olsen5.
        table.FieldByName("LAST").SetAsString(std::string(kLast[i % 6]) + std::to_string(i));
        table.FieldByName("FIRST").SetAsString("Pat");
        table.FieldByName("CITY").SetAsString(i % 2 == 0 ? "Springfield" : "Shelbyville");
        // Every third row gets the short code. In a table of 300 rows that makes 100 with 12345
        // and 200 with 67890-1234, the numbers the postal code test expects.
        table.FieldByName("ZIP").SetAsString(i % 3 == 0 ? "12345" : "67890-1234");
        table.Post();
    }
    // Closed so that the table is not held open here when the program opens, renames or deletes
    // it.
    table.Close();
}

int CountRecords(const fs::path& file) {
    // Counts what is in the file, independently of the table the program has open. The program's
    // own configuration record counts too, so the result can be one above the number of addresses.
    return addresses::CountTableRecords(file);
}

// What the desktop was asked to open: the files it would show the user.
class DesktopFiles : public QObject {
    Q_OBJECT
  public:
    std::vector<std::string> opened;

  public slots:
    // Qt finds this slot by the name given to setUrlHandler, which is why the class needs Q_OBJECT
    // and this file includes its own .moc at the end.
    void Open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

// What the three-button question showed.
struct QuestionSeen {
    QString message;
    QString caption1;
    QString caption2;
    QString caption3;
};

// Answers the next three-button question with the button of that result: mrYes, mrNo or
// mrCancel for its three buttons, mrAbort for its own Cancel.
QPointer<QObject> AnswerQuestion(int result, QuestionSeen* seen = nullptr) {
    // Only sets up the answer, so it has to be called before the command that asks the question.
    // The result and the pointer are copied into the callback; what seen points to must still
    // exist when the question appears.
    return OnModal<TDlgForm>([result, seen](TDlgForm& question) {
        if (seen != nullptr)
            *seen = {question.Label1->text(), question.Button1->text(), question.Button2->text(),
                     question.Button3->text()};
        // Any result other than the three named ones, mrAbort among them, falls through to the
        // question's own Cancel.
        QPushButton* button = result == mrYes      ? question.Button1
                              : result == mrNo     ? question.Button2
                              : result == mrCancel ? question.Button3
                                                   : question.AbortCMD;
        // A click ends the question the way a user would. The texts were copied before it, while
        // the form was still open.
        button->click();
    });
}

// Starts the real program for each test with Clients.dat, 300 addresses, ready but not yet opened.
// Answers are queued first and used up in order while Choose runs the menu command, so each test
// lists them in the order in which the questions come.
class TableCommandsTest : public testing::DatabaseProgramTest {
  protected:
    TableCommandsTest() {
        trashHome_ = scratch / "home";
        fs::create_directories(trashHome_);
        // The trash lies below XDG_DATA_HOME. Pointing it into the scratch folder keeps deleted
        // tables out of the user's own trash.
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(QString::fromStdString(trashHome_.string())));
        // From here on, files the program wants to show are recorded in desktop_ and no viewer
        // starts.
        QDesktopServices::setUrlHandler("file", &desktop_, "Open");
        form = &Start();
        ClosePopup();
        clients_ = DataDir() / "Clients.dat";
        MakeTable(clients_, 300);
    }
    ~TableCommandsTest() override {
        // Qt does not own the receiver, so the handler goes before desktop_ is destroyed with the
        // other members.
        QDesktopServices::unsetUrlHandler("file");
        ClosePopup();
        // The program goes before the table session is switched off, because its tables work
        // through that session.
        program.reset();
        tabledb::Session().SetActive(false);
        qputenv("XDG_DATA_HOME", savedDataHome_);
    }

    AddressTableDataModule& Tables() { return program->AddressTable(); }
    // Opens the table through "Open Database...".
    void OpenThroughMenu(const fs::path& file) {
        // The answer must be waiting before the command runs, since the file dialog is answered
        // inside Choose.
        dialogs.Answer(file.string());
        Choose("OpenAddressList1");
        // A failed assertion here leaves only this helper; the test itself goes on after it.
        ASSERT_EQ(G().AddressFileName, file.string());
    }
    std::vector<std::string> Recent() const { return form->RecentDatabases()->Names(); }
    std::string LastMessage() const {
        const auto texts = Messages();
        // Without any message this is empty text, so a test that expects one fails with a readable
        // comparison.
        return texts.empty() ? std::string() : texts.back();
    }
    // Closes the next window of the type at once, keeping its title and the table then open.
    template <typename Window>
    void CloseNext(std::vector<std::string>& seen) {
        // The callback runs when the window opens, so the entry shows which table was current at
        // that moment, for example "Larkspur Import Dialog on Clients.dat". The list is held by
        // reference and must outlive the window.
        OnModal<Window>([this, &seen](Window& window) {
            seen.push_back(window.windowTitle().toStdString() + " on " +
                           fs::path(G().AddressFileName).filename().string());
            window.reject();
        });
    }
    // Imports the source file through the next import wizard, keeping its title and the table
    // then open.
    void Import(std::vector<std::string>& seen, const fs::path& source) {
        // The source path is copied into the callback, which runs only later, when the command
        // opens the wizard.
        OnModal<transfer::TImportWizardForm>(
            [this, &seen, source](transfer::TImportWizardForm& wizard) {
                seen.push_back(wizard.windowTitle().toStdString() + " on " +
                               fs::path(G().AddressFileName).filename().string());
                wizard.SetSourceFile(QString::fromStdString(source.string()));
                EXPECT_TRUE(wizard.Run());
                // The files the tests import hold one address each; anything else means the fields
                // were not read as meant.
                EXPECT_EQ(wizard.Stats().added, 1) << wizard.StatisticsText().toStdString();
                wizard.accept();
            });
    }
    // Answers the next Excel options form: the direct writer, or the spreadsheet application.
    void ExcelOptions(bool throughApplication) {
        OnModal<transfer::TExcelExportOptsForm>(
            [this, throughApplication](transfer::TExcelExportOptsForm& options) {
                // Counted so that a test can show that the options really came up before the
                // export.
                ++excelOptionsShown_;
                options.ChooseApplication(throughApplication);
                options.Export();
            });
    }

    fs::path clients_;
    fs::path trashHome_;
    QByteArray savedDataHome_;
    DesktopFiles desktop_;
    int excelOptionsShown_ = 0;
};

TEST_F(TableCommandsTest, OpenTakesTheChosenTableAndPutsItFirstInTheRecentTables) {
    OpenThroughMenu(clients_);
    // Asserted, because the next lines read the first request.
    ASSERT_EQ(dialogs.FileRequests().size(), 1u);
    EXPECT_EQ(dialogs.FileRequests()[0].title, "Open Larkspur Database");
    EXPECT_FALSE(dialogs.FileRequests()[0].save);
    EXPECT_EQ(Tables().RecordCount(), 300);
    // The table opens sorted by last name.
    EXPECT_EQ(Tables().Module().tblAddress().IndexName(), "LAST");
    EXPECT_EQ(Recent().front(), clients_.string());
    EXPECT_EQ(form->MenuAction("MRUdbi0")->text().toStdString(), clients_.string());
    EXPECT_EQ(Component<QLabel>(*form, "lblPnlStatus")->text().toStdString(),
              clients_.string() + " ");
    EXPECT_TRUE(Messages().empty());

    // Cancelling the dialog changes nothing.
    dialogs.Answer("Cancel");
    Choose("OpenAddressList1");
    // The current table, not just the list of recent ones, must survive a cancelled dialog.
    EXPECT_EQ(G().AddressFileName, clients_.string());
}

TEST_F(TableCommandsTest, ATableWithoutItsExtendedNotesIsRebuiltOrReplacedByABlankTable) {
    const fs::path notes = addresses::CompanionFile(clients_, ".blb");
    // Makes sure the table had a notes file to begin with; otherwise removing it would prove
    // nothing.
    ASSERT_TRUE(fs::exists(notes));
    // The missing file is named as the table's data file names it.
    const std::string question =
        "The extended note file for this database (Clients.blb) doesn't exist.\r\nDo you want "
        "to load Clients.dat without any extended notes?";
    // No: a new blank table named with the first free number.
    fs::remove(notes);
    // Blank0.dat is taken, so the new table has to become Blank1.dat.
    MakeTable(Data() / "Blank0.dat", 0);
    dialogs.Answer(clients_.string());
    dialogs.Answer("No");
    Choose("OpenAddressList1");
    EXPECT_EQ(Messages(), std::vector<std::string>{question});
    EXPECT_EQ(G().AddressFileName, (Data() / "Blank1.dat").string());
    EXPECT_EQ(Tables().RecordCount(), 0);
    // Neither the table that was refused nor the blank one in its place gets into the recent
    // tables.
    EXPECT_TRUE(Recent().empty());

    // Yes: rebuilt with what its data file holds, then opened.
    dialogs.Answer(clients_.string());
    dialogs.Answer("Yes");
    Choose("OpenAddressList1");
    EXPECT_EQ(G().AddressFileName, clients_.string());
    EXPECT_EQ(Tables().RecordCount(), 300);
    // The rebuild makes a new notes file, so the question does not come up at the next opening.
    EXPECT_TRUE(fs::exists(addresses::CompanionFile(clients_, ".blb")));
}

TEST_F(TableCommandsTest, ReopeningTakesTheRecentTableOrSaysItIsGone) {
    const fs::path friends = DataDir() / "Friends.dat";
    MakeTable(friends, 12);
    OpenThroughMenu(friends);
    OpenThroughMenu(clients_);
    // The table opened last comes first.
    ASSERT_EQ(Recent(), (std::vector<std::string>{clients_.string(), friends.string()}));

    // The menu entries count from 0, so this is the second one, Clients.dat's neighbour
    // Friends.dat. Opening it moves it to the front and the list changes places.
    Choose("MRUdbi1");
    EXPECT_EQ(G().AddressFileName, friends.string());
    EXPECT_EQ(Tables().RecordCount(), 12);
    EXPECT_EQ(Recent(), (std::vector<std::string>{friends.string(), clients_.string()}));

    // A table deleted meanwhile: said so, nothing changes.
    addresses::DeleteTableFiles(clients_);
    dialogs.Answer("OK");
    Choose("MRUdbi1");
    EXPECT_EQ(LastMessage(), clients_.string() + " doesn't exist");
    EXPECT_EQ(G().AddressFileName, friends.string());
    // The entry stays in the list although its table is gone.
    EXPECT_EQ(Recent(), (std::vector<std::string>{friends.string(), clients_.string()}));
}

TEST_F(TableCommandsTest, NewMakesAnEmptyTableAndOpensIt) {
    OpenThroughMenu(clients_);
    const fs::path fresh = DataDir() / "Fresh.dat";
    dialogs.Answer(fresh.string());
    Choose("NewAddressList1");
    EXPECT_EQ(dialogs.FileRequests().back().title, "Enter Name for New Database");
    EXPECT_EQ(G().AddressFileName, fresh.string());
    // The new table replaces the 300 addresses as the open one.
    EXPECT_EQ(Tables().RecordCount(), 0);
    EXPECT_EQ(Component<QLabel>(*form, "lblPnlStatus")->text().toStdString(), fresh.string() + " ");
    // Creating a table does not add it to the recent tables.
    EXPECT_EQ(Recent(), std::vector<std::string>{clients_.string()});
}

TEST_F(TableCommandsTest, SaveAsCopiesTheOpenTableAndKeepsItCurrent) {
    OpenThroughMenu(clients_);
    const fs::path copy = DataDir() / "Copy.dat";
    dialogs.Answer(copy.string());
    // Answers the message that follows the copy.
    dialogs.Answer("OK");
    Choose("SaveAddressFileAs1");
    // The reference points into the list of requests, so no further file dialog may come while it
    // is used.
    const platform::FileRequest& request = dialogs.FileRequests().back();
    EXPECT_EQ(request.title, "Save Address List As");
    EXPECT_EQ(request.file_name, clients_.string());
    EXPECT_TRUE(request.save);
    // Counted in the copy's own file, since the program goes on showing Clients.dat.
    EXPECT_EQ(CountRecords(copy), 300);
    EXPECT_EQ(G().AddressFileName, clients_.string());
}

TEST_F(TableCommandsTest, TheOpenTableCannotBeDeletedByAnyName) {
    OpenThroughMenu(clients_);
    // The same file under another name: a link, as a user could pick it.
    const fs::path link = scratch / "elsewhere.dat";
    // The path differs but the file is the same, so comparing the names as text would not be
    // enough to protect the open table.
    fs::create_symlink(clients_, link);
    for (const fs::path& chosen : {clients_, link}) {
        // Names the chosen path in any failure, since both rounds run the same checks.
        SCOPED_TRACE(chosen.string());
        dialogs.Answer(chosen.string());
        dialogs.Answer("OK");
        Choose("DeleteAddressList1");
        EXPECT_EQ(LastMessage(), " You can't delete the current address list.");
        // Checked on the real file in both rounds: deleting through the link must not reach it
        // either.
        EXPECT_TRUE(fs::exists(clients_));
    }
    EXPECT_EQ(dialogs.FileRequests().back().title, "Select an Address List to delete");
}

TEST_F(TableCommandsTest, DeletingAnotherTableTrashesItsThreeFilesInAnyCaseAfterTheWarning) {
    OpenThroughMenu(clients_);
    const fs::path old = DataDir() / "Old.dat";
    MakeTable(old, 3);
    // Companions spelt in upper case are the table's too.
    const fs::path index = addresses::CompanionFile(old, ".idx");
    const fs::path notes = addresses::CompanionFile(old, ".blb");
    // The warning and the deletion must use the names as they are on the disk, since .idx and .IDX
    // are different files here.
    fs::rename(index, DataDir() / "Old.IDX");
    fs::rename(notes, DataDir() / "Old.BLB");
    const std::string warning = "Larkspur databases consist of three files\r\n" + old.string() +
                                "\r\n" + (DataDir() / "Old.IDX").string() + "\r\n" +
                                (DataDir() / "Old.BLB").string() +
                                "\r\n\r\nThis will delete all three files\r\nContinue?";

    // Not Yes: nothing goes.
    dialogs.Answer(old.string());
    dialogs.Answer("No");
    Choose("DeleteAddressList1");
    EXPECT_EQ(LastMessage(), warning);
    // After No the table must still be there, or the second half would have nothing to delete.
    EXPECT_TRUE(addresses::TableFileExists(old));

    // Three answers are needed this time: the file, the program's warning and the trash's own
    // question.
    dialogs.Answer(old.string());
    dialogs.Answer("Yes");
    dialogs.Answer("Yes");  // the trash's own confirmation
    Choose("DeleteAddressList1");
    EXPECT_EQ(LastMessage(), "Are you sure you want to send these 3 items to the Trash?");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(DataDir() / "Old.IDX"));
    EXPECT_FALSE(fs::exists(DataDir() / "Old.BLB"));
    // The index arrives in the scratch trash under its upper-case name, so it was moved there and
    // not erased.
    EXPECT_TRUE(fs::exists(trashHome_ / "Trash/files/Old.IDX"));
    EXPECT_EQ(G().AddressFileName, clients_.string());
}

TEST_F(TableCommandsTest, RenameCopiesTheTableOpensItAndRemovesTheOldFiles) {
    OpenThroughMenu(clients_);
    InputSeen input;
    // Sets up the answer to the name form before the command opens it, and keeps what the form
    // showed in input.
    AnswerInputForm(true, "Friends", &input);
    Choose("RenameCurrentDatabase1");
    EXPECT_EQ(input.label, "Enter a name for the Database");
    // The form starts with the table's name without folder and extension.
    EXPECT_EQ(input.start, "Clients");
    const fs::path friends = DataDir() / "Friends.dat";
    EXPECT_EQ(G().AddressFileName, friends.string());
    EXPECT_EQ(Tables().RecordCount(), 300);
    EXPECT_EQ(Recent().front(), friends.string());
    // Data, index and notes files all start with the table's name, so this one check covers
    // whatever a rename could leave behind.
    for (const std::string& name : FilesIn(DataDir()))
        EXPECT_FALSE(name.starts_with("Clients")) << name;
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TableCommandsTest, RenamingToItsOwnNameChangesNothing) {
    OpenThroughMenu(clients_);
    // Taken after the opening, so files that opening may add do not count as a change.
    const auto before = FilesIn(DataDir());
    AnswerInputForm(true, "Clients");
    Choose("RenameCurrentDatabase1");
    // A rename copies the table and then removes the old files. On its own name that would remove
    // the only copy, so nothing at all may be done.
    EXPECT_EQ(G().AddressFileName, clients_.string());
    EXPECT_EQ(FilesIn(DataDir()), before);
    EXPECT_EQ(Tables().RecordCount(), 300);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TableCommandsTest, ARenameToANameOutsideTheFolderIsRefused) {
    OpenThroughMenu(clients_);
    const auto before = FilesIn(DataDir());
    AnswerInputForm(true, "../Friends");
    dialogs.Answer("OK");
    Choose("RenameCurrentDatabase1");
    EXPECT_EQ(LastMessage(), "\"../Friends\" is not a valid file name");
    EXPECT_EQ(G().AddressFileName, clients_.string());
    EXPECT_EQ(FilesIn(DataDir()), before);
    // From the data folder, "../Friends" would end up here, one level above it.
    EXPECT_FALSE(fs::exists(DataDir().parent_path() / "Friends.dat"));
}

TEST_F(TableCommandsTest, RenamingOntoAnotherTableAsksFirst) {
    OpenThroughMenu(clients_);
    const fs::path friends = DataDir() / "Friends.dat";
    // Seven addresses against 300 make it plain which table is under the name afterwards.
    MakeTable(friends, 7);
    const std::string question = "Do you want to overwrite " + friends.string() + "?";

    AnswerInputForm(true, "Friends");
    dialogs.Answer("No");
    Choose("RenameCurrentDatabase1");
    EXPECT_EQ(LastMessage(), question);
    EXPECT_EQ(dialogs.Messages().back().title, "File Exists!");
    // After No, the table in the way is untouched and the open one keeps its name.
    EXPECT_EQ(CountRecords(friends), 7);
    EXPECT_EQ(G().AddressFileName, clients_.string());
    EXPECT_TRUE(fs::exists(clients_));

    AnswerInputForm(true, "Friends");
    dialogs.Answer("Yes");
    Choose("RenameCurrentDatabase1");
    EXPECT_EQ(G().AddressFileName, friends.string());
    // The 300 addresses have taken the place of the seven; the tables are not merged.
    EXPECT_EQ(Tables().RecordCount(), 300);
    EXPECT_FALSE(fs::exists(clients_));
}

TEST_F(TableCommandsTest, ARenameOntoAnotherTableWhoseCopyFailsKeepsBothTables) {
    OpenThroughMenu(clients_);
    const fs::path friends = DataDir() / "Friends.dat";
    MakeTable(friends, 7);
    // Lists the files of both tables; the same list afterwards also proves that no half-made copy
    // stayed.
    const auto before = FilesIn(DataDir());
    AnswerInputForm(true, "Friends");
    dialogs.Answer("Yes");  // overwrite Friends
    dialogs.Answer("No");   // the copy's error, not sent as a report
    {
        // The disk fills half-way through the copy: a file-size limit far below the table's.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        // Ignoring the signal makes a write past the limit fail with an error; otherwise the
        // signal would end the whole test process.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit goes down to 16384 bytes. The hard limit keeps its value, so an
        // ordinary user can raise the soft one again.
        const rlimit lowered{16384, limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        // Nothing else runs under the limit, because it holds for every file this process writes.
        Choose("RenameCurrentDatabase1");
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The signal is given back its former handling after the limit, so no write can meet the
        // limit with the signal active.
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(dialogs.Messages().back().kind, platform::MessageKind::Error);
    EXPECT_EQ(G().AddressFileName, clients_.string());
    EXPECT_EQ(Tables().RecordCount(), 300);
    EXPECT_EQ(FilesIn(DataDir()), before);
    ASSERT_TRUE(addresses::TableFileExists(friends));
    // The user had already agreed to overwrite, yet Friends.dat must keep its seven addresses
    // until the copy is complete.
    EXPECT_EQ(CountRecords(friends), 7);
}

TEST_F(TableCommandsTest, ARenameOntoATableSomeoneHasOpenKeepsBothAndSaysWhatToDo) {
    OpenThroughMenu(clients_);
    const fs::path friends = DataDir() / "Friends.dat";
    MakeTable(friends, 7);
    // A second table object in this process plays the other user and holds Friends.dat open during
    // the rename.
    tabledb::TLksTable other;
    other.SetTableName(friends.string());
    other.Open();
    AnswerInputForm(true, "Friends");
    dialogs.Answer("Yes");  // overwrite Friends
    dialogs.Answer("No");   // the error, not sent as a report
    Choose("RenameCurrentDatabase1");
    // Only the part that helps the user is compared, since the error carries more text around it.
    EXPECT_NE(dialogs.Messages().back().text.find(
                  "Friends.dat is open elsewhere: close it there, then try again."),
              std::string::npos)
        << dialogs.Messages().back().text;
    EXPECT_EQ(G().AddressFileName, clients_.string());
    EXPECT_EQ(Tables().RecordCount(), 300);
    // The other user's open table still reads its seven addresses.
    EXPECT_EQ(other.RecordCount(), 7);
    // Closed first, so that the count below reads the file with no one holding it.
    other.Close();
    EXPECT_EQ(CountRecords(friends), 7);
}

TEST_F(TableCommandsTest, ARenameWhoseCopyFailsKeepsTheOldTableOpen) {
    OpenThroughMenu(clients_);
    // A folder where the copy's data file would go: the copy cannot be made.
    fs::create_directories(DataDir() / "Blocked.dat");
    const auto before = FilesIn(DataDir());
    AnswerInputForm(true, "Blocked");
    dialogs.Answer("No");  // the copy's error, not sent as a report
    Choose("RenameCurrentDatabase1");
    // One message only: a folder in the way brings the copy's error and no question about
    // overwriting.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages().back().kind, platform::MessageKind::Error);
    EXPECT_NE(Messages()[0].find("Access denied to table '" + (DataDir() / "Blocked.dat").string()),
              std::string::npos)
        << Messages()[0];
    EXPECT_EQ(G().AddressFileName, clients_.string());
    // The rename must leave the old table open again and not merely remember its name.
    EXPECT_TRUE(Tables().Module().tblAddress().Active());
    EXPECT_EQ(Tables().RecordCount(), 300);
    // Asks only that nothing went away; the folder put in the way is in the list too.
    for (const std::string& name : before) EXPECT_TRUE(fs::exists(DataDir() / name)) << name;
}

TEST_F(TableCommandsTest, AppendAsksWithTheCountAndOffersToLoadTheDestination) {
    const fs::path twelve = DataDir() / "Twelve.dat";
    MakeTable(twelve, 12);
    OpenThroughMenu(twelve);
    // The answers in order: the destination, Yes to saving, OK to the report and Yes to loading
    // the destination.
    dialogs.Answer(clients_.string());
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    dialogs.Answer("Yes");
    Choose("AppendCurrentDatabaseto1");
    EXPECT_EQ(dialogs.FileRequests().back().title, "Select Destination List");
    // The whole list is compared, so an extra or a missing question fails the test, as does a
    // different order.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "Save 12 addresses from Twelve.dat to " + clients_.string() + "?\n\r\n\r",
                  "All Records appended to :" + clients_.string(),
                  "Do you want to load Clients.dat now?\r\n\r\n"}));
    EXPECT_EQ(G().AddressFileName, clients_.string());
    // 300 and 12 make 312, so the configuration record of Twelve.dat was not appended as an
    // address.
    EXPECT_EQ(Tables().RecordCount(), 312);
    // The table left keeps its twelve addresses and its configuration record.
    EXPECT_EQ(CountRecords(twelve), 13);
}

TEST_F(TableCommandsTest, AppendRefusesTheOpenTableAndAnEmptyOne) {
    OpenThroughMenu(clients_);
    const fs::path link = scratch / "same.dat";
    // The destination is the open table under another path, so it has to be recognised by the file
    // and not by its name.
    fs::create_symlink(clients_, link);
    dialogs.Answer(link.string());
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    Choose("AppendCurrentDatabaseto1");
    EXPECT_EQ(LastMessage(),
              link.string() + " is the current list name, please select another name");
    // Appending the table to itself would have doubled the count to 600.
    EXPECT_EQ(CountRecords(clients_), 300);

    const fs::path single = DataDir() / "Single.dat";
    MakeTable(single, 1);
    dialogs.Answer(single.string());
    // The file is chosen but the question is refused, so nothing may be written.
    dialogs.Answer("No");
    Choose("AppendCurrentDatabaseto1");
    EXPECT_EQ(LastMessage(),
              "Save 300 addresses from Clients.dat to " + single.string() + "?\n\r\n\r");
    EXPECT_EQ(CountRecords(single), 1);

    dialogs.Answer(DataDir().string() + "/Empty.dat");
    Choose("NewAddressList1");
    // One answer is enough: with no addresses to save, the command says so before it asks for a
    // destination.
    dialogs.Answer("OK");
    Choose("AppendCurrentDatabaseto1");
    EXPECT_EQ(LastMessage(), "No addresses to save");
}

// The copy kept before a rebuild or a replacing import: one that cannot be finished (a full
// disk) leaves none of its files to take up the room, and never removes what was there.
TEST(CopyTableFiles, ACopyThatFailsLeavesNoneOfItsFiles) {
    // This test needs no program and no real table: plain text files are enough, because the copy
    // works file by file.
    lks::testing::ScratchFolder folder;
    const fs::path table = folder.path() / "Clients.dat";
    lks::testing::WriteText(table, "records");
    // The index is spelt in upper case at the source, while the copy's index is expected in lower
    // case.
    lks::testing::WriteText(folder.path() / "Clients.IDX", "index");
    const fs::path copy = MakeSaveCopyName(table);
    // No saved copy exists yet, so the first number is 0.
    EXPECT_EQ(copy.filename(), "Clients_Sav_0.dat");
    fs::create_directory(folder.path() / "Clients_Sav_0.idx");  // the index cannot go there
    try {
        CopyTableFiles(table, copy);
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "the copy went through";
    } catch (const platform::FileWriteError& error) {
        // The error names the file that could not be written, which is the index and not the
        // table.
        EXPECT_EQ(error.path(), folder.path() / "Clients_Sav_0.idx");
    }
    EXPECT_FALSE(fs::exists(copy));
    // The folder was there before the copy, so cleaning up after the failure must not take it
    // away.
    EXPECT_TRUE(fs::is_directory(folder.path() / "Clients_Sav_0.idx"));
    EXPECT_EQ(lks::testing::ReadText(table), "records");

    fs::remove(folder.path() / "Clients_Sav_0.idx");
    // The same call goes through once the folder is gone, which shows that nothing else had
    // stopped it.
    CopyTableFiles(table, copy);
    EXPECT_EQ(lks::testing::ReadText(copy), "records");
}

TEST_F(TableCommandsTest, RebuildBacksUpToTheFirstFreeSaveNumberAndOffersTheRebuiltTable) {
    const fs::path other = DataDir() / "Other.dat";
    MakeTable(other, 5);
    OpenThroughMenu(other);
    // With the numbers 0 and 1 taken, the backup has to become Clients_Sav_2.dat and leave these
    // two alone.
    MakeTable(DataDir() / "Clients_Sav_0.dat", 0);
    MakeTable(DataDir() / "Clients_Sav_1.dat", 0);
    // The rebuild is for tables that lost a file.
    fs::remove(addresses::CompanionFile(clients_, ".idx"));
    // The answers in order: OK to the explanation, the table, Yes to the backup, OK to its report
    // and Yes to loading the result.
    dialogs.Answer("OK");
    dialogs.Answer(clients_.string());
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    dialogs.Answer("Yes");
    Choose("RebuildDatabase1");
    const fs::path backup = DataDir() / "Clients_Sav_2.dat";
    const auto texts = Messages();
    // Asserted, because the four texts are read by index below.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(texts[0].starts_with("This routine will attempt to build a new database"));
    EXPECT_EQ(texts[1], "Do you want to back up this database before rebuilding?");
    EXPECT_EQ(texts[2], "Database backed up to:" + backup.string());
    EXPECT_EQ(texts[3], "Do you want to load the newly rebuilt \r\nClients.dat?");
    EXPECT_EQ(dialogs.FileRequests().back().title, "Select an Address List to rebuild");
    EXPECT_TRUE(fs::exists(backup));
    EXPECT_EQ(G().AddressFileName, clients_.string());
    // All addresses come back although the index was gone, and a new index has been made.
    EXPECT_EQ(Tables().RecordCount(), 300);
    EXPECT_TRUE(fs::exists(addresses::CompanionFile(clients_, ".idx")));
    EXPECT_EQ(Recent().front(), clients_.string());
}

TEST_F(TableCommandsTest, RebuildWithoutLoadingGoesBackToTheTableThatWasOpen) {
    const fs::path other = DataDir() / "Other.dat";
    MakeTable(other, 5);
    OpenThroughMenu(other);
    // The same start as a full rebuild, but then No to the backup and No to loading the rebuilt
    // table.
    dialogs.Answer("OK");
    dialogs.Answer(clients_.string());
    dialogs.Answer("No");
    dialogs.Answer("No");
    Choose("RebuildDatabase1");
    EXPECT_EQ(G().AddressFileName, other.string());
    // The table open before the command is open again with its own five addresses.
    EXPECT_EQ(Tables().RecordCount(), 5);
    EXPECT_EQ(CountRecords(clients_), 300);
    // Without a backup not even the first save number is used.
    EXPECT_FALSE(addresses::TableFileExists(DataDir() / "Clients_Sav_0.dat"));

    // Cancel at the first question does nothing at all.
    dialogs.Answer("Cancel");
    Choose("RebuildDatabase1");
    // The one Cancel was used up and no other question asked for an answer.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(TableCommandsTest, OptimizeAsksThenRewritesTheTableAndKeepsItOpen) {
    OpenThroughMenu(clients_);
    // Declining comes first, while the table is as it was opened; the question's full text is
    // compared on this run.
    dialogs.Answer("No");
    Choose("OptimizeTable1");
    EXPECT_EQ(LastMessage(),
              "Optimizing the database will take a few minutes.\r\n\r\nNormal operations may "
              "work faster after optimization.\r\n\r\nDo you want to optimize the table now?");
    dialogs.Answer("Yes");
    Choose("OptimizeTable1");
    EXPECT_TRUE(Tables().Module().tblAddress().Active());
    // The rewritten table must hold every address and be open again without the user's doing.
    EXPECT_EQ(Tables().RecordCount(), 300);
    // The warning panel must not be left on the form when the work is over.
    EXPECT_TRUE(Component<QLabel>(*form, "pnlWarning")->isHidden());
}

TEST_F(TableCommandsTest, PostalCodeCountsWriteTheReportAndShowIt) {
    OpenThroughMenu(clients_);
    Choose("N4DigitCodes1");
    const fs::path report = Data() / "~zip.txt";
    ASSERT_EQ(desktop_.opened, std::vector<std::string>{report.string()});
    const std::string text = lks::testing::ReadText(report);
    // The first four digits are counted: 12345 gives 1234 a hundred times and 67890 gives 6789 two
    // hundred times. Counting the four digits after the dash would give 1234 the 200.
    EXPECT_NE(text.find(" 1234      100\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 6789      200\n"), std::string::npos) << text;
    EXPECT_TRUE(Messages().empty());

    // A desktop without a program for text files: no program is found on the PATH.
    QDesktopServices::unsetUrlHandler("file");
    const QByteArray path = qgetenv("PATH");
    fs::create_directories(scratch / "no-programs");
    // PATH now names an empty folder, so the desktop service has nothing to start for a text file.
    qputenv("PATH", QFile::encodeName(QString::fromStdString((scratch / "no-programs").string())));
    dialogs.Answer("OK");
    Choose("N5DigitZipCode1");
    // Put back before the checks, so that a failing check cannot leave the process with the empty
    // folder.
    qputenv("PATH", path);
    EXPECT_EQ(LastMessage(), "Can't start Notepad");
    // The report is complete even though it could not be shown; this time all five digits are
    // counted.
    EXPECT_NE(lks::testing::ReadText(report).find(" 12345      100\n"), std::string::npos)
        << lks::testing::ReadText(report);
}

TEST_F(TableCommandsTest, ImportingContactsReadsTheChosenContactFile) {
    OpenThroughMenu(clients_);
    // A file without contacts says so.
    const fs::path empty = Data() / "empty.vcf";
    lks::testing::WriteText(empty, "nothing here\r\n");
    // The import first asks where to; its own Cancel ends it before a file is asked for.
    const std::size_t asked = dialogs.FileRequests().size();
    AnswerQuestion(mrAbort);
    Choose("ImportAddressesFromOutlook1");
    EXPECT_EQ(dialogs.FileRequests().size(), asked);
    QuestionSeen question;
    // Merging is the question's second button, which answers mrNo.
    AnswerQuestion(mrNo, &question);  // merge with the current table
    dialogs.Answer(empty.string());
    dialogs.Answer("OK");
    Choose("ImportAddressesFromOutlook1");
    EXPECT_EQ(question.message, "Import Data");
    EXPECT_EQ(question.caption1, "Import to NEW file?");
    EXPECT_EQ(question.caption2, "Merge with Current File?");
    EXPECT_EQ(dialogs.FileRequests().back().title, "Select a Contact File");
    EXPECT_EQ(LastMessage(), "No contact information found.");

    // One with contacts asks first; No imports nothing.
    const fs::path cards = Data() / "friends.vcf";
    // Two cards with different names, so the count in the question below must be 2.
    lks::testing::WriteText(cards,
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\n"
                            "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe;Rick;;;\r\n"
                            "FN:Rick Roe\r\nEND:VCARD\r\n");
    AnswerQuestion(mrNo);
    dialogs.Answer(cards.string());
    dialogs.Answer("No");
    Choose("ImportAddressesFromOutlook1");
    EXPECT_EQ(LastMessage(), "We found 2 contacts.\r\n\r\nContinue?");
    // The cards were read to count them, but after No not one reaches the table.
    EXPECT_EQ(Tables().RecordCount(), 300);
}

TEST_F(TableCommandsTest, ImportAsksWhereToAndANewFileCanBeCancelled) {
    OpenThroughMenu(clients_);
    std::vector<std::string> wizards;
    const std::string wizard = "Larkspur Import Dialog";

    // The question's own Cancel, and Cancel in the name dialog of a new file: nothing imported.
    AnswerQuestion(mrAbort);
    Choose("Import1");
    QuestionSeen question;
    // New file is the first button, mrYes. The name dialog that follows is then cancelled, so no
    // table is made.
    AnswerQuestion(mrYes, &question);
    dialogs.Answer("Cancel");
    Choose("Import1");
    EXPECT_EQ(dialogs.FileRequests().back().title, "Name for new Database");
    EXPECT_EQ(question.message, "Import Data");
    EXPECT_EQ(question.caption1, "Import to NEW file?");
    EXPECT_EQ(question.caption2, "Append to Current File?");
    EXPECT_EQ(question.caption3, "Replace Contents of Current File");
    EXPECT_EQ(G().AddressFileName, clients_.string());

    // One new address, which the wizard imports.
    const fs::path source = scratch / "new.csv";
    // The headings are the table's own field names, so the wizard can match the columns by itself.
    lks::testing::WriteText(source, "LAST,FIRST\r\nNewman,Nia\r\n");
    // For this command mrNo means appending to the current table.
    AnswerQuestion(mrNo);
    Import(wizards, source);
    Choose("Import1");
    EXPECT_EQ(wizards, std::vector<std::string>{wizard + " on Clients.dat"});
    // This count matters below: the question about replacing names all 301 addresses.
    EXPECT_EQ(CountRecords(clients_), 301);  // appended
    // Replacing the contents is asked once more (the question also answers Cancel when it is
    // closed); No imports nothing, Yes opens the wizard, which replaces only once it runs.
    const std::string replace =
        "This will replace all 301 addresses in Clients.dat with the imported "
        "records.\r\n\r\nContinue?";
    AnswerQuestion(mrCancel);
    dialogs.Answer("No");
    Choose("Import1");
    EXPECT_EQ(LastMessage(), replace);
    EXPECT_EQ(dialogs.Messages().back().kind, platform::MessageKind::Warning);
    // The wizard must not have opened after No; the only entry is still that of the append.
    EXPECT_EQ(wizards.size(), 1u);
    AnswerQuestion(mrCancel);
    dialogs.Answer("Yes");
    CloseNext<transfer::TImportWizardForm>(wizards);
    Choose("Import1");
    ASSERT_EQ(wizards.size(), 2u);
    EXPECT_EQ(wizards.back(), wizard + " on Clients.dat");
    // Closed without importing, the wizard leaves every record.
    EXPECT_EQ(Tables().RecordCount(), 301);
    EXPECT_EQ(CountRecords(clients_), 301);
    // Run, it replaces them, and the copy it kept meanwhile goes.
    AnswerQuestion(mrCancel);
    dialogs.Answer("Yes");
    Import(wizards, source);
    Choose("Import1");
    EXPECT_EQ(wizards.size(), 3u);
    EXPECT_EQ(Tables().RecordCount(), 1);
    EXPECT_EQ(CountRecords(clients_), 1);
    // The copy is there for an import that goes wrong; after a successful one no file of it may
    // remain.
    for (const std::string& name : FilesIn(DataDir()))
        EXPECT_FALSE(name.starts_with("Clients_Sav_")) << name;
    // Into a new file: the new table is made current first.
    AnswerQuestion(mrYes);
    dialogs.Answer((DataDir() / "Wizard.dat").string());
    Import(wizards, source);
    Choose("Import1");
    EXPECT_EQ(wizards.back(), wizard + " on Wizard.dat");
    EXPECT_EQ(Tables().RecordCount(), 1);
    // Clients.dat keeps the one address left by the replacing import, so the new record went only
    // into Wizard.dat.
    EXPECT_EQ(CountRecords(clients_), 1);
    // Back to Clients.dat, so that the next title can show Imported.dat only if the command itself
    // changed the table.
    OpenThroughMenu(clients_);

    // A text import into a new file: the new table is made current first.
    const fs::path fresh = DataDir() / "Imported.dat";
    AnswerQuestion(mrYes, &question);
    dialogs.Answer(fresh.string());
    CloseNext<transfer::TGetImportFieldsForm>(wizards);
    Choose("ImportFromTextFile1");
    EXPECT_EQ(question.caption2, "Merge with Current File?");
    EXPECT_EQ(wizards.back(), "Read Import Fields on Imported.dat");
    EXPECT_EQ(G().AddressFileName, fresh.string());
}

TEST_F(TableCommandsTest, ExcelExportAsksBeforeReplacingAndReportsTheResult) {
    OpenThroughMenu(clients_);
    const fs::path sheet = Data() / "Clients.xlsx";

    // The direct writer writes a workbook whatever extension was typed.
    ExcelOptions(false);
    // An old extension is typed on purpose; the workbook must be saved as Clients.xlsx.
    dialogs.Answer((Data() / "Clients.xls").string());
    dialogs.Answer("OK");
    Choose("ExporttoExcelFile1");
    const platform::FileRequest& request = dialogs.FileRequests().back();
    EXPECT_EQ(request.title, "Select a name for the Excel File");
    // The name offered is built from the open table's name with the workbook's extension.
    EXPECT_EQ(request.file_name, "Clients.xlsx");
    EXPECT_EQ(request.filter, "Excel File    *.[xlsx]|*.xlsx|");
    EXPECT_EQ(LastMessage(), "300 records converted to: " + sheet.string());
    ASSERT_TRUE(fs::exists(sheet));
    EXPECT_EQ(lks::testing::ReadText(sheet).substr(0, 2), "PK");  // a workbook is a ZIP archive
    // The typed name must not appear as a second file.
    EXPECT_FALSE(fs::exists(Data() / "Clients.xls"));

    // The file is there now: asked first; No keeps it.
    lks::testing::WriteText(sheet, "mine");
    ExcelOptions(false);
    dialogs.Answer(sheet.string());
    dialogs.Answer("No");
    Choose("ExporttoExcelFile1");
    EXPECT_EQ(LastMessage(), sheet.string() + " already exists.\r\n\r\nOverwrite?");
    EXPECT_EQ(lks::testing::ReadText(sheet), "mine");

    // A file that cannot be written.
    const fs::path nowhere = Data() / "no folder" / "Clients.xlsx";
    ExcelOptions(false);
    dialogs.Answer(nowhere.string());
    dialogs.Answer("OK");
    dialogs.Answer("OK");
    Choose("ExporttoExcelFile1");
    EXPECT_EQ(LastMessage(), "Unable to save " + nowhere.string());
    // Three exports, and each asked for its options first.
    EXPECT_EQ(excelOptionsShown_, 3);
}

TEST_F(TableCommandsTest, ExcelExportGoesTheWayItsOptionsFormSays) {
    OpenThroughMenu(clients_);
    const fs::path sheet = Data() / "Clients.xls";

    // Closed without a choice: no file asked for, nothing written.
    OnModal<transfer::TExcelExportOptsForm>(
        [](transfer::TExcelExportOptsForm& options) { options.reject(); });
    Choose("ExporttoExcelFile1");
    EXPECT_EQ(dialogs.FileRequests().size(), 1u);  // the open of the table only
    EXPECT_TRUE(Messages().empty());

    // Through the spreadsheet application: here one that fails.
    const fs::path programs = scratch / "programs";
    fs::create_directories(programs);
    // A program that only fails, under the name the export starts. It lies alone in a folder that
    // becomes the whole PATH, so an installed office program cannot be found in its place.
    lks::testing::WriteText(programs / "soffice", "#!/bin/sh\nexit 1\n");
    // A script needs the execute permission, or the export would fail for another reason than the
    // one meant.
    fs::permissions(programs / "soffice", fs::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(QString::fromStdString(programs.string())));
    ExcelOptions(true);
    dialogs.Answer(sheet.string());
    dialogs.Answer("OK");
    dialogs.Answer("OK");
    Choose("ExporttoExcelFile1");
    qputenv("PATH", path);
    // Only the second form is counted; the one closed at the start did not go through
    // ExcelOptions.
    EXPECT_EQ(excelOptionsShown_, 1);
    // The spreadsheet application can write older and other formats, so more are offered here than
    // for the direct writer.
    EXPECT_EQ(dialogs.FileRequests().back().filter,
              "Excel File    *.[xlsx]|*.xlsx|Excel 97-2003 File    *.[xls]|*.xls|"
              "OpenDocument Spreadsheet    *.[ods]|*.ods|");
    EXPECT_EQ(LastMessage(), "Unable to save " + sheet.string());
    // The failed export must not leave an empty or partial file under the chosen name.
    EXPECT_FALSE(fs::exists(sheet));
}

TEST_F(TableCommandsTest, TextExportOpensTheFieldSelectionOnTheTable) {
    OpenThroughMenu(clients_);
    std::vector<std::string> windows;
    // The window is closed at once: the test is only about which window opens and on which table,
    // and no text file is written.
    CloseNext<transfer::TSelFieldsForm>(windows);
    Choose("ExporttoTextFile1");
    EXPECT_EQ(windows, std::vector<std::string>{"Export Address Data on Clients.dat"});
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace lks::shell

#include "table_commands_guitest.moc"
