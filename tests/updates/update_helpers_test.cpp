#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance_guard.h"
#include "tests/platform/scratch_folder.h"
#include "updates/staged_update.h"
#include "updates/update_install.h"
#include "updates/update_descriptor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lks::platform::SingleInstanceGuard;
using namespace std::chrono_literals;

const fs::path kBuiltPrograms = fs::path(LKS_TEST_BINARY_DIR) / "shell";

void Write(const fs::path& file, const std::string& text, fs::perms perms = fs::perms(0644)) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, perms);
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t ModeOf(const fs::path& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    return status.st_mode & 07777;
}

class StagedUpdateTest : public ::testing::Test {
  protected:
    fs::path Staging() const { return scratch.path() / "data" / "tempdir"; }
    fs::path Data() const { return scratch.path() / "data"; }
    fs::path Program() const { return scratch.path() / "bin" / "larkspur"; }

    lks::testing::ScratchFolder scratch;
};

TEST_F(StagedUpdateTest, TheProgramFileAndTheDataFilesGoInPlaceAndTheStagingFolderGoes) {
    Write(Program(), "old program", fs::perms(0755));
    Write(Data() / "Data" / "zip.mem", "old codes");
    Write(Staging() / "larkspur", "new program");
    Write(Staging() / "Data" / "zip.mem", "new codes");
    Write(Staging() / "help" / "index.html", "help");
    lks::updates::InstallStagedUpdate(Staging(), Data(), Program());
    EXPECT_EQ(Read(Program()), "new program");
    EXPECT_EQ(ModeOf(Program()), 0755u);
    EXPECT_EQ(Read(Data() / "Data" / "zip.mem"), "new codes");
    EXPECT_EQ(Read(Data() / "help" / "index.html"), "help");
    EXPECT_FALSE(fs::exists(Data() / "larkspur"));
    EXPECT_FALSE(fs::exists(Staging()));
}

TEST_F(StagedUpdateTest, AnythingButFilesAndFoldersRefusesTheWholeUpdate) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> stage;
    };
    const std::vector<Case> cases = {
        {"a link", [](const fs::path& s) { fs::create_symlink("/etc/passwd", s / "larkspur"); }},
        {"a link to a folder",
         [](const fs::path& s) { fs::create_directory_symlink("/etc", s / "etc"); }},
        {"a pipe", [](const fs::path& s) { ::mkfifo((s / "pipe").c_str(), 0600); }},
        // Changed after it was unpacked, or open to such a change.
        {"a file others can write",
         [](const fs::path& s) { Write(s / "larkspur", "changed", fs::perms(0666)); }},
        {"a folder the group can write",
         [](const fs::path& s) { fs::permissions(s / "Data", fs::perms(0775)); }},
        {"the staging folder open to all",
         [](const fs::path& s) { fs::permissions(s, fs::perms(0777)); }},
        {"a second name of another file",
         [](const fs::path& s) {
             Write(s.parent_path() / "elsewhere", "changed");
             fs::create_hard_link(s.parent_path() / "elsewhere", s / "larkspur");
         }},
        {"a file of another user",
         [](const fs::path& s) {
             Write(s / "larkspur", "changed");
             if (::lchown((s / "larkspur").c_str(), ::geteuid() + 1, ::getegid()) != 0)
                 fs::permissions(s / "larkspur", fs::perms(0646));
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(Staging());
        Write(Program(), "old program", fs::perms(0755));
        Write(Staging() / "Data" / "zip.mem", "new codes");
        c.stage(Staging());
        EXPECT_THROW(lks::updates::InstallStagedUpdate(Staging(), Data(), Program()),
                     lks::updates::UpdateRefused)
            << c.name;
        EXPECT_EQ(Read(Program()), "old program") << c.name;
        EXPECT_FALSE(fs::exists(Data() / "Data" / "zip.mem")) << c.name;
    }
    fs::remove_all(Staging());
    EXPECT_THROW(lks::updates::InstallStagedUpdate(Staging(), Data(), Program()),
                 lks::updates::UpdateRefused);
}

// The program unpacks an update for its owner alone whatever the umask, so the helper's check
// for entries others could have changed passes what the program itself staged.
TEST_F(StagedUpdateTest, AnUpdateStagedUnderAnOpenUmaskIsStillInstalled) {
    Write(Program(), "old program", fs::perms(0755));
    const fs::path package = scratch.path() / "package.zip";
    int error = 0;
    zip_t* archive = zip_open(package.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    const std::string program = "new program";
    const std::string codes = "new codes";
    zip_file_add(archive, "larkspur", zip_source_buffer(archive, program.data(), program.size(), 0),
                 ZIP_FL_ENC_UTF_8);
    zip_file_add(archive, "Data/zip.mem", zip_source_buffer(archive, codes.data(), codes.size(), 0),
                 ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(archive), 0);
    const mode_t before = ::umask(0002);
    lks::updates::StageUpdate(package, Staging());
    ::umask(before);
    lks::updates::InstallStagedUpdate(Staging(), Data(), Program());
    EXPECT_EQ(Read(Program()), "new program");
    EXPECT_EQ(Read(Data() / "Data" / "zip.mem"), "new codes");
}

TEST_F(StagedUpdateTest, TheSavedCopyReplacesTheProgramFileOrNothingChanges) {
    Write(Program(), "new program", fs::perms(0755));
    const fs::path saved = Data() / "LastVer" / "larkspur";
    EXPECT_THROW(lks::updates::RestoreProgramFile(saved, Program()), lks::updates::UpdateRefused);
    EXPECT_EQ(Read(Program()), "new program");
    Write(saved, "old program", fs::perms(0600));
    lks::updates::RestoreProgramFile(saved, Program());
    EXPECT_EQ(Read(Program()), "old program");
    EXPECT_EQ(ModeOf(Program()), 0755u);
    EXPECT_EQ(Read(saved), "old program");
}

TEST(ProgramEndWait, WaitsWhileAnInstanceHoldsItsLockAndEndsWhenItGoes) {
    lks::testing::ScratchFolder scratch;
    EXPECT_TRUE(SingleInstanceGuard::WaitUntilNoneRunning(scratch.path(), 0ms));
    std::optional<SingleInstanceGuard> running = SingleInstanceGuard::Acquire(scratch.path());
    ASSERT_TRUE(running->InForce());
    EXPECT_FALSE(SingleInstanceGuard::WaitUntilNoneRunning(scratch.path(), 200ms));
    std::thread ends([&] {
        std::this_thread::sleep_for(300ms);
        running.reset();
    });
    EXPECT_TRUE(SingleInstanceGuard::WaitUntilNoneRunning(scratch.path(), 30s));
    ends.join();
}

// The real helpers, copied beside a stand-in program that records how it was started.
class UpdateHelperProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* helper : {"lksex", "revertex"})
            fs::copy_file(kBuiltPrograms / helper, Bin() / helper);
        fs::create_directories(Runtime());
    }

    fs::path Bin() const {
        fs::create_directories(scratch.path() / "bin");
        return scratch.path() / "bin";
    }
    fs::path Data() const { return scratch.path() / "data"; }
    fs::path Runtime() const { return scratch.path() / "run"; }
    fs::path Marker() const { return scratch.path() / "started"; }

    std::string ProgramScript(const std::string& version) const {
        return "#!/bin/sh\necho \"" + version + " $LARKSPUR_HOME\" > '" + Marker().string() + "'\n";
    }

    pid_t Start(const std::vector<std::string>& arguments) {
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + Runtime().string(),
                                        "HOME=" + scratch.path().string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
        return pid;
    }

    static int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    lks::testing::ScratchFolder scratch;
};

