// "Back Up and Restore" of the program as it ships, restoring a backup of the address table
// that is open: the table's data, index and notes files come back together, and the table is
// the open one again afterwards, as it was when it was backed up.
#include "addresses/address_data_module.h"
#include "tabledb/table.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <set>
#include <string>

#include "exchange/forms/bkup_restore_form.h"
#include "platform/ini_file.h"
#include "shell/address_table_data_module.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "shell/main_form.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

class RestoreOpenTableTest : public testing::ProgramTest {
  protected:
    tabledb::TLksTable& Table() { return program->AddressTable().Module().tblAddress(); }

    // The last names of the table's records, walked in its index's order.
    std::multiset<std::string> Names() {
        std::multiset<std::string> names;
        tabledb::TLksTable& table = Table();
        for (table.First(); !table.Eof(); table.Next())
            names.insert(table.FieldByName("LAST").AsString());
        return names;
    }

    void InBackupWindow(const std::function<void(exchange::TBkUpRestoreForm&)>& action) {
        bool shown = false;
        testing::OnModal<exchange::TBkUpRestoreForm>([&](exchange::TBkUpRestoreForm& form) {
            shown = true;
            action(form);
            if (form.isVisible()) form.reject();
        });
        Form().MenuAction("BackupData1")->trigger();
        EXPECT_TRUE(shown);
    }

    std::vector<std::string> DataFolderTables() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Data() / "Data"))
            if (entry.path().extension() == ".dat") names.push_back(entry.path().filename());
        return names;
    }
};

TEST_F(RestoreOpenTableTest, TheOpenTableIsRestoredWholeAndOpenAgain) {
    Start();
    Form().SelectTab(MainTab::Database);
    const std::string tableFile = Form().Environment().globals.AddressFileName;
    ASSERT_FALSE(tableFile.empty());
    const std::multiset<std::string> before = Names();
    ASSERT_GT(before.size(), 2u);
    const fs::path backups = scratch.path() / "backups";
    fs::create_directories(backups);

    InBackupWindow([&](exchange::TBkUpRestoreForm& form) {
        form.findChild<QLineEdit*>("edBackupLocation")
            ->setText(QString::fromStdString(backups.string()));
        dialogs.Answer("Yes");  // we are about to back up
        dialogs.Answer("OK");   // files archived
        form.BackupCMDClick();
    });
    ASSERT_TRUE(fs::exists(backups / "lksv2bk.zip"));

    // A record deleted after the backup.
    Table().First();
    const std::string deleted = Table().FieldByName("LAST").AsString();
    Table().Delete();
    ASSERT_EQ(Names().size(), before.size() - 1);

    InBackupWindow([&](exchange::TBkUpRestoreForm& form) {
        form.findChild<QLineEdit*>("edRestoreFileDir")
            ->setText(QString::fromStdString(backups.string()));
        form.FillRestoreList();
        form.findChild<QListWidget*>("lbRestoreFiles")->setCurrentRow(0);
        dialogs.Answer("Yes");  // restore from this backup
        dialogs.Answer("OK");   // files restored
        testing::OnModal<QMessageBox>([](QMessageBox& box) {
            box.button(QMessageBox::YesToAll)->click();  // overwrite the existing files
        });
        form.RestoreCMDClick();
    });
    for (const auto& message : dialogs.Messages())
        EXPECT_EQ(message.text.find("Unable to write to"), std::string::npos) << message.text;
    ASSERT_TRUE(dialogs.Messages().back().text.find(" files restored from: ") != std::string::npos)
        << dialogs.Messages().back().text;
    EXPECT_EQ(dialogs.Messages().back().text.find("not restored"), std::string::npos)
        << dialogs.Messages().back().text;

    // The table is the one of the backup, its index and data of the same time: the deleted
    // record is back, once.
    EXPECT_EQ(Form().Environment().globals.AddressFileName, tableFile);
    ASSERT_TRUE(Table().Active());
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Table().RecordCount(), static_cast<int>(before.size()));
    EXPECT_EQ(Names().count(deleted), before.count(deleted));
    // The stand-in table is gone again.
    EXPECT_EQ(DataFolderTables(), (std::vector<std::string>{fs::path(tableFile).filename()}));
}

