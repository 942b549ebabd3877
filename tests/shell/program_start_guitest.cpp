// Starts the real program as separate processes on the offscreen platform. Dialogs are
// answered through LARKSPUR_DIALOG_SCRIPT and read back from each process's standard error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDataStream>
#include <QRect>
#include <QSize>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/single_instance_guard.h"
#include "shell/core/settings_file.h"
#include "shell/core/startup_password.h"
#include "tests/platform/owner_only_entries.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/child_process.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using lks::testing::ChildProcess;
using lks::testing::HoldsOpen;
using lks::testing::ReadText;
using lks::testing::ScratchFolder;
using lks::testing::WaitUntil;
using namespace std::chrono_literals;

const fs::path kProgram = fs::path(LKS_TEST_BINARY_DIR) / "shell" / "larkspur";
constexpr const char* kQuestionLine =
    "larkspur-dialog: warning yes-no Larkspur is already running.\\r\\rDo you want to start a "
    "second instance?\n";
constexpr const char* kBackupLine =
    "larkspur-dialog: plain ok This program cannot be run from a backup folder.\\r\\nCopy it "
    "into the Larkspur folder first.\n";

// Every file and folder under `root` with its size and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(root)) return entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string facts = entry.is_directory() ? "dir" : std::to_string(entry.file_size());
        facts += " " + std::to_string(entry.last_write_time().time_since_epoch().count());
        entries[entry.path().string()] = facts;
    }
    return entries;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The main window's creation is done: the last of what a start writes is the envelope chosen,
// as the envelope page is set up, into the settings file of `data`.
bool MainWindowMade(const fs::path& data) {
    return ReadText(data / "Larkspur.INI").find("\n[WHICH ENVELOPE]\n") != std::string::npos;
}

class ProgramStart : public ::testing::Test {
  protected:
    fs::path Home() const { return scratch_ / "home"; }
    fs::path Runtime() const { return scratch_ / "run"; }
    fs::path DefaultDataFolder() const { return Home() / ".local/share/Larkspur"; }

    // Starts `program` with a dialog script ("" answers nothing: any dialog ends it).
    std::unique_ptr<ChildProcess> Start(const std::string& script,
                                        const std::vector<std::string>& args = {},
                                        const std::vector<std::string>& extra_env = {},
                                        const fs::path& program = kProgram) {
        std::vector<std::string> env = {
            "HOME=" + Home().string(),
            "XDG_RUNTIME_DIR=" + Runtime().string(),
            // The search path holds no program: none the machine has is started.
            "PATH=" + (scratch_ / "bin").string(),
            "QT_QPA_PLATFORM=offscreen",
            "LARKSPUR_DIALOG_SCRIPT=" + script,
        };
        for (const std::string& extra : extra_env) {
            // An extra variable replaces one of the same name.
            const std::string name = extra.substr(0, extra.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
            env.push_back(extra);
        }
        const fs::path err = scratch_ / ("stderr-" + std::to_string(++started_));
        last_stderr_ = err;
        return std::make_unique<ChildProcess>(program, args, env, err);
    }
    std::string LastStderr() const { return ReadText(last_stderr_); }

    // An instance holds the guard, as a further start would see it. Asking takes a share of
    // the guard for a moment, so ask only once the instances under test have theirs.
    bool InstanceRunning() const {
        return platform::SingleInstanceGuard::Acquire(Runtime()).OtherInstanceRunning();
    }

    ScratchFolder scratch_;
    int started_ = 0;
    fs::path last_stderr_;
};

TEST_F(ProgramStart, AFreshStartCreatesTheDataFolderAndRuns) {
    fs::create_directories(Home());
    auto first = Start("");
    ASSERT_TRUE(
        WaitUntil([&] { return fs::is_directory(DefaultDataFolder()) || !first->Running(); }));
    EXPECT_TRUE(fs::is_directory(DefaultDataFolder()));
    EXPECT_TRUE(WaitUntil([&] { return InstanceRunning(); }));
    // The main window's creation lays out the program folder.
    ASSERT_TRUE(WaitUntil([&] { return MainWindowMade(DefaultDataFolder()); }));
    for (const char* file : {"ConfigDir.loc", "Config/PREFIXES.CFG", "Config/CATEG.CFG",
                             "Larkspur.INI", "Data", "AddBooks", "MACROS"})
        EXPECT_TRUE(fs::exists(DefaultDataFolder() / file)) << file;
    EXPECT_TRUE(fs::exists(Home() / ".config/Larkspur/lksloc.dsp"));
    // Still up once its windows exist and its event loop runs.
    EXPECT_FALSE(first->Wait(500ms)) << LastStderr();
}

// The libraries that only some commands need are loaded by those commands, not by the start.
TEST_F(ProgramStart, AnIdleProgramHasNotLoadedTheLibrariesOfSomeCommandsOnly) {
    fs::create_directories(Home());
    auto program = Start("");
    ASSERT_TRUE(WaitUntil([&] { return MainWindowMade(DefaultDataFolder()); })) << LastStderr();
    // The window is up; what the start defers runs in the moments after it.
    ASSERT_FALSE(program->Wait(3s)) << LastStderr();
    const std::string maps = ReadText(fs::path("/proc") / std::to_string(program->Pid()) / "maps");
    ASSERT_NE(maps.find("/libQt6Widgets.so"), std::string::npos);
    for (const char* library :
         {"/libpx.so", "/libgsf-", "/libxlsxwriter.so", "/libzip.so", "/libcrypto.so", "/libwmf-",
          "/libwmflite-", "/libhunspell-", "/libsodium.so",
          // The system's print support: the printer is made when something first asks it.
          "/libcupsprintersupport.so", "/libcups.so"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
}

TEST_F(ProgramStart, TheDataDirOptionWinsOverTheVariable) {
    const fs::path option = scratch_ / "option" / "data";
    const fs::path variable = scratch_ / "variable";
    auto first = Start("", {"--data-dir", option.string()}, {"LARKSPUR_HOME=" + variable.string()});
    ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(option) || !first->Running(); }));
    EXPECT_TRUE(first->Running()) << LastStderr();
    EXPECT_FALSE(fs::exists(variable));
    EXPECT_FALSE(fs::exists(DefaultDataFolder()));
}

