// "U&N-INSTALL Larkspur..." in the program as shipped (its own start-up wiring, in this
// process), in a home folder full of decoys: the wizard's pages, the folders it lists, and
// what is gone once the program has ended.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/data_folder_marker.h"
#include "platform/scripted_dialogs.h"
#include "shell/folder_row_delegate.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "shell/uninstall_wizard.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using testing::OnModal;

// Makes the parent folders first, since opening a stream does not create them. A file already
// there is overwritten.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Sets an environment variable for the test's span.
class ScopedEnv {
  public:
    // The old value is read in the initialisers, before the body overwrites it.
    ScopedEnv(const char* name, const std::string& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value.c_str());
    }
    ~ScopedEnv() {
        // qgetenv() gives an empty value both for an unset variable and for an empty one; had_
        // tells them apart, so a variable that was unset is removed again and not left empty.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name has to outlive the object; the fixture passes string
    // literals.
    const char* name_;
    QByteArray old_;
    bool had_;
};

// Lays out a whole home folder before any program starts: the program's own files and shortcuts,
// and beside them things that resemble them in name, content or place. The environment variables
// lead the program to this home and not to the real one. Tests with the usual folders call
// Start(); the others fill in places and build the window themselves.
class UninstallWizardTest : public ::testing::Test {
  protected:
    UninstallWizardTest()
        : home_("HOME", Home().string()),
          data_("XDG_DATA_HOME", (Home() / ".local/share").string()),
          config_("XDG_CONFIG_HOME", (Home() / ".config").string()),
          desktop_("XDG_DESKTOP_DIR", (Home() / "Desktop").string()) {
        testing::EnsureQtApp();
        // The Exec line names the program file, which marks the shortcut as belonging to this
        // copy. The decoy other.desktop gets the same text, so the content alone must not be
        // enough to remove a file.
        const std::string ours = "[Desktop Entry]\nType=Application\nExec=" + Program().string();
        Write(Home() / "Desktop" / "larkspur.desktop", ours);
        Write(Home() / ".local/share/applications/larkspur.desktop", ours);
        Write(Home() / "Larkspur" / "Data" / "Old.dat", "table");
        // The start that made the data folder marked it as the program's.
        Write(Home() / "Larkspur" / platform::kDataFolderMarker, "");
        Write(Home() / ".config/larkspur/ConfigDir.loc", "");
        Write(Home() / ".local/state/larkspur/errorlog.log", "");
        Write(Program(), "program");
        // Decoys.
        Write(Home() / "Desktop" / "other.desktop", ours);
        // The opposite decoy: the program's file name, but an Exec line that starts something
        // else.
        Write(Home() / ".config/autostart/larkspur.desktop", "[Desktop Entry]\nExec=/bin/true");
        Write(Home() / "Documents" / "letter.rtf", "dear");
        // The folder name begins with that of the data folder, so a comparison by leading
        // characters alone would take it for a part of it.
        Write(Home() / "Larkspur-backup" / "Larkspur.INI", "old");
        // A removal that followed this link would delete letter.rtf in Documents.
        fs::create_directory_symlink(Home() / "Documents", Home() / "Larkspur" / "Docs");
    }
    // Ends the program while the environment, the dialogs and the scratch folder are still there,
    // since ending it may still touch files and show a message.
    ~UninstallWizardTest() override { program.reset(); }

    fs::path Home() const { return scratch.path() / "home"; }
    // Neither in a system folder nor below a build folder, so the wizard treats this copy as one
    // it can uninstall. The last test and the one before it use such places instead.
    fs::path Program() const { return Home() / "opt" / "larkspur" / "larkspur"; }

    // Fills in places before the window is built from them. The folder paths end in a slash, the
    // program file does not.
    TMainForm& Start() {
        places.dataDir = (Home() / "Larkspur").string() + "/";
        places.configDir = (Home() / ".config/larkspur").string() + "/";
        places.stateDir = (Home() / ".local/state/larkspur").string() + "/";
        places.programFile = Program().string();
        program = std::make_unique<ProgramWindow>(places, dialogs);
        TMainForm& form = program->MainWindow();
        form.show();
        form.FormActivate();
        return form;
    }

