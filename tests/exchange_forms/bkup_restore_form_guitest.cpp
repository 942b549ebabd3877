/*
 * Runs the backup and restore window as a user would, with folders typed into its fields, buttons
 * clicked and the dialogs answered from a script. BackupFormTest sets up a small program folder
 * and the services that the form works through; the tests exchange single services before they
 * build a form. Answers must be queued before the click, because the click runs the whole backup
 * or restore, dialogs included. The tests then compare the dialog texts, the files on disk and the
 * saved settings.
 */
#include "exchange/forms/bkup_restore_form.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <filesystem>
#include "tests/qt_test_application.h"

#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/scripted_dialogs.h"
#include "shell/core/backup_window_services.h"
#include "shell/core/globals.h"
#include "shell/core/settings_file.h"
#include "tests/exchange/legacy_set_writer.h"
#include "tests/platform/scratch_folder.h"

namespace lks::exchange {
namespace {

namespace fs = std::filesystem;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WriteText;

// Qt needs its application object before the first widget, so the fixture's constructor calls this
// before a test can build a form.
QApplication& App() {
    return lks::testing::TestApplication();
}

// The order of the members matters: settings takes its path from program, and backup_settings
// refers to settings. Forms receive pointers to these members and so must not outlive the fixture;
// the tests keep them as locals.
struct BackupFormTest : ::testing::Test {
    ScratchFolder program;
    ScratchFolder destination;
    shell::Globals globals;
    shell::SettingsFile settings{program / "Larkspur.INI"};
    shell::IniBackupSettings backup_settings{settings};
    platform::ScriptedDialogs dialogs;
    std::vector<std::string> overwrite_texts;
    std::string log_shown;

    BackupFormTest() {
        App();
        const std::string base = program.path().string() + "/";
        globals.ProgramDir = base;
        globals.AddBooksDir = base + "AddBooks/";
        globals.ConfigDir = base + "Config/";
        globals.TemplateDir = base + "Templates/";
        globals.ReportsDir = base + "Reports/";
        globals.LayoutsDir = base + "Layouts/";
        globals.EmailBooksDir = base + "EmailBooks/";
        globals.FaxBooksDir = base + "FaxBooks/";
        globals.FiltersDir = base + "Filters/";
        for (const char* f : {"Data", "AddBooks", "Config", "Reports"})
            fs::create_directories(program / f);
        WriteText(program / "Data/ADDRESS.DAT", "data");
        WriteText(program / "Data/ADDRESS.IDX", "index");
        WriteText(program / "AddBooks/Friends.bks", "book");
        // Belongs to the Config group, which is not ticked at the start; the other three files
        // make up the first list.
        WriteText(program / "Config/colors.cfg", "cfg");
    }

    // Gives a full set of services that never waits for a user. A test may change single fields
    // and then moves the set into its form. The calls that release and reopen the address table
    // are left unset, so a restore skips an open table unless the test supplies them.
    BackupFormServices Services(const std::string& open_file = {}) {
        BackupFormServices s;
        s.folders = shell::BackupFoldersOf(globals);
        s.background = globals.GradientBeginColor;
        s.settings = &backup_settings;
        s.dialogs = &dialogs;
        s.open_address_file = open_file;
        s.choose_files = [](const std::string&) {
            // A file outside the program folder, as a user could add with Browse.
            return std::vector<std::string>{"/etc/hostname"};
        };
        s.ask_overwrite = [this](const std::string& text) {
            overwrite_texts.push_back(text);
            // All settles the matter for the rest of the restore, so tests need no overwrite
            // answers in their scripts.
            return OverwriteAnswer::All;
        };
        s.show_log = [this](const std::string& text) { log_shown = text; };
        s.is_cd_folder = [](const std::string&) { return false; };
        return s;
    }

    static void SetFolder(TBkUpRestoreForm& form, const char* edit, const std::string& folder) {
        // Widgets are found by object name. A wrong name gives null here, so renaming a field in
        // the form breaks the tests at this point.
        form.findChild<QLineEdit*>(edit)->setText(QString::fromStdString(folder));
    }

    // Backs up into `destination`, answering `answer` to "We are about to backup".
    void BackUp(TBkUpRestoreForm& form, const char* answer) {
        // Both answers are queued before the click. The second one is for the result message,
        // which appears even after a No to the first.
        SetFolder(form, "edBackupLocation", destination.path().string());
        dialogs.Answer(answer);
        dialogs.Answer("OK");
        form.BackupCMDClick();
    }