TEST_F(ProgramStart, ABadCommandLineEndsWithUsage) {
    auto run = Start("", {"--data-dir"});
    EXPECT_EQ(run->Wait(20s), 2);
    EXPECT_NE(LastStderr().find("usage: larkspur"), std::string::npos);
}

TEST_F(ProgramStart, ASecondStartAnsweredNoEndsWithCode3AndWritesNothing) {
    auto first = Start("");
    // The main window is made: the first start is done writing.
    ASSERT_TRUE(WaitUntil([&] { return MainWindowMade(DefaultDataFolder()); }));
    const auto before = Snapshot(Home());

    auto second = Start("No");
    EXPECT_EQ(second->Wait(20s), 3);
    EXPECT_EQ(Count(LastStderr(), kQuestionLine), 1u) << LastStderr();
    EXPECT_EQ(Snapshot(Home()), before);
    EXPECT_TRUE(first->Running());
}

TEST_F(ProgramStart, ASecondStartAnsweredYesRunsAndKeepsTheGuardAfterTheFirstEnds) {
    auto first = Start("");
    // The main window is made: the first start has made and opened its sample table. A copy
    // that opens the table while another writes it (the first making it, or closing it) finds
    // it busy and starts on a blank one, which asks a question this script leaves unanswered:
    // each copy ends or starts only once the other is done with the table, however long a
    // loaded machine takes.
    const fs::path table = DefaultDataFolder() / "Data" / "SampleLKS.dat";
    ASSERT_TRUE(
        WaitUntil([&] { return MainWindowMade(DefaultDataFolder()) || !first->Running(); }, 120s));
    ASSERT_TRUE(first->Running()) << LastStderr();
    ASSERT_TRUE(HoldsOpen(first->Pid(), table));

    auto second = Start("Yes");
    const fs::path secondErr = last_stderr_;
    // The question is asked once the second instance holds its share of the guard; then its
    // main window opens the table.
    ASSERT_TRUE(WaitUntil([&] { return Count(LastStderr(), kQuestionLine) == 1; }, 120s))
        << ReadText(secondErr);
    ASSERT_TRUE(
        WaitUntil([&] { return HoldsOpen(second->Pid(), table) || !second->Running(); }, 120s));
    ASSERT_TRUE(second->Running()) << ReadText(secondErr);
    first->Terminate();
    ASSERT_TRUE(first->Wait(120s));
    EXPECT_TRUE(second->Running()) << ReadText(secondErr);

    auto third = Start("No");
    EXPECT_EQ(third->Wait(120s), 3);
    EXPECT_EQ(Count(LastStderr(), kQuestionLine), 1u);
    EXPECT_TRUE(second->Running());
}

