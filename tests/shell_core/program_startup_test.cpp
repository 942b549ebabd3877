/*
 * Checks the decisions made before the program proper starts: whether another instance is running,
 * whether the program was started from a backup folder, and whether the data folder can be used.
 * ProgramStartup::Run makes the first two checks in that order, and PrepareDataFolder makes the
 * third. Both return nothing to go on, or an exit code to stop. Scripted dialogs supply the user's
 * answers and record what was asked, so the tests can compare texts, kinds and buttons. The
 * folders are real ones below a scratch folder.
 */
#include "shell/core/program_startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/data_folder_marker.h"
#include "platform/scripted_dialogs.h"
#include "platform/single_instance_guard.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ScratchFolder;
using platform::ScriptedDialogs;

TEST(IsBackupFolderCopy, LastVerAsAWholeFolderNameWithoutData) {
    struct Case {
        const char* program;    // under the scratch folder
        const char* also_make;  // a folder or, ending in "~", a file; "" for none
        bool refused;
    };
    // A copy is refused if some folder above the program file is named LastVer, in any letter
    // case, unless a Data folder lies right beside the program. So for LASTVER/deep/down/larkspur
    // it is deep/down that is searched for Data, not LASTVER. Names that merely contain LastVer do
    // not count.
    const std::vector<Case> cases = {
        {"Larkspur/LastVer/larkspur", "", true},
        {"Larkspur/LastVer/larkspur", "Larkspur/LastVer/Data", false},
        {"Larkspur/LastVer/larkspur", "Larkspur/LastVer/DATA", false},  // any case
        {"Larkspur/LastVer/larkspur", "Larkspur/LastVer/Data~", true},  // a file is no folder
        {"Larkspur/LastVer/larkspur", "Larkspur/Data", true},           // the program's own folder
        {"Larkspur/lastver/larkspur", "", true},
        {"LASTVER/deep/down/larkspur", "", true},
        {"LASTVER/deep/down/larkspur", "LASTVER/deep/down/data", false},
        {"Larkspur/LastVersion/larkspur", "", false},
        {"Larkspur/OldLastVer/larkspur", "", false},
        {"Larkspur/LastVer", "", false},  // the program file itself named so
        {"Larkspur/larkspur", "", false},
    };
    for (const Case& c : cases) {
        // A new scratch folder for each case, so that a Data folder made for one cannot excuse the
        // next.
        ScratchFolder root;
        const fs::path program = root / c.program;
        // Only the folder is made; the program file itself does not exist, so the check has to
        // work from the path and the folder's contents.
        fs::create_directories(program.parent_path());
        std::string extra = c.also_make;
        if (extra.ends_with("~")) {
            extra.pop_back();
            lks::testing::WriteText(root / extra, "");
        } else if (!extra.empty()) {
            fs::create_directories(root / extra);
        }
        EXPECT_EQ(IsBackupFolderCopy(program), c.refused) << c.program << " + " << c.also_make;
    }
}

class ProgramStartupTest : public ::testing::Test {
  protected:
    // Makes the LastVer folder without a Data folder in it, which is what marks the program as a
    // backup copy.
    fs::path Backup() {
        fs::create_directories(root_ / "LastVer");
        return root_ / "LastVer" / "larkspur";
    }
    fs::path Installed() { return root_ / "Larkspur" / "larkspur"; }
    fs::path Locks() { return root_ / "run"; }

    ScratchFolder root_;
    ScriptedDialogs dialogs_;
};

TEST_F(ProgramStartupTest, AloneItAsksNothingAndGoesOn) {
    ProgramStartup startup(dialogs_);
    EXPECT_EQ(startup.Run(Locks(), Installed()), std::nullopt);
    EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(ProgramStartupTest, WithAnotherInstanceItAsksAWarningYesNoQuestion) {
    // Holds the guard until the test ends. Without the variable the guard would be released at
    // once, and the starts below would find themselves alone.
    const auto other = platform::SingleInstanceGuard::Acquire(Locks());
    struct Case {
        const char* answer;
        std::optional<int> exit_code;
    };
    for (const Case& c : {Case{"No", 3}, Case{"Yes", std::nullopt}}) {
        // Each answer gets its own dialogs, so the count of messages below is that of a single
        // start.
        ScriptedDialogs dialogs{c.answer};
        ProgramStartup startup(dialogs);
        EXPECT_EQ(startup.Run(Locks(), Installed()), c.exit_code) << c.answer;
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        const platform::MessageRequest& asked = dialogs.Messages()[0];
        EXPECT_EQ(asked.text,
                  "Larkspur is already running.\r\rDo you want to start a second instance?");
        EXPECT_EQ(asked.kind, platform::MessageKind::Warning);
        EXPECT_EQ(asked.buttons, platform::Buttons::YesNo);
    }
}

TEST_F(ProgramStartupTest, AnInstanceAnsweredYesHoldsTheGuardForTheNextStart) {
    std::optional<platform::SingleInstanceGuard> first =
        platform::SingleInstanceGuard::Acquire(Locks());
    ScriptedDialogs yes{"Yes"};
    ProgramStartup second(yes);
    // Has to run while the first guard is still held, or no question would come up and the "Yes"
    // would stay unused.
    ASSERT_EQ(second.Run(Locks(), Installed()), std::nullopt);
    // The first instance ends, but the second is still alive and counts as running. If it did not
    // hold the guard, the third start would go on without asking instead of returning 3.
    first.reset();

    ScriptedDialogs no{"No"};
    EXPECT_EQ(ProgramStartup(no).Run(Locks(), Installed()), 3);
}

TEST_F(ProgramStartupTest, AGuardThatCannotBeSetUpLetsTheStartGoOnSilently) {
    // A regular file stands where the parent of the lock folder should be, so the lock folder
    // cannot be created.
    lks::testing::WriteText(root_ / "file", "");
    ProgramStartup startup(dialogs_);
    EXPECT_EQ(startup.Run(root_ / "file" / "run", Installed()), std::nullopt);
    EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(ProgramStartupTest, ABackupCopyIsRefusedWithAPlainMessage) {
    dialogs_.Answer("OK");
    ProgramStartup startup(dialogs_);
    EXPECT_EQ(startup.Run(Locks(), Backup()), 3);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].text,
              "This program cannot be run from a backup folder.\r\nCopy it into the Larkspur "
              "folder first.");
    EXPECT_EQ(dialogs_.Messages()[0].kind, platform::MessageKind::Plain);
    EXPECT_EQ(dialogs_.Messages()[0].buttons, platform::Buttons::Ok);
}

