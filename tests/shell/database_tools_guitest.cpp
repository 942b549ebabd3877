// The Database tab's search and tool windows on a real address table of a few hundred
// records: the quick search behind the three Search buttons, duplicate records, the table's
// backup and restore, the backup of all data, the ZIP+4 page and the check of the date fields,
// in the program as shipped (its own start-up wiring, in this process).
#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/warn_backup_form.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/database_program_support.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 300;

// The program on its table of that many numbered records.
class DatabaseTools : public DatabaseProgramTest {
  protected:
    TMainForm& Tools(const std::vector<AddressRow>& rows) { return StartOn(rows); }
};
class QuickSearch : public DatabaseTools {};
class DuplicateRecords : public DatabaseTools {};
class TableBackup : public DatabaseTools {};
class DataBackup : public DatabaseTools {};
class WebZip : public DatabaseTools {};
class CheckDateFormats : public DatabaseTools {};

// The next modal window: its object name is kept, then `act` runs on it (it must end it).
struct ModalWindow {
    std::string name;
    QString title;
};

void OnNextWindow(ModalWindow& seen, std::function<void(QDialog&)> act) {
    OnNextModal([&seen, act = std::move(act)](QWidget& window) {
        seen.name = window.objectName().toStdString();
        seen.title = window.windowTitle();
        auto* dialog = qobject_cast<QDialog*>(&window);
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

void Close(QDialog& dialog) {
    dialog.reject();
}

void ClickButton(const QObject& owner, const char* name) {
    Component<QAbstractButton>(owner, name)->click();
}

std::string EnvelopeText(TMainForm& form) {
    return Component<QTextEdit>(form, "AddressMemo")->toPlainText().toStdString();
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Types into the quick search and closes it.
void SearchFor(QDialog& search, const QString& text) {
    Component<QLineEdit>(search, "edInput")->setText(text);
    ClickButton(search, "CloseCMD");
}

TEST_F(QuickSearch, TheSearchButtonFindsTheRecordAndGivesItsAddressToTheEnvelope) {
    Tools(NumberedRows(kRecords));
    ModalWindow seen;
    OnNextWindow(seen, [](QDialog& search) { SearchFor(search, "last12"); });
    ClickButton(*form, "searchDibCMD");
    EXPECT_EQ(seen.name, "QuickSearchForm");
    EXPECT_EQ(Current("LAST"), "Last120");
    const std::string lines = Joined(Module().AddDbi().GetAddressLines());
    EXPECT_NE(lines.find("Last120"), std::string::npos) << lines;
    EXPECT_EQ(EnvelopeText(*form), lines);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(QuickSearch, TheOtherTabsSearchButtonsSearchTheTableWhileItIsTheAddressSource) {
    Tools(NumberedRows(kRecords));
    ASSERT_TRUE(G().DatabaseMode);
    for (const char* button : {"SearchBkCMD", "SearchCMD"}) {
        SCOPED_TRACE(button);
        GoTo("Last000");
        ModalWindow seen;
        OnNextWindow(seen, [](QDialog& search) { SearchFor(search, "Last2"); });
        ClickButton(*form, button);
        EXPECT_EQ(seen.name, "QuickSearchForm");
        EXPECT_EQ(Current("LAST"), "Last200");
        EXPECT_NE(EnvelopeText(*form).find("Last200"), std::string::npos);
    }
}

TEST_F(QuickSearch, WhileTheBookIsTheAddressSourceTheSearchButtonsSearchTheBook) {
    Tools(NumberedRows(20));
    // Visiting the Address Book tab makes the book the source of addresses.
    form->SelectTab(MainTab::AddressBook);
    ASSERT_FALSE(G().DatabaseMode);
    for (const char* button : {"SearchBkCMD", "SearchCMD"}) {
        SCOPED_TRACE(button);
        ModalWindow seen;
        OnNextWindow(seen, Close);
        ClickButton(*form, button);
        EXPECT_EQ(seen.name, "BookSrchForm");
    }
    EXPECT_EQ(Current("LAST"), "Last000");
}

TEST_F(DuplicateRecords, TheWindowFindsTheDuplicatesOfTheOpenTableAndDeletesThem) {
    std::vector<AddressRow> rows = NumberedRows(kRecords);
    for (int i = 0; i < 3; ++i)
        rows.push_back({{"LAST", "Twin"}, {"FIRST", "ann"}, {"CITY", "x"}, {"ZIP", "12345"}});
    Tools(rows);
    dialogs.Answer("Yes");  // delete them now
    dialogs.Answer("Yes");  // the tagged records of the list
    ModalWindow seen;
    OnNextWindow(seen, [](QDialog& window) {
        ClickButton(window, "FindDupesCMD");
        ClickButton(window, "CloseCMD");
    });
    Choose("ManageDuplicateEntries1");
    EXPECT_EQ(seen.name, "DuplicateForm");
    EXPECT_EQ(seen.title, "Manage Duplicate Records");
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].substr(0, 40), "2 probable duplicate records were found.");
    EXPECT_EQ(Table().RecordCount(), kRecords + 1);
    std::vector<std::string> last = Column("LAST");
    EXPECT_EQ(std::count(last.begin(), last.end(), "Twin"), 1);
}

// The search walks the whole table while the window is up. The displays of the current
// address keep quiet meanwhile (each change of the main window's title is a trip to the
// display) and show the record the walk returns to at its end.
TEST_F(DuplicateRecords, TheSearchWalksQuietlyAndTheTitleShowsTheRecordAfter) {
    std::vector<AddressRow> rows = NumberedRows(kRecords);
    for (int i = 0; i < 20; ++i)
        rows.push_back({{"LAST", "Twin"}, {"FIRST", "bo"}, {"CITY", "x"}, {"ZIP", "12345"}});
    Tools(rows);
    GoTo("Last012");
    const QString before = Form().windowTitle();
    ASSERT_NE(before.indexOf("ann Last012"), -1) << before.toStdString();
    int titles = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&Form(), &QWidget::windowTitleChanged, &Form(), [&titles] { ++titles; });
    dialogs.Answer("No");  // keep them for now
    ModalWindow seen;
    OnNextWindow(seen, [](QDialog& window) {
        ClickButton(window, "FindDupesCMD");
        ClickButton(window, "CloseCMD");
    });
    Choose("ManageDuplicateEntries1");
    QObject::disconnect(counting);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].substr(0, 41), "19 probable duplicate records were found.");
    EXPECT_EQ(Current("LAST"), "Last012");
    EXPECT_LE(titles, 2);
    EXPECT_EQ(Form().windowTitle(), before);
}