// A copy of the program in a folder named like the updater's backup folder.
TEST_F(ProgramStart, BackupFolderCopiesAreRefusedOnlyWithoutData) {
    struct Case {
        const char* folder;  // under the scratch folder, holding the program copy
        bool with_data;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"Larkspur/LastVer", false, true},      {"Larkspur/LastVer", true, false},
        {"Larkspur/lastver", false, true},      {"Larkspur/LASTVER/bin", false, true},
        {"Larkspur/LastVersion", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.with_data ? " with Data" : " without Data"));
        const fs::path folder = scratch_ / ("case" + std::to_string(++n)) / c.folder;
        fs::create_directories(folder);
        if (c.with_data) fs::create_directories(folder / "Data");
        fs::copy_file(kProgram, folder / "larkspur");
        const fs::path data = scratch_ / ("data" + std::to_string(n));

        auto run =
            Start(c.refused ? "OK" : "", {"--data-dir", data.string()}, {}, folder / "larkspur");
        if (c.refused) {
            EXPECT_EQ(run->Wait(20s), 3);
            EXPECT_EQ(Count(LastStderr(), kBackupLine), 1u) << LastStderr();
            EXPECT_FALSE(fs::exists(data));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return fs::is_directory(data) || !run->Running(); }));
            EXPECT_TRUE(run->Running()) << LastStderr();
            EXPECT_EQ(LastStderr().find("larkspur-dialog"), std::string::npos);
        }
    }
}

// A signal ends the program through its close path: the window's placement, the settings the
// close handler writes and the recent-tables list are on disk afterwards.
TEST_F(ProgramStart, TermHupAndIntEndTheProgramThroughTheClosePath) {
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        const fs::path data = scratch_ / ("data" + std::to_string(number));
        auto run = Start("", {"--data-dir", data.string()});
        ASSERT_TRUE(WaitUntil([&] { return MainWindowMade(data) || !run->Running(); }));
        ASSERT_TRUE(run->Running()) << LastStderr();
        EXPECT_FALSE(fs::exists(data / "Larkspur.set"));
        EXPECT_FALSE(fs::exists(data / "MRUDBI.MRU"));

        run->Signal(number);
        EXPECT_EQ(run->Wait(20s), 0) << LastStderr();
        EXPECT_NE(ReadText(data / "Larkspur.set").find("Geometry="), std::string::npos);
        EXPECT_NE(ReadText(data / "Larkspur.INI").find("Last File Name="), std::string::npos);
        EXPECT_TRUE(fs::exists(data / "MRUDBI.MRU"));
        EXPECT_EQ(LastStderr().find("larkspur-dialog"), std::string::npos) << LastStderr();
    }
}

// The window's size as its placement stores it (the size without the frame).
QSize StoredWindowSize(const std::string& placement) {
    const size_t at = placement.find("Geometry=");
    if (at == std::string::npos) return {};
    const size_t end = placement.find('\n', at);
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(
        placement.substr(at + 9, end == std::string::npos ? end : end - at - 9)));
    QDataStream stream(bytes);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal;
    stream >> magic >> major >> minor >> frame >> normal;
    return normal.size();
}