    lks::testing::ScratchFolder scratch;
    // Declared after scratch because their values come from Home(), which reads the scratch path.
    // Being declared before program, they are put back only after the program is gone.
    ScopedEnv home_, data_, config_, desktop_;
    platform::ScriptedDialogs dialogs;
    ProgramPlaces places;
    std::unique_ptr<ProgramWindow> program;
};

// The file page's caption, and the folder rows: 20 pixels high, the folder picture drawn
// 2 pixels in from the row's corner, the name beside it.
void ExpectFolderRows(TUninstWizForm& wizard) {
    bool caption = false;
    for (const QLabel* label : wizard.findChildren<QLabel*>())
        caption =
            caption || label->text() == "These are the files that will be removed from your system";
    EXPECT_TRUE(caption);
    // The cast gives null when the list uses another delegate; the assertion then leaves before
    // the pointer is used.
    const auto* rows = dynamic_cast<FolderRowDelegate*>(wizard.lbDirs->itemDelegate());
    ASSERT_NE(rows, nullptr);
    ASSERT_FALSE(rows->Picture().isNull());
    EXPECT_EQ(wizard.lbDirs->sizeHintForRow(0), 20);
    // A selected or current row may be painted with a highlight or a focus frame, which would
    // upset the comparisons with the background below.
    wizard.lbDirs->clearSelection();
    wizard.lbDirs->setCurrentRow(-1);
    const QImage shot = wizard.lbDirs->viewport()->grab().toImage();
    // Row 1 is the first subfolder, as row 0 holds the data folder itself; the list therefore
    // needs at least two rows.
    const QRect row = wizard.lbDirs->visualRect(wizard.lbDirs->model()->index(1, 0));
    EXPECT_EQ(row.height(), 20);
    // The row's corner serves as background colour, which works because the picture starts only 2
    // pixels further in.
    const QColor base = shot.pixelColor(row.left(), row.top());
    // The picture: its square holds colours other than the list's background, and the
    // margin before it none.
    int drawn = 0;
    for (int y = 2; y < 2 + rows->Picture().height(); ++y)
        for (int x = 2; x < 2 + rows->Picture().width(); ++x)
            drawn += shot.pixelColor(row.left() + x, row.top() + y) != base ? 1 : 0;
    // More than a few stray pixels have to differ, yet the picture's exact look is left open.
    EXPECT_GT(drawn, 10);
    // Column 1 is the last one before the picture, checked over the row's full height of 20
    // pixels.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(shot.pixelColor(row.left() + 1, row.top() + y), base) << y;
    // The text: nothing between the picture and the text's start, something after it.
    int text = 0;
    for (int y = 0; y < 20; ++y) {
        // The gap runs from the first column after the picture up to the one before TextLeft().
        // With a picture 16 pixels wide it would begin at column 18.
        for (int x = 2 + rows->Picture().width(); x < rows->TextLeft(); ++x)
            EXPECT_EQ(shot.pixelColor(row.left() + x, row.top() + y), base);
        // Twenty columns are enough to meet a part of the first letters, whatever the font.
        for (int x = rows->TextLeft(); x < rows->TextLeft() + 20; ++x)
            text += shot.pixelColor(row.left() + x, row.top() + y) != base ? 1 : 0;
    }
    EXPECT_GT(text, 0);
    // Makes a row current again, so the wizard's remaining steps do not run with the list's
    // current row taken away.
    wizard.lbDirs->setCurrentRow(0);
}