// The main grid goes on showing the table in its order after a record is deleted from the
// list: each row where the order puts it, the current record on its own row.
TEST_F(DuplicateRecords, DeletingTheSelectedCopyKeepsTheMainGridInItsOrder) {
    // Stored in the reverse of the LAST order, the copy of Last005 last.
    std::vector<AddressRow> rows = NumberedRows(20);
    std::reverse(rows.begin(), rows.end());
    rows.push_back(rows[14]);
    Tools(rows);
    GoTo("Last012");
    dialogs.Answer("No");   // keep the list for review
    dialogs.Answer("Yes");  // delete the selected record
    ModalWindow seen;
    OnNextWindow(seen, [](QDialog& window) {
        ClickButton(window, "FindDupesCMD");
        auto* list = Component<QTableView>(window, "dbgDup");
        const QRect copy = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, copy.center());
        ClickButton(window, "DeleteCMD");
        ClickButton(window, "CloseCMD");
    });
    Choose("ManageDuplicateEntries1");
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1], "Permanently delete record for: Last005?\r\r");
    ASSERT_EQ(Table().RecordCount(), 20);
    EXPECT_EQ(Table().IndexName(), "LAST");

    const auto* grid = Component<QTableView>(*form, "dbgMain");
    const QAbstractItemModel& shown = *grid->model();
    int last = -1;
    for (int column = 0; column < shown.columnCount(); ++column)
        if (shown.headerData(column, Qt::Horizontal).toString() == "LAST") last = column;
    ASSERT_GE(last, 0);
    ASSERT_EQ(shown.rowCount(), 20);
    for (int row = 0; row < shown.rowCount(); ++row) {
        char name[16];
        std::snprintf(name, sizeof name, "Last%03d", row);
        EXPECT_EQ(shown.index(row, last).data().toString().toStdString(), name) << row;
    }
    EXPECT_EQ(Table().RecNo(), std::stoi(Current("LAST").substr(4)) + 1);
    // The main window stays on the address the user was on.
    EXPECT_EQ(Current("LAST"), "Last012");
    // The record count under the grid follows the deletion.
    EXPECT_EQ(Component<QLabel>(*form, "lblRecCount")->text().toStdString(),
              "row# " + std::to_string(Table().RecNo()) + " of 20 ");
}

