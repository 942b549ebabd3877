/*
 * Tests the installing side of an update, first through the library functions and then through the
 * built helper programs run as real processes. A Maker builds and signs packages, StageUpdate
 * checks one and leaves it in the staging folder, and unpacking and installing move its files to
 * the program and data folders. The process tests put a shell script in the program's place; it
 * writes a marker file whose text tells which version was started and with which data folder. A
 * single-instance lock taken by the test plays the running program that the helper has to wait
 * for.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "exchange/zip_archive.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/single_instance_guard.h"
#include "tests/platform/scratch_folder.h"
#include "updates/installed_source.h"
#include "updates/staged_update.h"
#include "updates/update_descriptor.h"
#include "updates/update_install.h"
#include "updates/update_signature.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lks::platform::SingleInstanceGuard;
using namespace std::chrono_literals;

// The helpers are taken from the build folder, so they have to be built before these tests run.
const fs::path kBuiltPrograms = fs::path(LKS_TEST_BINARY_DIR) / "shell";

// The mode is set after the file is closed and does not depend on the umask. The default 0644
// gives no write access to group or others, which the check of staged files demands.
void Write(const fs::path& file, const std::string& text, fs::perms perms = fs::perms(0644)) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, perms);
}

// A missing file reads as an empty string, so a marker that was never written fails its comparison
// instead of stopping the test.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t ModeOf(const fs::path& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    // Keeps the permission bits together with setuid, setgid and sticky, and drops the file type,
    // so a program file compares as plain 0755.
    return status.st_mode & 07777;
}

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries,
                  const fs::path& where) {
    fs::create_directories(where.parent_path());
    int error = 0;
    const lks::exchange::ZipFunctions& zip = lks::exchange::Zip();
    zip_t* archive = zip.zip_open(where.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // libzip reads the buffers at the close and not here, so `entries` has to stay alive and
    // unchanged until then.
    for (const auto& [name, content] : entries)
        zip.zip_file_add(archive, name.c_str(),
                         zip.zip_source_buffer(archive, content.data(), content.size(), 0),
                         ZIP_FL_ENC_UTF_8);
    // The archive is written to disk at this point; reading it any earlier would miss the entries.
    zip.zip_close(archive);
    return Read(where);
}

// Signs packages as the maker does: a descriptor naming the package's size and SHA-256, and
// the descriptor's signature beside it.
class Maker {
  public:
    // Each object has its own key pair, so a second Maker can play a signer whose key is not the
    // installed one.
    Maker() {
        if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
        crypto_sign_keypair(public_, secret_);
    }
    // The 32 bytes of the public key become 64 hex digits, the form the settings file and the
    // update functions take.
    std::string PublicKey() const {
        return lks::updates::ToHex(std::string_view(reinterpret_cast<const char*>(public_), 32));
    }
    // The package of the entries and its signed descriptor in `folder`; the descriptor's path.
    fs::path Publish(const fs::path& folder,
                     const std::vector<std::pair<std::string, std::string>>& entries) const {
        // The three files have fixed names in one folder, so callers find the package beside the
        // returned descriptor, and publishing again into the same folder replaces the earlier set.
        const fs::path package = folder / "update.zip";
        const std::string bytes = ZipOf(entries, package);
        // The lines are the package's address, its name, its size in bytes, the version and the
        // SHA-256. Nothing in these tests connects to the address. The archive has to be written
        // first, as its size and hash go into the text.
        const std::string text = "https://updates.example/pkg/\nupdate.zip\n" +
                                 std::to_string(bytes.size()) +
                                 "\n9.0.0\nSHA-256: " + lks::updates::Sha256OfFile(package) + "\n";
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             secret_);
        // Writes exactly the bytes that were signed; a newline added here would make the signature
        // invalid.
        Write(folder / "update.inf", text);
        Write(folder / "update.inf.sig",
              lks::updates::ToHex(
                  std::string_view(reinterpret_cast<const char*>(signature), sizeof signature)));
        return folder / "update.inf";
    }

  private:
    unsigned char public_[crypto_sign_PUBLICKEYBYTES]{};
    unsigned char secret_[crypto_sign_SECRETKEYBYTES]{};
};

// The program file lies in a folder apart from the data, so the tests can see that an installation
// sends its files to two places. The staging folder lies inside the data folder.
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
    // Staged with the default 0644, yet expected as 0755 below: the installed program must be
    // executable whatever mode its staged file had.
    Write(Staging() / "larkspur", "new program");
    Write(Staging() / "Data" / "zip.mem", "new codes");
    Write(Staging() / "help" / "index.html", "help");
    lks::updates::InstallStagedUpdate(Staging(), Data(), Program());
    EXPECT_EQ(Read(Program()), "new program");
    EXPECT_EQ(ModeOf(Program()), 0755u);
    EXPECT_EQ(Read(Data() / "Data" / "zip.mem"), "new codes");
    EXPECT_EQ(Read(Data() / "help" / "index.html"), "help");
    // The staged program file replaces the program and must not also land among the data files.
    EXPECT_FALSE(fs::exists(Data() / "larkspur"));
    EXPECT_FALSE(fs::exists(Staging()));
}

TEST_F(StagedUpdateTest, AnythingButFilesAndFoldersRefusesTheWholeUpdate) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> stage;
    };
    // Each case adds one forbidden thing to a staging folder that would otherwise be accepted.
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
             // A hard link shares its content with the name outside, so the file could be changed
             // there without the staging folder being touched.
             Write(s.parent_path() / "elsewhere", "changed");
             fs::create_hard_link(s.parent_path() / "elsewhere", s / "larkspur");
         }},
        {"a file of another user",
         [](const fs::path& s) {
             Write(s / "larkspur", "changed");
             // Giving the file to another user needs root. Without that right the file is made
             // writable by others with 0646 instead, so the case still has something to be
             // refused.
             if (::lchown((s / "larkspur").c_str(), ::geteuid() + 1, ::getegid()) != 0)
                 fs::permissions(s / "larkspur", fs::perms(0646));
         }},
    };
    for (const Case& c : cases) {
        // Starts each case from a fresh folder, as a refused update may leave its staging behind.
        fs::remove_all(Staging());
        Write(Program(), "old program", fs::perms(0755));
        Write(Staging() / "Data" / "zip.mem", "new codes");
        c.stage(Staging());
        EXPECT_THROW(lks::updates::InstallStagedUpdate(Staging(), Data(), Program()),
                     lks::updates::UpdateRefused)
            << c.name;
        EXPECT_EQ(Read(Program()), "old program") << c.name;
        // This entry is fine in itself, so its absence shows that the whole folder is checked
        // before the first file is copied.
        EXPECT_FALSE(fs::exists(Data() / "Data" / "zip.mem")) << c.name;
    }
    // A staging folder that does not exist is refused as well, rather than taken for an update
    // without files.
    fs::remove_all(Staging());
    EXPECT_THROW(lks::updates::InstallStagedUpdate(Staging(), Data(), Program()),
                 lks::updates::UpdateRefused);
}

// The program unpacks an update for its owner alone whatever the umask, so the helper's check
// for entries others could have changed passes what the program itself staged.
TEST_F(StagedUpdateTest, AnUpdateStagedUnderAnOpenUmaskIsStillInstalled) {
    Write(Program(), "old program", fs::perms(0755));
    const Maker maker;
    const fs::path descriptor = maker.Publish(
        scratch.path() / "downloads", {{"larkspur", "new program"}, {"Data/zip.mem", "new codes"}});
    // With this mask new files come out as 0664 and new folders as 0775 unless the program sets
    // modes itself, and the installer refuses entries that the group can write. The mask belongs
    // to the whole process, so it is put back right after the staging.
    const mode_t before = ::umask(0002);
    lks::updates::StageUpdate(descriptor.parent_path() / "update.zip", descriptor, Staging(),
                              maker.PublicKey());
    ::umask(before);
    lks::updates::InstallStagedUpdate(
        lks::updates::UnpackStagedUpdate(Staging(), maker.PublicKey()), Data(), Program());
    EXPECT_EQ(Read(Program()), "new program");
    EXPECT_EQ(Read(Data() / "Data" / "zip.mem"), "new codes");
}

// The program checks the package before it stages it; a package the installed key did not
// sign is refused there too, and nothing is left waiting.
TEST_F(StagedUpdateTest, StagingRefusesAPackageTheInstalledKeyDidNotSign) {
    const Maker maker;
    const Maker other;
    // The package is complete and correctly signed, but by the other maker, so the key is the one
    // thing that does not match.
    const fs::path descriptor =
        other.Publish(scratch.path() / "downloads", {{"larkspur", "new program"}});
    EXPECT_THROW(lks::updates::StageUpdate(descriptor.parent_path() / "update.zip", descriptor,
                                           Staging(), maker.PublicKey()),
                 lks::updates::UpdateRefused);
    EXPECT_FALSE(fs::exists(Staging()));
}

TEST_F(StagedUpdateTest, TheSavedCopyReplacesTheProgramFileOrNothingChanges) {
    Write(Program(), "new program", fs::perms(0755));
    const fs::path saved = Data() / "LastVer" / "larkspur";
    // No saved copy exists yet, so this first call has to be refused and leave the program file
    // alone.
    EXPECT_THROW(lks::updates::RestoreProgramFile(saved, Program()), lks::updates::UpdateRefused);
    EXPECT_EQ(Read(Program()), "new program");
    // Saved with 0600, yet the restored program is expected to be 0755: the mode does not come
    // from the saved copy.
    Write(saved, "old program", fs::perms(0600));
    lks::updates::RestoreProgramFile(saved, Program());
    EXPECT_EQ(Read(Program()), "old program");
    EXPECT_EQ(ModeOf(Program()), 0755u);
    // The saved copy is copied and not moved, so it is still there afterwards.
    EXPECT_EQ(Read(saved), "old program");
}

TEST(ProgramEndWait, WaitsWhileAnInstanceHoldsItsLockAndEndsWhenItGoes) {
    lks::testing::ScratchFolder scratch;
    // A limit of zero makes this a single look: with no lock held the answer is true at once.
    EXPECT_TRUE(SingleInstanceGuard::WaitUntilNoneRunning(scratch.path(), 0ms));
    // Held in an optional so that reset() can release the lock at a chosen moment instead of at
    // the end of the scope.
    std::optional<SingleInstanceGuard> running = SingleInstanceGuard::Acquire(scratch.path());
    // Without a lock in force the waits below would prove nothing, so the test stops here.
    ASSERT_TRUE(running->InForce());
    EXPECT_FALSE(SingleInstanceGuard::WaitUntilNoneRunning(scratch.path(), 200ms));
    // Releases the lock from a second thread while the main one waits. The wait normally ends
    // after about 300 ms; its limit of 30 seconds leaves room for a slow machine.
    std::thread ends([&] {
        std::this_thread::sleep_for(300ms);
        running.reset();
    });
    EXPECT_TRUE(SingleInstanceGuard::WaitUntilNoneRunning(scratch.path(), 30s));
    // The thread uses `running`, and destroying a thread that was not joined ends the whole
    // process, so it is joined before both go out of scope.
    ends.join();
}

// The real helpers, copied beside a stand-in program that records how it was started.
class UpdateHelperProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The helpers work with the program and the settings file that lie beside them, so they
        // are copied into the scratch folder rather than run from the build folder.
        for (const char* helper : {"lksex", "revertex"})
            fs::copy_file(kBuiltPrograms / helper, Bin() / helper);
        fs::create_directories(Runtime());
    }

    // Creates the folder on each call, which does nothing when it is already there, so callers can
    // write into it without a step of their own.
    fs::path Bin() const {
        fs::create_directories(scratch.path() / "bin");
        return scratch.path() / "bin";
    }
    fs::path Data() const { return scratch.path() / "data"; }
    // The helpers get this folder as XDG_RUNTIME_DIR and the test takes its lock in the same one,
    // so both sides meet on one lock.
    fs::path Runtime() const { return scratch.path() / "run"; }
    fs::path Marker() const { return scratch.path() / "started"; }

    // The program's part: the maker's package checked and staged for the helper, the maker's
    // key being the installed program's (the settings file beside it, which only root can
    // change: the tests run as root).
    void Stage(const std::vector<std::pair<std::string, std::string>>& entries) {
        Write(Bin() / lks::updates::kInstalledSourceFile,
              "[UPDATES]\nPublic Key=" + maker.PublicKey() + "\n");
        // A failure here leaves Stage but not the test that called it. ASSERT macros need a
        // function returning void, so Stage has to keep that type.
        ASSERT_TRUE(lks::updates::OnlyRootCanChange(Bin() / lks::updates::kInstalledSourceFile));
        const fs::path descriptor = maker.Publish(scratch.path() / "downloads", entries);
        lks::updates::StageUpdate(descriptor.parent_path() / "update.zip", descriptor,
                                  Data() / "tempdir", maker.PublicKey());
    }

    // The shell fills in $LARKSPUR_HOME when the script runs, while the marker's path is fixed
    // when the script is made. Version "new" with the data folder /tmp/x/data writes the line "new
    // /tmp/x/data".
    std::string ProgramScript(const std::string& version) const {
        return "#!/bin/sh\necho \"" + version + " $LARKSPUR_HOME\" > '" + Marker().string() + "'\n";
    }

    pid_t Start(const std::vector<std::string>& arguments) {
        // The helper gets this environment and nothing from the test's own. LARKSPUR_HOME is left
        // out, so a data folder in the marker shows that the helper set it.
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + Runtime().string(),
                                        "HOME=" + scratch.path().string(), "PATH=/usr/bin:/bin"};
        std::vector<char*> argv;
        // The pointers lead into the strings of `arguments` and `env`, which both live until the
        // spawn returns. The casts are there because posix_spawn takes pointers to non-const
        // characters.
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_t pid = 0;
        // The first argument is used as a path without a search of the PATH, so callers pass a
        // full one. An error comes back as the return value and not through errno.
        EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
        return pid;
    }

    // Gives the exit code, or -1 when a signal ended the process, so a crash cannot pass for exit
    // code 0.
    static int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    lks::testing::ScratchFolder scratch;
    Maker maker;
};

TEST_F(UpdateHelperProgramTest, TheUpdateWaitsForTheProgramThenInstallsAndRestartsIt) {
    Write(Bin() / "larkspur", ProgramScript("old"), fs::perms(0755));
    const fs::path staging = Data() / "tempdir";
    Stage({{"larkspur", ProgramScript("new")}, {"Data/zip.mem", "codes"}});
    // The lock stands for the running program, and is taken before the helper starts so that the
    // helper finds it at once.
    std::optional<SingleInstanceGuard> running = SingleInstanceGuard::Acquire(Runtime());
    // Started under the usual mask, the helper still makes the user's folder theirs alone.
    const mode_t mask = ::umask(022);
    // The helper inherits the mask 022, under which new files would come out as 0644. The 0600
    // expected for the data file below therefore has to be the helper's own doing.
    const pid_t helper =
        Start({(Bin() / "lksex").string(), staging.string() + "/", Data().string() + "/"});
    ::umask(mask);
    // Gives the helper time to start and to do something too early, which the next two checks
    // would show.
    std::this_thread::sleep_for(400ms);
    EXPECT_TRUE(fs::exists(staging / lks::updates::kStagedPackage))
        << "installed while the program ran";
    EXPECT_FALSE(fs::exists(Marker()));
    // Has to come before the wait for the helper, which is itself waiting for this lock.
    running.reset();
    EXPECT_EQ(Wait(helper), 0);
    // The helper was given the data folder with a slash at its end, and the program gets it
    // without one.
    EXPECT_EQ(Read(Marker()), "new " + Data().string() + "\n");
    EXPECT_EQ(ModeOf(Bin() / "larkspur"), 0755u);
    EXPECT_EQ(Read(Data() / "Data" / "zip.mem"), "codes");
    EXPECT_EQ(ModeOf(Data() / "Data" / "zip.mem"), 0600u);
    EXPECT_FALSE(fs::exists(staging));
}

// What waits in the staging folder is checked again right before it is installed, against the
// key of the program installed beside the helper: anything changed after the program's own
// check is refused, nothing changes and the old program starts again.
TEST_F(UpdateHelperProgramTest, AnUpdateChangedAfterTheProgramsCheckIsRefused) {
    const fs::path staging = Data() / "tempdir";
    // The old file is removed first because copy_file refuses an existing target. The mode 0644
    // gives others no write access, so a refusal comes from the content and not from the
    // permissions.
    const auto replace = [&staging](const char* name, const fs::path& with) {
        fs::remove(staging / name);
        fs::copy_file(with, staging / name);
        fs::permissions(staging / name, fs::perms(0644));
    };
    const Maker other;
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"another package in its place",
         [&] {
             // The descriptor and signature stay the maker's own, so the new package does not
             // match the size and hash they state.
             ZipOf({{"larkspur", ProgramScript("swapped")}}, scratch.path() / "swapped.zip");
             replace(lks::updates::kStagedPackage, scratch.path() / "swapped.zip");
         }},
        {"another package with information signed by another key",
         [&] {
             // The three replaced files agree with each other and their signature is correct for
             // the other key, so it is the installed key that has to turn them down.
             const fs::path descriptor =
                 other.Publish(scratch.path() / "other", {{"larkspur", ProgramScript("swapped")}});
             replace(lks::updates::kStagedPackage, descriptor.parent_path() / "update.zip");
             replace(lks::updates::kStagedDescriptor, descriptor);
             // The += operator adds text without a separator, so update.inf becomes
             // update.inf.sig.
             replace(lks::updates::kStagedSignature, fs::path(descriptor) += ".sig");
         }},
        {"a link in the package's place",
         [&] {
             ZipOf({{"larkspur", ProgramScript("swapped")}}, scratch.path() / "swapped.zip");
             fs::remove(staging / lks::updates::kStagedPackage);
             fs::create_symlink(scratch.path() / "swapped.zip",
                                staging / lks::updates::kStagedPackage);
         }},
        {"the signature gone", [&] { fs::remove(staging / lks::updates::kStagedSignature); }},
        {"the package unpacked beside it",
         [&] {
             // An already unpacked program lies ready in the staging folder, but without its
             // package there is nothing to check it against, so it must not be installed.
             fs::remove(staging / lks::updates::kStagedPackage);
             Write(staging / "larkspur", ProgramScript("swapped"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker left by the previous case reads the same as the one expected here, so it has to
        // go first.
        fs::remove(Marker());
        Write(Bin() / "larkspur", ProgramScript("old"), fs::perms(0755));
        Stage({{"larkspur", ProgramScript("new")}, {"Data/zip.mem", "codes"}});
        c.change();
        const pid_t helper =
            Start({(Bin() / "lksex").string(), staging.string() + "/", Data().string() + "/"});
        // The helper ends with 0 after a refusal too, so the marker and the files show what
        // happened, not the exit code.
        EXPECT_EQ(Wait(helper), 0);
        EXPECT_EQ(Read(Marker()), "old " + Data().string() + "\n");
        EXPECT_FALSE(fs::exists(Data() / "Data" / "zip.mem"));
        EXPECT_FALSE(fs::exists(Data() / "larkspur"));
        EXPECT_FALSE(fs::exists(staging));
    }
}

TEST_F(UpdateHelperProgramTest, RevertingPutsTheSavedCopyBackAndRestartsIt) {
    Write(Bin() / "larkspur", ProgramScript("new"), fs::perms(0755));
    const fs::path saved = Data() / "LastVer" / "larkspur";
    // The saved copy is not executable, yet the restored program has to be 0755, or it could not
    // be started again.
    Write(saved, ProgramScript("old"), fs::perms(0644));
    const pid_t helper =
        Start({(Bin() / "revertex").string(), saved.string(), Data().string() + "/", "Larkspur"});
    EXPECT_EQ(Wait(helper), 0);
    EXPECT_EQ(Read(Marker()), "old " + Data().string() + "\n");
    EXPECT_EQ(ModeOf(Bin() / "larkspur"), 0755u);
}

}  // namespace