TEST_F(UninstallWizardTest, RemovingAllFilesListsTheFoldersFirstAndLeavesEveryDecoy) {
    TMainForm& form = Start();
    bool shown = false;
    OnModal<TUninstWizForm>([&](TUninstWizForm& wizard) {
        shown = true;
        EXPECT_EQ(wizard.windowTitle(), "Larkspur Uninstall Wizard");
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgChoose);
        wizard.DeleteCMDClick();
        wizard.NextCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgIntro);
        wizard.NextCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgShowFiles);
        ASSERT_GT(wizard.lbDirs->count(), 0);
        // The first row gives the folder's full path; the folders in it are shown relative to it,
        // as "/Data".
        EXPECT_EQ(wizard.lbDirs->item(0)->text().toStdString(), (Home() / "Larkspur").string());
        EXPECT_EQ(wizard.lbDirs->findItems("/Data", Qt::MatchExactly).size(), 1);
        ExpectFolderRows(wizard);
        wizard.NextCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgUninstall);
        EXPECT_TRUE(wizard.lblLastWarning->text().contains("all Larkspur files"));
        // Back passes the same pages in reverse, from the last page over the file list to the
        // introduction. Two steps forward are then needed to reach the page with the uninstall
        // button again.
        wizard.BackCMDClick();
        wizard.BackCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgIntro);
        wizard.NextCMDClick();
        wizard.NextCMDClick();
        wizard.UninstallCMDClick();
    });
    form.MenuAction("UninstallLarkspur1")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(form.Closed());
    // The closing message appears only when the program ends, so its answer has to be queued
    // before the reset and the files are checked after it.
    dialogs.Answer("OK");
    program.reset();
    // The link the user put among the program's files stays, and with it the folder; the
    // folder it leads to is never entered.
    EXPECT_TRUE(fs::is_symlink(Home() / "Larkspur" / "Docs"));
    EXPECT_FALSE(fs::exists(Home() / "Larkspur" / "Data"));
    EXPECT_FALSE(fs::exists(Home() / "Larkspur" / platform::kDataFolderMarker));
    EXPECT_FALSE(fs::exists(Home() / ".config/larkspur"));
    EXPECT_FALSE(fs::exists(Home() / ".local/state/larkspur"));
    EXPECT_FALSE(fs::exists(Home() / "Desktop" / "larkspur.desktop"));
    EXPECT_FALSE(fs::exists(Home() / ".local/share/applications/larkspur.desktop"));
    for (const char* kept : {"Desktop/other.desktop", ".config/autostart/larkspur.desktop",
                             "Documents/letter.rtf", "Larkspur-backup/Larkspur.INI"})
        EXPECT_TRUE(fs::exists(Home() / kept)) << kept;
    // The uninstall leaves the program file itself in place, even when all files are to go.
    EXPECT_TRUE(fs::exists(Program()));
}

TEST_F(UninstallWizardTest, ANormalUninstallSkipsTheFileListAndKeepsTheData) {
    TMainForm& form = Start();
    OnModal<TUninstWizForm>([&](TUninstWizForm& wizard) {
        wizard.NormalCMDClick();
        // The normal way goes from the choice straight to the feedback page and on to the last
        // page, with neither introduction nor file list.
        wizard.NextCMDClick();
        // No dial-up here: the feedback page shows, but nothing can be sent from it.
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgGetInfo);
        wizard.NextCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgUninstall);
        wizard.BackCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgGetInfo);
        wizard.BackCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgChoose);
        // The choice made at the start still holds after going back, so two steps reach the last
        // page without another click on Normal.
        wizard.NextCMDClick();
        wizard.NextCMDClick();
        wizard.UninstallCMDClick();
    });
    form.MenuAction("UninstallLarkspur1")->trigger();
    dialogs.Answer("OK");
    program.reset();
    ASSERT_FALSE(dialogs.Messages().empty());
    // The message has to name the real program file, because removing that is left to the user.
    EXPECT_EQ(dialogs.Messages().back().text,
              "Larkspur has been uninstalled.\r\n\r\nYour address tables, books and settings "
              "are kept.\r\n\r\nTo remove the program itself, delete " +
                  Program().string() + ".");
    // Only the program's shortcut goes; the table, the settings folder and the other shortcut
    // stay.
    EXPECT_FALSE(fs::exists(Home() / "Desktop" / "larkspur.desktop"));
    EXPECT_TRUE(fs::exists(Home() / "Larkspur" / "Data" / "Old.dat"));
    EXPECT_TRUE(fs::exists(Home() / ".config/larkspur/ConfigDir.loc"));
    EXPECT_TRUE(fs::exists(Home() / "Desktop" / "other.desktop"));
}