TEST_F(ProgramStart, TheWindowStartsNoLargerThan700By540OrTheScreen) {
    struct Case {
        int width, height;
        QSize window;
    } cases[] = {{640, 480, {640, 480}}, {1024, 768, {700, 540}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const fs::path screen = scratch_ / ("screen" + std::to_string(c.width) + ".json");
        lks::testing::WriteText(screen,
                                "{\"screens\": [{\"name\": \"s\", \"x\": 0, \"y\": 0, "
                                "\"width\": " +
                                    std::to_string(c.width) +
                                    ", \"height\": " + std::to_string(c.height) + "}]}");
        const fs::path data = scratch_ / ("data" + std::to_string(c.width));
        auto run = Start("", {"--data-dir", data.string()},
                         {"QT_QPA_PLATFORM=offscreen:configfile=" + screen.string()});
        ASSERT_TRUE(WaitUntil([&] { return MainWindowMade(data) || !run->Running(); }));
        run->Terminate();
        ASSERT_EQ(run->Wait(20s), 0) << LastStderr();
        EXPECT_EQ(StoredWindowSize(ReadText(data / "Larkspur.set")), c.window);
    }
}

// A signal while the start-up password is asked ends the program as Exit there would: the
// window was never opened, so nothing of the close path runs.
TEST_F(ProgramStart, ASignalAtThePasswordPromptEndsTheProgram) {
    const fs::path data = scratch_ / "data";
    const SettingsFile settings(data / "Larkspur.INI");
    StartupPassword(Home() / ".config/Larkspur/lkspwd.dll", settings).Save("secret");
    auto run = Start("", {"--data-dir", data.string()});
    ASSERT_TRUE(WaitUntil([&] { return MainWindowMade(data) || !run->Running(); }));
    run->Terminate();
    EXPECT_EQ(run->Wait(20s), 0) << LastStderr();
    EXPECT_FALSE(fs::exists(data / "Larkspur.set"));
}

// A data folder that cannot be made or written stops the start with one message.
TEST_F(ProgramStart, ADataFolderThatCannotBeUsedStopsTheStart) {
    const fs::path file = scratch_ / "file";
    lks::testing::WriteText(file, "");
    auto run = Start("OK", {"--data-dir", file.string()});
    EXPECT_EQ(run->Wait(20s), 3);
    EXPECT_EQ(Count(LastStderr(), "larkspur-dialog: "), 1u) << LastStderr();
    EXPECT_NE(
        LastStderr().find("Cannot use the data folder " + file.string() + "/: it is not a folder."),
        std::string::npos)
        << LastStderr();
}

// ".." after a link climbs from where the link leads, as the file system does.
TEST_F(ProgramStart, DotDotInTheDataDirIsResolvedAsTheFileSystemDoes) {
    fs::create_directories(scratch_ / "real" / "inner");
    fs::create_directory_symlink(scratch_ / "real" / "inner", scratch_ / "link");
    auto run = Start("", {"--data-dir", (scratch_ / "link" / ".." / "data").string()});
    ASSERT_TRUE(
        WaitUntil([&] { return MainWindowMade(scratch_ / "real" / "data") || !run->Running(); }));
    EXPECT_TRUE(run->Running()) << LastStderr();
    EXPECT_FALSE(fs::exists(scratch_ / "data"));
}

// A first start in a data folder others may read, under the usual umask, makes every file
// and folder its owner's alone: the program sets that rule itself before it makes anything.
TEST_F(ProgramStart, AFirstStartInAFolderOthersMayReadMakesEveryFileTheOwnersOnly) {
    const fs::path data = scratch_ / "shared-data";
    fs::create_directories(data);
    fs::permissions(data, fs::perms(0755));
    const mode_t oldMask = ::umask(022);
    auto run = Start("", {"--data-dir", data.string()});
    ::umask(oldMask);
    ASSERT_TRUE(WaitUntil([&] { return MainWindowMade(data) || !run->Running(); }));
    EXPECT_TRUE(run->Running()) << LastStderr();
    int entries = 0;
    for (const fs::path& folder : {data, Home() / ".config/Larkspur"})
        EXPECT_EQ(lks::testing::EntriesNotOwnersOnly(folder, entries), std::vector<std::string>{})
            << folder;
    EXPECT_GT(entries, 5);
}

// The data folder and the settings file are for their owner only.
TEST_F(ProgramStart, TheDataFolderAndSettingsFileAreTheOwnersOnly) {
    auto run = Start("");
    ASSERT_TRUE(WaitUntil([&] { return MainWindowMade(DefaultDataFolder()); }));
    struct stat info {};
    ASSERT_EQ(::stat(DefaultDataFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((DefaultDataFolder() / "Larkspur.INI").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((Home() / ".config/Larkspur").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace lks::shell

namespace lks::shell {
namespace {

// Without RETURN.DTA the sample return address is the default, in memory only; a saved store
// is read and keeps the sample out.
TEST_F(ProgramStart, AFirstStartUsesTheSampleReturnAddressWithoutWritingTheFile) {
    const fs::path data = scratch_ / "data";
    auto run = Start("", {"--data-dir", data.string()});
    ASSERT_TRUE(WaitUntil([&] { return MainWindowMade(data) || !run->Running(); }));
    ASSERT_TRUE(run->Running()) << LastStderr();
    run->Signal(SIGTERM);
    EXPECT_EQ(run->Wait(20s), 0) << LastStderr();
    EXPECT_NE(ReadText(data / "Larkspur.INI").find("DEFAULT=Sample Return Address"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(data / "RETURN.DTA"));
}

}  // namespace
}  // namespace lks::shell