TEST_F(TableBackup, BackupAndRestoreWindowsWorkOnTheOpenTable) {
    Tools(NumberedRows(kRecords));
    const fs::path folder = Data() / "Backups";
    fs::create_directories(folder);
    ModalWindow seen;
    OnNextWindow(seen, [&folder](QDialog& window) {
        Component<QLineEdit>(window, "Edit1")->setText(QString::fromStdString(folder.string()));
        ClickButton(window, "BackupCMD");
    });
    dialogs.Answer("OK");
    Choose("BackupCurrentDatabase1");
    EXPECT_EQ(seen.name, "BackupCurrentTableForm");
    EXPECT_TRUE(fs::exists(folder / "Clients.zip"));

    QStringList listed;
    OnNextWindow(seen, [&listed](QDialog& window) {
        // The folder backed up to is remembered.
        auto* list = Component<QListWidget>(window, "ListBox1");
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        ClickButton(window, "CloseCMD");
    });
    Choose("RestorefromBackup1");
    EXPECT_EQ(seen.name, "RestoreTableForm");
    EXPECT_EQ(listed, QStringList{QString::fromStdString((folder / "Clients.zip").string())});
    EXPECT_EQ(Table().RecordCount(), kRecords);
}

TEST_F(TableBackup, ClosingWithTheBackupWarningAnsweredYesOpensTheTableBackup) {
    Tools(NumberedRows(10));
    G().WarnForBackUpData = true;
    ModalWindow seen;
    bool warned = false;
    OnModal<TWarnBackupForm>([&](TWarnBackupForm& warning) {
        warned = true;
        OnNextWindow(seen, Close);
        warning.BackUpCMD->click();
    });
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_TRUE(warned);
    EXPECT_EQ(seen.name, "BackupCurrentTableForm");
}