// Starts the program in the data folder and ends it: what a first run makes there.
void RunOnce(const ProgramPlaces& places, platform::Dialogs& dialogs) {
    // The window is local, so the program has ended when this returns and the caller can look at
    // the files or start it again on the same folder.
    ProgramWindow run(places, dialogs);
    run.MainWindow().show();
    run.MainWindow().FormActivate();
}

// Remove All through the wizard the menu opens: the rows it lists, what it keeps, and the
// message once the program has ended.
struct Removal {
    // Texts as the wizard's lists show them: in rows the data folder with its full path and then
    // relative folders, in kept full paths.
    std::vector<std::string> rows;
    std::vector<std::string> kept;
    std::string intro;
};

// Takes the pointer by reference because it ends the program itself: program is null afterwards,
// and what the caller then finds on disk is the final state. The window must have been built
// already.
Removal RemoveAll(std::unique_ptr<ProgramWindow>& program, platform::ScriptedDialogs& dialogs) {
    TMainForm& form = program->MainWindow();
    form.show();
    form.FormActivate();
    Removal seen;
    OnModal<TUninstWizForm>([&](TUninstWizForm& wizard) {
        wizard.DeleteCMDClick();
        wizard.NextCMDClick();
        // Read between the two steps, while the introduction is the page on show.
        seen.intro = wizard.findChild<QLabel*>("lblIntro")->text().toStdString();
        wizard.NextCMDClick();
        EXPECT_EQ(wizard.CurrentPage(), TUninstWizForm::pgShowFiles);
        for (int i = 0; i < wizard.lbDirs->count(); ++i)
            seen.rows.push_back(wizard.lbDirs->item(i)->text().toStdString());
        for (int i = 0; i < wizard.lbKept->count(); ++i)
            seen.kept.push_back(wizard.lbKept->item(i)->text().toStdString());
        wizard.NextCMDClick();
        wizard.UninstallCMDClick();
    });
    form.MenuAction("UninstallLarkspur1")->trigger();
    EXPECT_TRUE(form.Closed());
    // Queued after the wizard has closed and before the reset, which brings up the closing
    // message.
    dialogs.Answer("OK");
    program.reset();
    return seen;
}