TEST_F(ProgramStartupTest, NoToTheQuestionEndsBeforeTheBackupCheck) {
    const auto other = platform::SingleInstanceGuard::Acquire(Locks());
    dialogs_.Answer("No");
    ProgramStartup startup(dialogs_);
    // Both reasons to refuse hold here, and both return 3, so the code alone does not tell them
    // apart. The single message, answered with "No", shows that Run stopped at the question.
    EXPECT_EQ(startup.Run(Locks(), Backup()), 3);
    EXPECT_EQ(dialogs_.Texts().size(), 1u);
}

// A data folder the start makes is marked as the program's; one that was there is left as it is.
TEST(DataFolder, OnlyAFolderTheStartMakesCarriesTheMarker) {
    ScratchFolder root;
    ScriptedDialogs dialogs;
    ProgramStartup startup(dialogs);
    EXPECT_EQ(startup.PrepareDataFolder(root / "made" / "Larkspur/"), std::nullopt);
    EXPECT_TRUE(fs::exists(root / "made" / "Larkspur" / platform::kDataFolderMarker));
    // The marker can be read and written by its owner only.
    EXPECT_EQ(fs::status(root / "made" / "Larkspur" / platform::kDataFolderMarker).permissions(),
              fs::perms(0600));
    fs::create_directories(root / "Documents");
    EXPECT_EQ(startup.PrepareDataFolder(root / "Documents/"), std::nullopt);
    // Empty means that no marker was added and that the write check removed its trial file.
    EXPECT_TRUE(fs::is_empty(root / "Documents"));
}

TEST(DataFolder, IsCreatedForItsOwnerOnlyWithItsParents) {
    ScratchFolder root;
    EXPECT_EQ(DataFolderProblem(root / "a" / "b" / "Larkspur/"), std::nullopt);
    // Parents that had to be made get the same mode 0700 as the folder itself.
    for (const fs::path& folder : {root / "a", root / "a" / "b", root / "a" / "b" / "Larkspur"}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // A folder that is there keeps its mode; nothing is left behind by the write check.
    fs::create_directories(root / "shared");
    // Sets the mode outright, since the one given at creation depends on the umask.
    fs::permissions(root / "shared", fs::perms(0755));
    EXPECT_EQ(DataFolderProblem(root / "shared/"), std::nullopt);
    EXPECT_EQ(fs::status(root / "shared").permissions(), fs::perms(0755));
    EXPECT_TRUE(fs::is_empty(root / "shared"));
    // A link to a folder is used as the folder.
    fs::create_directory_symlink(root / "shared", root / "link");
    EXPECT_EQ(DataFolderProblem(root / "link/"), std::nullopt);
}

TEST(DataFolder, AFolderThatCannotBeUsedSaysWhy) {
    ScratchFolder root;
    lks::testing::WriteText(root / "file", "");
    // The link's target is missing, which has to be told apart from a folder that simply does not
    // exist yet and may be created.
    fs::create_symlink(root / "missing", root / "dangling");
    struct Case {
        fs::path folder;
        const char* reason;
    } cases[] = {
        {root / "file/", "it is not a folder"},
        {root / "file" / "sub/", "it cannot be created (Not a directory)"},
        {root / "dangling/", "it is a link to a folder that does not exist"},
    };
    for (const Case& c : cases) EXPECT_EQ(DataFolderProblem(c.folder), c.reason) << c.folder;
    // The target must not have been created through the link.
    EXPECT_FALSE(fs::exists(root / "missing"));
}

TEST(DataFolder, AFolderWithoutWriteAccessIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
    ScratchFolder root;
    fs::create_directories(root / "locked");
    // Mode 0500 lets the owner list and enter the folder but not write, so it passes as a folder
    // and fails only when a file is tried in it.
    fs::permissions(root / "locked", fs::perms(0500));
    const auto problem = DataFolderProblem(root / "locked/");
    // Access is given back before the comparison, so a failed one leaves no locked folder behind.
    fs::permissions(root / "locked", fs::perms(0700));
    EXPECT_EQ(problem, "no file can be written in it (Permission denied)");
}

TEST_F(ProgramStartupTest, ADataFolderThatCannotBeUsedEndsTheStartWithOneMessage) {
    lks::testing::WriteText(Locks().parent_path() / "file", "");
    // Joining an empty name adds the closing slash that data folder paths carry here; the slash
    // shows up in the expected message too.
    const fs::path folder = Locks().parent_path() / "file" / "";
    dialogs_.Answer("OK");
    ProgramStartup startup(dialogs_);
    EXPECT_EQ(startup.PrepareDataFolder(folder), kStartRefusedExitCode);
    // Stops the test if there was no message, because the lines below read the first element.
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_EQ(dialogs_.Texts()[0],
              "Cannot use the data folder " + folder.string() + ": it is not a folder.");
    EXPECT_EQ(dialogs_.Messages()[0].kind, platform::MessageKind::Error);
}

}  // namespace
}  // namespace lks::shell