TEST_F(UpdateHelperProgramTest, TheUpdateWaitsForTheProgramThenInstallsAndRestartsIt) {
    Write(Bin() / "larkspur", ProgramScript("old"), fs::perms(0755));
    const fs::path staging = Data() / "tempdir";
    Write(staging / "larkspur", ProgramScript("new"), fs::perms(0644));
    Write(staging / "Data" / "zip.mem", "codes");
    std::optional<SingleInstanceGuard> running = SingleInstanceGuard::Acquire(Runtime());
    const pid_t helper =
        Start({(Bin() / "lksex").string(), staging.string() + "/", Data().string() + "/"});
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(fs::exists(staging / "larkspur")) << "installed while the program ran";
    EXPECT_FALSE(fs::exists(Marker()));
    running.reset();
    EXPECT_EQ(Wait(helper), 0);
    EXPECT_EQ(Read(Marker()), "new " + Data().string() + "\n");
    EXPECT_EQ(ModeOf(Bin() / "larkspur"), 0755u);
    EXPECT_EQ(Read(Data() / "Data" / "zip.mem"), "codes");
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(UpdateHelperProgramTest, ARefusedUpdateChangesNothingAndStartsTheOldProgram) {
    Write(Bin() / "larkspur", ProgramScript("old"), fs::perms(0755));
    const fs::path staging = Data() / "tempdir";
    Write(staging / "Data" / "zip.mem", "codes");
    fs::create_symlink("/etc/passwd", staging / "larkspur");
    const pid_t helper =
        Start({(Bin() / "lksex").string(), staging.string() + "/", Data().string() + "/"});
    EXPECT_EQ(Wait(helper), 0);
    EXPECT_EQ(Read(Marker()), "old " + Data().string() + "\n");
    EXPECT_FALSE(fs::exists(Data() / "Data" / "zip.mem"));
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(UpdateHelperProgramTest, RevertingPutsTheSavedCopyBackAndRestartsIt) {
    Write(Bin() / "larkspur", ProgramScript("new"), fs::perms(0755));
    const fs::path saved = Data() / "LastVer" / "larkspur";
    Write(saved, ProgramScript("old"), fs::perms(0644));
    const pid_t helper =
        Start({(Bin() / "revertex").string(), saved.string(), Data().string() + "/", "Larkspur"});
    EXPECT_EQ(Wait(helper), 0);
    EXPECT_EQ(Read(Marker()), "old " + Data().string() + "\n");
    EXPECT_EQ(ModeOf(Bin() / "larkspur"), 0755u);
}

}  // namespace