// A data folder the user chose among their own files, with folders named like the program's
// (any case) and a file of the user's in the program's own "Data": after a run there and Remove
// All, every file of the user's stands and was listed as kept; the program's files are gone.
TEST_F(UninstallWizardTest, RemoveAllInAFolderTheUserChoseKeepsEveryFileOfTheUsers) {
    const fs::path office = Home() / "office";
    // "data" and the program's "Data" are two folders where file names are case-sensitive; one
    // must not be taken for the other.
    const std::vector<std::string> mine = {"work/thesis.odt", "Reports/tax_2025.xls",
                                           "data/budget.csv", "budget.ods"};
    for (const std::string& file : mine) Write(office / file, "mine");
    places.dataDir = office.string() + "/";
    places.configDir = (Home() / ".config/larkspur").string() + "/";
    places.stateDir = (Home() / ".local/state/larkspur").string() + "/";
    places.programFile = Program().string();
    // This first run puts the program's files among the user's, so the later removal has to tell
    // the two apart.
    RunOnce(places, dialogs);
    ASSERT_TRUE(fs::exists(office / "Data" / "SampleLKS.dat"));
    // Written after the run, because it must lie in the folder the program itself has made and
    // filled.
    Write(office / "Data" / "my-own-list.csv", "mine too");

    program = std::make_unique<ProgramWindow>(places, dialogs);
    const Removal seen = RemoveAll(program, dialogs);
    // The order counts here: capitals sort before small letters, so Data and Reports precede
    // budget.ods, data and work. The folder work appears as a single entry, while the files in
    // Data, Reports and data are named one by one.
    EXPECT_EQ(seen.kept,
              (std::vector<std::string>{
                  (office / "Data/my-own-list.csv").string(),
                  (office / "Reports/tax_2025.xls").string(), (office / "budget.ods").string(),
                  (office / "data/budget.csv").string(), (office / "work").string()}));
    ASSERT_FALSE(seen.rows.empty());
    EXPECT_EQ(seen.rows.front(), office.string());
    EXPECT_NE(std::ranges::find(seen.rows, "/Data"), seen.rows.end());
    // A folder that is kept whole must not also stand among those to be removed.
    EXPECT_EQ(std::ranges::find(seen.rows, "/work"), seen.rows.end());
    // With files being kept, the introduction must not announce that all of them go.
    EXPECT_EQ(seen.intro.find("ALL files"), std::string::npos);
    for (const std::string& file : mine) EXPECT_TRUE(fs::exists(office / file)) << file;
    EXPECT_TRUE(fs::exists(office / "Data" / "my-own-list.csv"));
    for (const char* gone : {"Larkspur.INI", "Data/SampleLKS.dat", "Config", "AddBooks"})
        EXPECT_FALSE(fs::exists(office / gone)) << gone;
    EXPECT_FALSE(fs::exists(Home() / ".config/larkspur"));
    ASSERT_FALSE(dialogs.Messages().empty());
    // The closing text differs from that of a normal uninstall: it says that the program's files
    // are gone and that other files stay.
    EXPECT_EQ(dialogs.Messages().back().text,
              "Larkspur has been uninstalled.\r\n\r\nIts files are gone. Files Larkspur did not "
              "make are left where they are.\r\n\r\nTo remove the program itself, delete " +
                  Program().string() + ".");
}

// The default data folder after a run: everything the run made there is the program's and
// goes; a list the user put into its "Data" folder stays, and is all that stays.
TEST_F(UninstallWizardTest, RemoveAllInTheDefaultFolderKeepsOnlyWhatTheUserPutThere) {
    const fs::path data = Home() / ".local/share/Larkspur";
    places.dataDir = data.string() + "/";
    places.configDir = (Home() / ".config/larkspur").string() + "/";
    places.stateDir = (Home() / ".local/state/larkspur").string() + "/";
    places.programFile = Program().string();
    RunOnce(places, dialogs);
    ASSERT_TRUE(fs::exists(data / "Data" / "SampleLKS.dat"));
    // Put in between the two runs, so the second start sees a file the first one did not make.
    Write(data / "Data" / "my-own-list.csv", "mine");

    program = std::make_unique<ProgramWindow>(places, dialogs);
    const Removal seen = RemoveAll(program, dialogs);
    EXPECT_EQ(seen.kept, std::vector<std::string>{(data / "Data/my-own-list.csv").string()});
    std::vector<std::string> left;
    // The walk takes in hidden files and subfolders too, so anything left over would show up. It
    // throws if the data folder is gone, which cannot happen while the list in it is kept.
    for (const auto& entry : fs::recursive_directory_iterator(data))
        left.push_back(entry.path().lexically_relative(data).string());
    // A directory walk has no fixed order, so the names are sorted before they are compared.
    std::ranges::sort(left);
    // "Data" itself remains only because the user's list is in it.
    EXPECT_EQ(left, (std::vector<std::string>{"Data", "Data/my-own-list.csv"}));
    EXPECT_FALSE(fs::exists(Home() / ".config/larkspur"));
    EXPECT_FALSE(fs::exists(Home() / ".local/state/larkspur"));
}