TEST_F(DataBackup, BothMenuItemsOpenTheBackupAndRestoreWindow) {
    Tools(NumberedRows(10));
    for (const char* item : {"BackupData1", "BackupData2"}) {
        SCOPED_TRACE(item);
        ModalWindow seen;
        OnNextWindow(seen, Close);
        Choose(item);
        EXPECT_EQ(seen.name, "TBkUpRestoreForm");
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DataBackup, ABrowsedFileComesBackIntoTheFolderTheUserChooses) {
    Tools(NumberedRows(10));
    lks::testing::ScratchFolder outside, backups, chosen;
    const fs::path notes = outside / "notes.txt";
    lks::testing::WriteText(notes, "my notes");
    ModalWindow seen;
    QString offered;
    OnNextWindow(seen, [&](QDialog& window) {
        offered = Component<QLineEdit>(window, "edBackupLocation")->text();
        Component<QCheckBox>(window, "cbData")->setChecked(false);
        Component<QCheckBox>(window, "cbBooks")->setChecked(false);
        // "Browse for Files" opens the file dialog of the system.
        OnNextModal([&notes](QWidget& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(files, nullptr);
            files->selectFile(QString::fromStdString(notes.string()));
            static_cast<QDialog*>(files)
                ->accept();  // through the dialog: the override is protected
        });
        ClickButton(window, "BrowseCMD");
        Component<QLineEdit>(window, "edBackupLocation")
            ->setText(QString::fromStdString(backups.path().string()));
        ClickButton(window, "BackupCMD");
    });
    dialogs.Answer("Yes");  // "We are about to backup 1 ..."
    dialogs.Answer("OK");   // "1 files archived to: ..."
    Choose("BackupData1");
    EXPECT_EQ(seen.name, "TBkUpRestoreForm");
    EXPECT_NE(offered, "A:\\");
    EXPECT_TRUE(offered.startsWith('/') && offered.endsWith("/Larkspur Backups/"))
        << offered.toStdString();
    ASSERT_TRUE(fs::exists(backups / "lksv2bk.zip")) << Joined(Messages());

    lks::testing::WriteText(notes, "changed");
    OnNextWindow(seen, [&](QDialog& window) {
        ClickButton(window, "SelRestoreDirCMD");
        auto* list = Component<QListWidget>(window, "lbRestoreFiles");
        ASSERT_EQ(list->count(), 1);
        list->setCurrentRow(0);
        ClickButton(window, "RestoreCMD");
    });
    dialogs.Answer(backups.path().string());  // the folder to restore from
    dialogs.Answer("Yes");                    // restore from this backup
    dialogs.Answer("Yes");                    // choose a folder for notes.txt
    dialogs.Answer(chosen.path().string());
    dialogs.Answer("OK");  // "1 files restored from: ..."
    Choose("BackupData1");
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_TRUE(messages[3].starts_with("These files of the backup have no place")) << messages[3];
    EXPECT_TRUE(messages[4].starts_with("1 files restored from: ")) << messages[4];
    EXPECT_EQ(lks::testing::ReadText(chosen / "notes.txt"), "my notes");
    EXPECT_EQ(lks::testing::ReadText(notes), "changed");
}

TEST_F(DataBackup, TheBackupFolderComesFromTheFolderPicker) {
    Tools(NumberedRows(10));
    dialogs.Answer("/srv/backups");
    ModalWindow seen;
    QString location;
    OnNextWindow(seen, [&location](QDialog& window) {
        ClickButton(window, "SelBackupFolderCMD");
        location = Component<QLineEdit>(window, "edBackupLocation")->text();
        window.reject();
    });
    Choose("BackupData1");
    ASSERT_EQ(dialogs.FolderRequests().size(), 1u);
    EXPECT_EQ(dialogs.FolderRequests()[0].title, "Select Folder");
    EXPECT_EQ(dialogs.FolderRequests()[0].status_text, "Plase select folder");
    EXPECT_EQ(location, "/srv/backups/");
}

TEST_F(WebZip, EveryTabsHelpMenuOpensTheVerificationPage) {
    Tools(NumberedRows(10));
    for (const char* item : {"WebZip4Verification1", "WebZip4Verification2", "WebZip4Verification3",
                             "WebZip4Verification4", "WebZip4Verification5"}) {
        SCOPED_TRACE(item);
        ModalWindow seen;
        OnNextWindow(seen, [](QDialog& page) { ClickButton(page, "CloseCMD"); });
        Choose(item);
        EXPECT_EQ(seen.name, "WebZipForm");
        EXPECT_EQ(seen.title, "Web Zip + 4 Verification");
    }
}

TEST_F(CheckDateFormats, PutsTheDatesOfEveryRecordInOrderAndShowsTheFirstRecord) {
    std::vector<AddressRow> rows = NumberedRows(kRecords);
    rows[5]["ENTDATE"] = "01/05/0098";
    rows[6]["LASTUSED"] = "02/29/0096";
    rows[7]["MISCDATE"] = "07/04/2021";
    rows[250]["MISCDATE2"] = "12/31/0049";
    Tools(rows);
    GoTo("Last150");
    Choose("ScanDateFormats1");
    const std::vector<std::string> entered = Column("ENTDATE");
    EXPECT_EQ(entered[5], "01/05/1998");
    EXPECT_EQ(Column("LASTUSED")[6], "02/29/1996");
    EXPECT_EQ(Column("MISCDATE")[7], "07/04/2021");
    EXPECT_EQ(Column("MISCDATE2")[250], "12/31/2049");
    EXPECT_EQ(entered[0], "");
    EXPECT_EQ(Current("LAST"), "Last000");
    EXPECT_EQ(Table().IndexName(), "LAST");
    EXPECT_TRUE(Component<QLabel>(*form, "pnlWarning")->isHidden());
    EXPECT_TRUE(Messages().empty());
}

// The main window alone, without the address data the program as shipped always makes: the
// commands that need it say they are not there rather than fail.
TEST(StandIn, WithoutTheAddressTableTheCommandsSaySoAndOpenNothing) {
    MainFormHarness h;
    TMainForm& form = h.Create();
    for (const char* handler : {"ManageDuplicateEntries1Click", "ScanDateFormats1Click",
                                "BackupCurrentDatabase1Click", "searchDibCMDClick"}) {
        h.dialogs.Answer("OK");
        form.RunCommand(handler);
    }
    EXPECT_EQ(MessageTexts(h.dialogs),
              (std::vector<std::string>{
                  "\"Manage Duplicate Entries...\" is not available in this version of Larkspur "
                  "yet.",
                  "\"Check Date Formats\" is not available in this version of Larkspur yet.",
                  "\"Backup Current Database...\" is not available in this version of Larkspur "
                  "yet.",
                  "\"Search\" is not available in this version of Larkspur yet."}));
}

}  // namespace
}  // namespace lks::shell::testing
