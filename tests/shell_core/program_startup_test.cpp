#include "shell/core/program_startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
        ScratchFolder root;
        const fs::path program = root / c.program;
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
    const auto other = platform::SingleInstanceGuard::Acquire(Locks());
    struct Case {
        const char* answer;
        std::optional<int> exit_code;
    };
    for (const Case& c : {Case{"No", 3}, Case{"Yes", std::nullopt}}) {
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
    ASSERT_EQ(second.Run(Locks(), Installed()), std::nullopt);
    first.reset();

    ScriptedDialogs no{"No"};
    EXPECT_EQ(ProgramStartup(no).Run(Locks(), Installed()), 3);
}

TEST_F(ProgramStartupTest, AGuardThatCannotBeSetUpLetsTheStartGoOnSilently) {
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
    EXPECT_EQ(startup.Run(Locks(), Backup()), 3);
    EXPECT_EQ(dialogs_.Texts().size(), 1u);
}

TEST(CreateDataFolder, CreatesParentsAndReportsFailure) {
    ScratchFolder root;
    EXPECT_TRUE(CreateDataFolder(root / "a" / "b" / "Larkspur"));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "Larkspur"));
    EXPECT_TRUE(CreateDataFolder(root / "a"));  // already there
    lks::testing::WriteText(root / "file", "");
    EXPECT_FALSE(CreateDataFolder(root / "file"));
    EXPECT_FALSE(CreateDataFolder(root / "file" / "sub"));
}

}  // namespace
}  // namespace lks::shell