// Run from the folder it was built in, the program is not installed: the wizard says how such
// a copy is removed, closes, and removes nothing.
TEST_F(UninstallWizardTest, FromItsBuildFolderTheWizardSaysWhatToDoAndRemovesNothing) {
    // The cache file lies one folder above the program's own, and the message expected below names
    // build and not shell: the folder with the cache file is what counts.
    Write(Home() / "src" / "build" / "CMakeCache.txt", "");
    const fs::path built = Home() / "src" / "build" / "shell" / "larkspur";
    Write(built, "program");
    // The same folders as in Start(), only with the program file in the build folder.
    places.dataDir = (Home() / "Larkspur").string() + "/";
    places.configDir = (Home() / ".config/larkspur").string() + "/";
    places.stateDir = (Home() / ".local/state/larkspur").string() + "/";
    places.programFile = built.string();
    program = std::make_unique<ProgramWindow>(places, dialogs);
    TMainForm& form = program->MainWindow();
    form.show();
    form.FormActivate();
    bool closed = false;
    OnModal<TUninstWizForm>([&](TUninstWizForm& wizard) {
        wizard.DeleteCMDClick();
        // Three steps lead over the introduction and the file list to the last page, so the
        // refusal comes only at the uninstall button.
        wizard.NextCMDClick();
        wizard.NextCMDClick();
        wizard.NextCMDClick();
        // Queued before the click, since the message comes up during it and not when the program
        // ends.
        dialogs.Answer("OK");
        wizard.UninstallCMDClick();
        // The wizard has to close by itself here; the callback does not call reject().
        closed = !wizard.isVisible();
    });
    form.MenuAction("UninstallLarkspur1")->trigger();
    EXPECT_TRUE(closed);
    // Unlike after a real uninstall, the main window stays open.
    EXPECT_FALSE(form.Closed());
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text,
              (Home() / "src" / "build").string() +
                  " is the development directory.\r\n\r\nThis copy of Larkspur runs from the "
                  "folder it was built in and was never installed: to remove it, delete that "
                  "folder. Nothing has been removed.");
    // Ending the program must add no further message, which shows that no uninstall was left
    // waiting for the end.
    const std::size_t said = dialogs.Messages().size();
    program.reset();
    EXPECT_EQ(dialogs.Messages().size(), said);
    EXPECT_TRUE(fs::exists(Home() / "Larkspur" / "Data" / "Old.dat"));
    EXPECT_TRUE(fs::exists(Home() / "Desktop" / "larkspur.desktop"));
}

TEST_F(UninstallWizardTest, CancelRemovesNothingAndThePackageManagersCopyIsLeftToIt) {
    TMainForm& form = Start();
    OnModal<TUninstWizForm>([&](TUninstWizForm& wizard) {
        wizard.DeleteCMDClick();
        // Remove All has been chosen by now, but without the uninstall button the choice must have
        // no effect, even once the program has ended.
        wizard.reject();
    });
    form.MenuAction("UninstallLarkspur1")->trigger();
    EXPECT_FALSE(form.Closed());
    program.reset();
    EXPECT_TRUE(fs::exists(Home() / "Larkspur" / "Data" / "Old.dat"));
    EXPECT_TRUE(fs::exists(Home() / "Desktop" / "larkspur.desktop"));

    // A copy in /usr/bin counts as installed by the package manager. The menu action then answers
    // with a message naming the command to use, so no wizard callback is set up.
    places.programFile = "/usr/bin/larkspur";
    program = std::make_unique<ProgramWindow>(places, dialogs);
    dialogs.Answer("OK");
    program->MainWindow().MenuAction("UninstallLarkspur1")->trigger();
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_NE(dialogs.Messages().back().text.find("sudo apt remove larkspur"), std::string::npos);
}

}  // namespace
}  // namespace lks::shell