    // Compares bare file names in list order, since the scratch folder's path differs from run to
    // run.
    std::vector<std::string> Listed(TBkUpRestoreForm& form) {
        std::vector<std::string> names;
        auto* list = form.findChild<QListWidget*>("lbFiles");
        for (int i = 0; i < list->count(); ++i)
            names.push_back(fs::path(list->item(i)->text().toStdString()).filename().string());
        return names;
    }
};

// Three files at the start, one from Browse and one from Config make five. Unticking Data takes
// away its two and leaves the browsed file where it was, between Friends.bks and colors.cfg, so
// the form has to know which files came from which group.
TEST_F(BackupFormTest, StartsWithTheTickedGroupsAndUntickingRemovesOnlyThem) {
    TBkUpRestoreForm form(Services());
    EXPECT_EQ(Listed(form),
              (std::vector<std::string>{"ADDRESS.DAT", "ADDRESS.IDX", "Friends.bks"}));
    EXPECT_EQ(form.findChild<QLabel*>("lblFiles")->text(), "Files to Backup: 3       ");
    form.BrowseCMDClick();
    form.findChild<QCheckBox*>("cbConfig")->setChecked(true);
    EXPECT_EQ(Listed(form).size(), 5u);
    form.findChild<QCheckBox*>("cbData")->setChecked(false);
    EXPECT_EQ(Listed(form), (std::vector<std::string>{"Friends.bks", "hostname", "colors.cfg"}));
}

TEST_F(BackupFormTest, BacksUpAndSavesTheSettingsOnClose) {
    WriteText(destination / "mine.txt", "not ours");
    TBkUpRestoreForm form(Services());
    SetFolder(form, "edBackupLocation", destination.path().string() + "/");
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    form.BackupCMDClick();
    const std::string archive = destination.path().string() + "/lksv2bk.zip";
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    // The three files hold 4 + 5 + 4 = 13 bytes, so the total is rounded up to a whole kb and not
    // down to 0.
    EXPECT_EQ(dialogs.Messages()[0].text,
              "We are about to backup 3 files totaling 1 kb.\r\n\r\nContinue?\r\n");
    EXPECT_EQ(dialogs.Messages()[1].text, "3 files archived to: \r\n" + archive);
    EXPECT_TRUE(ReadArchiveComment(archive).starts_with("Archived: "));
    EXPECT_EQ(ReadText(destination / "mine.txt"), "not ours");
    // Read while the form is still open: by now the click on backup has already saved the folder.
    const auto ini = settings.Open();
    EXPECT_EQ(ini.ReadString("BACK UP", "Backup to Folder", ""), destination.path().string() + "/");
}

TEST_F(BackupFormTest, AnsweringNoArchivesNothing) {
    TBkUpRestoreForm form(Services());
    BackUp(form, "No");
    EXPECT_TRUE(dialogs.Messages()[1].text.starts_with("0 files archived to: "));
}

TEST_F(BackupFormTest, RestoresTheZipArchiveAndSkipsTheOpenTable) {
    {
        TBkUpRestoreForm form(Services());
        BackUp(form, "Yes");
    }
    WriteText(program / "Data/ADDRESS.IDX", "changed");
    WriteText(program / "AddBooks/Friends.bks", "changed");
    // Names the address data as the open file. No call to release the table is given, so the form
    // has to leave the table alone.
    TBkUpRestoreForm form(Services((program / "Data/ADDRESS.DAT").string()));
    SetFolder(form, "edRestoreFileDir", destination.path().string());
    form.FillRestoreList();
    auto* list = form.findChild<QListWidget*>("lbRestoreFiles");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    dialogs.Answer("Yes");  // restore from this backup
    dialogs.Answer("OK");   // the open table is skipped
    dialogs.Answer("OK");   // files restored
    form.RestoreCMDClick();
    const auto& texts = dialogs.Texts();
    // The two messages of the backup are in the same list, so the texts of the restore are counted
    // from its end.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_TRUE(texts[texts.size() - 3].starts_with("This backup was: Archived: "));
    // Said once for the table: its index is left out with its data, never restored alone.
    EXPECT_EQ(texts[texts.size() - 2],
              "Unable to write to " + (program / "Data/ADDRESS.DAT").string() +
                  "\r\nThis file is currently open in Larkspur.\r\n\r\n"
                  "This file will be skipped in this restore\r\nIts index and notes files are "
                  "skipped with it, so that the table stays whole.");
    // The archive holds three files; with the data and its index skipped, only Friends.bks is
    // left.
    EXPECT_TRUE(texts.back().starts_with("1 files restored from: "));
    EXPECT_EQ(ReadText(program / "Data/ADDRESS.IDX"), "changed");
    EXPECT_EQ(ReadText(program / "AddBooks/Friends.bks"), "book");
}

// With the program's help the open table is let go while its files are replaced, and opened
// again afterwards: all of its files come back from the backup.
TEST_F(BackupFormTest, RestoresTheOpenTableWholeWhenTheProgramLetsItGo) {
    {
        TBkUpRestoreForm form(Services());
        BackUp(form, "Yes");
    }
    WriteText(program / "Data/ADDRESS.DAT", "changed data");
    WriteText(program / "Data/ADDRESS.IDX", "changed");
    std::vector<std::string> steps;
    BackupFormServices services = Services((program / "Data/ADDRESS.DAT").string());
    services.release_address_table = [&] {
        steps.push_back("release");
        return true;
    };
    services.reopen_address_table = [&] {
        // Reads the file at the moment of reopening. "reopen data" therefore proves that the
        // backup's contents were in place before the table was opened again.
        steps.push_back("reopen " + ReadText(program / "Data/ADDRESS.DAT"));
    };
    TBkUpRestoreForm form(std::move(services));
    SetFolder(form, "edRestoreFileDir", destination.path().string());
    form.FillRestoreList();
    form.findChild<QListWidget*>("lbRestoreFiles")->setCurrentRow(0);
    // Two answers are enough, for the question and the result: with the table released there is no
    // message about a skipped file.
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    form.RestoreCMDClick();
    EXPECT_TRUE(dialogs.Texts().back().starts_with("3 files restored from: "));
    EXPECT_EQ(steps, (std::vector<std::string>{"release", "reopen data"}));
    EXPECT_EQ(ReadText(program / "Data/ADDRESS.IDX"), "index");

    // A table that cannot be let go keeps all its files.
    WriteText(program / "Data/ADDRESS.DAT", "changed data");
    WriteText(program / "Data/ADDRESS.IDX", "changed");
    steps.clear();
    BackupFormServices refusing = Services((program / "Data/ADDRESS.DAT").string());
    refusing.release_address_table = [&] {
        steps.push_back("release");
        return false;
    };
    // Must not run: a table that was never let go must not be opened a second time.
    refusing.reopen_address_table = [&] { steps.push_back("reopen"); };
    TBkUpRestoreForm again(std::move(refusing));
    SetFolder(again, "edRestoreFileDir", destination.path().string());
    again.FillRestoreList();
    again.findChild<QListWidget*>("lbRestoreFiles")->setCurrentRow(0);
    // Three answers this time, since the message about the skipped table comes back.
    dialogs.Answer("Yes");
    dialogs.Answer("OK");
    dialogs.Answer("OK");
    again.RestoreCMDClick();
    EXPECT_EQ(steps, (std::vector<std::string>{"release"}));
    EXPECT_EQ(ReadText(program / "Data/ADDRESS.DAT"), "changed data");
    EXPECT_EQ(ReadText(program / "Data/ADDRESS.IDX"), "changed");
}

// The progress line is gone when the result is told; it does not stand at the last file's
// percentage under the message.
TEST_F(BackupFormTest, TheProgressLineIsGoneWhenTheResultIsTold) {
    // Notes at each message whether the progress line can be seen, then lets the script answer as
    // usual. The panel is null until the form exists, because the form needs the dialogs first.
    struct WatchingDialogs : platform::ScriptedDialogs {
        QLabel* panel = nullptr;
        std::vector<bool> shown;
        platform::DialogResult ShowMessage(const platform::MessageRequest& request) override {
            if (panel != nullptr) shown.push_back(panel->isVisible());
            return ScriptedDialogs::ShowMessage(request);
        }
    } watching;
    BackupFormServices services = Services();
    services.dialogs = &watching;
    TBkUpRestoreForm form(std::move(services));
    // A child widget never counts as visible while its window is hidden, so without this both
    // samples would be false.
    form.show();
    watching.panel = form.findChild<QLabel*>("pnlWarning");
    SetFolder(form, "edBackupLocation", destination.path().string());
    watching.Answer("Yes");
    watching.Answer("OK");
    form.BackupCMDClick();
    ASSERT_EQ(watching.Texts().size(), 2u);
    EXPECT_TRUE(watching.Texts()[1].starts_with("3 files archived to: "));
    // Visible at the question before the backup, hidden at the result.
    EXPECT_EQ(watching.shown, (std::vector<bool>{true, false}));
}

TEST_F(BackupFormTest, TheFoldersStartInAFolderOfThisSystem) {
    // Worked out by the same rule that the form uses, so the test holds on any machine, whether or
    // not HOME is set.
    const std::string expected =
        DefaultBackupFolder(platform::ProcessEnvironment()("HOME"), globals.ProgramDir);
    {
        TBkUpRestoreForm form(Services());
        EXPECT_EQ(form.findChild<QLineEdit*>("edBackupLocation")->text().toStdString(), expected);
        EXPECT_EQ(form.findChild<QLineEdit*>("edRestoreFileDir")->text().toStdString(), expected);
    }
    // A drive letter kept by an older version is replaced; a folder of this system stays.
    settings.Update("test", [](platform::IniFile& ini) {
        ini.WriteString("BACK UP", "Backup to Folder", "A:\\");
        ini.WriteString("BACK UP", "Restore from Folder", "/mnt/usb/");
    });
    TBkUpRestoreForm form(Services());
    EXPECT_EQ(form.findChild<QLineEdit*>("edBackupLocation")->text().toStdString(), expected);
    EXPECT_EQ(form.findChild<QLineEdit*>("edRestoreFileDir")->text().toStdString(), "/mnt/usb/");
}

// Adds a file from outside the program folder to the backup. Such a file has no place to return
// to, so the restore has to ask for a folder.
struct BrowsedFileTest : BackupFormTest {
    ScratchFolder outside;
    ScratchFolder chosen;