// A restore folder typed in and ended with Enter lists the backups it holds.
TEST_F(RestoreOpenTableTest, ATypedRestoreFolderListsItsBackups) {
    Start();
    Form().SelectTab(MainTab::Database);
    const fs::path backups = scratch.path() / "backups";
    fs::create_directories(backups);
    InBackupWindow([&](exchange::TBkUpRestoreForm& form) {
        form.findChild<QLineEdit*>("edBackupLocation")
            ->setText(QString::fromStdString(backups.string()));
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        form.BackupCMDClick();
    });
    InBackupWindow([&](exchange::TBkUpRestoreForm& form) {
        auto* folder = form.findChild<QLineEdit*>("edRestoreFileDir");
        auto* list = form.findChild<QListWidget*>("lbRestoreFiles");
        folder->selectAll();
        QTest::keyClicks(folder, QString::fromStdString(backups.string() + "/"));
        QTest::keyClick(folder, Qt::Key_Return);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), "lksv2bk.zip");
    });
}

// The settings file restored from a backup is the one the program leaves behind when it ends:
// what the running program held in memory does not overwrite it at close.
TEST_F(RestoreOpenTableTest, TheRestoredSettingsFileIsKeptWhenTheProgramEnds) {
    const fs::path oldLetters = scratch.path() / "old letters";
    const fs::path newLetters = scratch.path() / "new letters";
    fs::create_directories(oldLetters);
    fs::create_directories(newLetters);
    platform::IniFile ini(Ini());
    ini.WriteString("PREFERENCES", "Warn for Back Up Data", "0");
    ini.WriteString("DIRECTORIES", "Editor Directory", oldLetters.string() + "/");
    ini.WriteString("DIRECTORIES", "Export Directory", oldLetters.string() + "/");
    ini.WriteString("VIEW OPTIONS", "Show Database - Address Book Label", "1");
    ini.WriteString("OPTIONS", "Last File Name", (oldLetters / "Offer.rtf").string());
    ini.Save();
    Start();
    const fs::path backups = scratch.path() / "backups";
    fs::create_directories(backups);
    InBackupWindow([&](exchange::TBkUpRestoreForm& form) {
        form.findChild<QLineEdit*>("edBackupLocation")
            ->setText(QString::fromStdString(backups.string()));
        form.findChild<QCheckBox*>("cbConfig")->setChecked(true);  // the settings file
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        form.BackupCMDClick();
    });

    // The settings change after the backup, in the file and in the running program.
    Globals& g = Form().Environment().globals;
    g.EditorDir = newLetters.string() + "/";
    g.ExportDir = newLetters.string() + "/";
    Form().Environment().settings.Update("test", [&](platform::IniFile& file) {
        file.WriteString("DIRECTORIES", "Editor Directory", g.EditorDir);
        file.WriteString("DIRECTORIES", "Export Directory", g.ExportDir);
        file.WriteString("OPTIONS", "Last File Name", (newLetters / "Later.rtf").string());
    });

    InBackupWindow([&](exchange::TBkUpRestoreForm& form) {
        form.findChild<QLineEdit*>("edRestoreFileDir")
            ->setText(QString::fromStdString(backups.string()));
        form.FillRestoreList();
        form.findChild<QListWidget*>("lbRestoreFiles")->setCurrentRow(0);
        dialogs.Answer("Yes");
        dialogs.Answer("OK");
        testing::OnModal<QMessageBox>(
            [](QMessageBox& box) { box.button(QMessageBox::YesToAll)->click(); });
        form.RestoreCMDClick();
    });
    ASSERT_NE(dialogs.Messages().back().text.find(" files restored from: "), std::string::npos)
        << dialogs.Messages().back().text;
    EXPECT_EQ(platform::IniFile(Ini()).ReadString("DIRECTORIES", "Editor Directory", ""),
              oldLetters.string() + "/");

    EXPECT_TRUE(Form().close());
    program.reset();
    const platform::IniFile left(Ini());
    EXPECT_EQ(left.ReadString("DIRECTORIES", "Editor Directory", ""), oldLetters.string() + "/");
    EXPECT_EQ(left.ReadString("DIRECTORIES", "Export Directory", ""), oldLetters.string() + "/");
    EXPECT_EQ(left.ReadString("OPTIONS", "Last File Name", ""),
              (oldLetters / "Offer.rtf").string());
}

}  // namespace
}  // namespace lks::shell