    // Backs up the data files and a browsed file, then changes both.
    void BackUpWithABrowsedFile() {
        WriteText(outside / "notes.txt", "my notes");
        BackupFormServices services = Services();
        // Replaces the fixed /etc/hostname with a file whose contents the test controls.
        services.choose_files = [this](const std::string&) {
            return std::vector<std::string>{(outside / "notes.txt").string()};
        };
        TBkUpRestoreForm form(std::move(services));
        form.BrowseCMDClick();
        BackUp(form, "Yes");
        // Both files are changed after the backup, so that a test can tell a restored file from
        // one left alone.
        WriteText(outside / "notes.txt", "changed");
        WriteText(program / "Data/ADDRESS.IDX", "changed");
    }

    // Starts the restore of the archive in `destination`, answering the dialogs in turn.
    void Restore(std::initializer_list<std::string_view> answers) {
        // Builds a new form for each call, so a test can restore several times from the same
        // archive. The answers are used in the order in which the dialogs appear.
        TBkUpRestoreForm form(Services());
        SetFolder(form, "edRestoreFileDir", destination.path().string());
        form.FillRestoreList();
        form.findChild<QListWidget*>("lbRestoreFiles")->setCurrentRow(0);
        for (std::string_view answer : answers) dialogs.Answer(answer);
        form.RestoreCMDClick();
    }
};

TEST_F(BrowsedFileTest, IsRestoredIntoTheFolderChosenBeforeTheRestore) {
    BackUpWithABrowsedFile();
    // The backup's messages are already in the list, so the restore's texts are counted from here.
    const std::size_t before = dialogs.Texts().size();
    Restore({"Yes", "Yes", chosen.path().string(), "OK"});
    const auto& texts = dialogs.Texts();
    // One text for each answer: the confirmation, the question about files without a place, the
    // choice of folder and the result.
    ASSERT_EQ(texts.size(), before + 4);
    EXPECT_EQ(texts[before + 1],
              "These files of the backup have no place among Larkspur's folders (files added "
              "with Browse for Files, or files of a type their folder does not hold):\r\n"
              "notes.txt\r\n\r\nYes: choose a folder to restore them into.\r\nNo: restore "
              "the other files without them.\r\nCancel: restore nothing.");
    ASSERT_EQ(dialogs.FolderRequests().size(), 1u);
    // Data, index, address book and the browsed file. The copy in the outside folder keeps its
    // changed text, because the restore never writes back to where a browsed file came from.
    EXPECT_TRUE(texts.back().starts_with("4 files restored from: ")) << texts.back();
    EXPECT_EQ(ReadText(chosen / "notes.txt"), "my notes");
    EXPECT_EQ(ReadText(outside / "notes.txt"), "changed");
    EXPECT_EQ(ReadText(program / "Data/ADDRESS.IDX"), "index");
}

TEST_F(BrowsedFileTest, NoRestoresTheRestAndNamesTheFileLeftOut) {
    BackUpWithABrowsedFile();
    // The folder dialog is never opened, so there is no answer for it, and the result message
    // names the file that was left out.
    Restore({"Yes", "No", "OK"});
    EXPECT_EQ(ReadText(program / "Data/ADDRESS.IDX"), "index");
    EXPECT_EQ(ReadText(outside / "notes.txt"), "changed");
    EXPECT_TRUE(dialogs.FolderRequests().empty());
    const std::string& last = dialogs.Texts().back();
    EXPECT_TRUE(last.starts_with("3 files restored from: ")) << last;
    EXPECT_NE(last.find("notes.txt (no folder was chosen for it)"), std::string::npos) << last;
}

// Two ways to back out: Cancel at the question itself, or Yes and then Cancel in the folder
// dialog. Both come before the first file is written, so even files with a place of their own stay
// as they are.
TEST_F(BrowsedFileTest, CancelOrNoFolderRestoresNothing) {
    BackUpWithABrowsedFile();
    Restore({"Yes", "Cancel"});
    Restore({"Yes", "Yes", "Cancel"});
    EXPECT_EQ(ReadText(program / "Data/ADDRESS.IDX"), "changed");
    EXPECT_TRUE(fs::is_empty(chosen.path()));
    // Each queued answer was used, so both restores really got as far as the dialog that was meant
    // to stop them.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// The file is a well-formed zip without entries: a 4-byte signature and 18 zero bytes, which also
// give a comment length of 0. It is refused for the missing comment and not because it can't be
// read.
TEST_F(BackupFormTest, RefusesAnArchiveWithoutTheComment) {
    const std::string archive = destination.path().string() + "/lksv2bk.zip";
    WriteText(archive, "");
    // An empty zip: libzip writes only the end record.
    WriteText(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    TBkUpRestoreForm form(Services());
    SetFolder(form, "edRestoreFileDir", destination.path().string());
    form.FillRestoreList();
    form.findChild<QListWidget*>("lbRestoreFiles")->setCurrentRow(0);
    dialogs.Answer("OK");
    form.RestoreCMDClick();
    EXPECT_EQ(dialogs.Texts().back(), "lksv2bk.zip isn't a valid Larkspur backup");
}

TEST_F(BackupFormTest, RestoresAnOlderSetAndShowsItsLog) {
    testing::LegacySetOptions options;
    // The stored paths are full Windows paths. The file below DATA goes to the Data folder and the
    // one directly in LARK to the program folder, whatever drive and folder the set was made from.
    testing::WriteLegacySet(
        destination / "LarkBack",
        {{"C:\\LARK\\DATA\\OLD.DAT", "old data"}, {"C:\\LARK\\NOTES.TXT", "notes"}}, options);
    TBkUpRestoreForm form(Services());
    SetFolder(form, "edRestoreFileDir", destination.path().string());
    form.FillRestoreList();
    auto* list = form.findChild<QListWidget*>("lbRestoreFiles");
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    // No answers are queued: an older set reports through its log and not through the usual
    // messages.
    form.RestoreCMDClick();
    EXPECT_EQ(ReadText(program / "Data/OLD.DAT"), "old data");
    EXPECT_EQ(ReadText(program / "NOTES.TXT"), "notes");
    EXPECT_NE(log_shown.find("successfully restored to"), std::string::npos);
    // The log is handed to show_log as text, and its file must not stay behind in the program
    // folder.
    EXPECT_FALSE(fs::exists(program / "TEMP.LOG"));
}

}  // namespace
}  // namespace lks::exchange
