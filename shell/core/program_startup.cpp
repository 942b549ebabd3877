/*
 * Holds the checks that decide whether the program may start. An empty optional means go on; a
 * refusal shows a dialog, or follows the user's answer to one, and returns kStartRefusedExitCode.
 * Run tests for another instance first and then for a start from the backup folder, stopping at
 * the first refusal. PrepareDataFolder is a separate step that makes and probes the data folder
 * through DataFolderProblem, whose optional text names the obstacle.
 */
#include "shell/core/program_startup.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/file_case.h"
#include "platform/data_folder_marker.h"
#include "platform/folders.h"
#include "platform/text_case.h"
#include "platform/unique_fd.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;

bool IsLastVerName(const std::string& name) {
    return platform::EqualsIgnoringAsciiCase(name, "LASTVER");
}

}  // namespace

// O_EXCL and O_NOFOLLOW leave an existing marker or link untouched. A failure is silent: the
// folder merely stays unmarked.
void MarkDataFolder(const fs::path& folder) {
    const fs::path marker = folder / platform::kDataFolderMarker;
    const platform::UniqueFd fd(
        ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.IsOpen()) return;
    constexpr std::string_view kText = "Made by Larkspur as its data folder.\n";
    [[maybe_unused]] const ssize_t written = ::write(fd.Get(), kText.data(), kText.size());
}

// True when some folder above the program is called LastVer, in any case, and no Data folder lies
// beside the program. The file's own name does not count, as parent_path drops it.
bool IsBackupFolderCopy(const fs::path& program_file) {
    const fs::path folder = program_file.parent_path();
    bool in_last_ver = false;
    for (const fs::path& part : folder) in_last_ver = in_last_ver || IsLastVerName(part.string());
    if (!in_last_ver) return false;
    std::error_code ec;
    return !fs::is_directory(platform::ResolveFileCase(folder / "Data"), ec);
}

std::optional<int> ProgramStartup::GuardSingleInstance(const fs::path& lock_folder) {
    // Kept in a member so that the guard outlives this call.
    guard_ = platform::SingleInstanceGuard::Acquire(lock_folder);
    if (!guard_->OtherInstanceRunning()) return std::nullopt;
    const platform::DialogResult answer =
        dialogs_.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo,
                              std::string(kAlreadyRunningQuestion)});
    // Only an explicit No refuses; another result lets the second instance start.
    if (answer == platform::DialogResult::No) return kStartRefusedExitCode;
    return std::nullopt;
}

std::optional<int> ProgramStartup::RefuseBackupFolderCopy(const fs::path& program_file) {
    if (!IsBackupFolderCopy(program_file)) return std::nullopt;
    dialogs_.ShowMessage(
        {platform::MessageKind::Plain, platform::Buttons::Ok, std::string(kBackupFolderMessage)});
    return kStartRefusedExitCode;
}

std::optional<int> ProgramStartup::Run(const fs::path& lock_folder, const fs::path& program_file) {
    if (auto code = GuardSingleInstance(lock_folder)) return code;
    return RefuseBackupFolderCopy(program_file);
}

std::optional<std::string> DataFolderProblem(const fs::path& folder) {
    std::error_code ec;
    if (!platform::CreateOwnerOnlyFolders(folder, ec)) {
        // A path ending in a slash has no file name, and lstat would then follow a link instead of
        // looking at it, so the slash is dropped: "data/" becomes "data".
        const fs::path entry = folder.has_filename() ? folder : folder.parent_path();
        struct stat link {};
        struct stat target {};
        if (::lstat(entry.c_str(), &link) == 0) {
            // lstat found the entry but stat cannot reach its target, which is how a dangling link
            // shows.
            if (::stat(entry.c_str(), &target) != 0)
                return "it is a link to a folder that does not exist";
            if (!S_ISDIR(target.st_mode)) return "it is not a folder";
        }
        return "it cannot be created (" + ec.message() + ")";
    }
    // Permissions, a read-only mount or a folder of another user: only a real write tells.
    std::string probe = (folder / ".larkspur-XXXXXX").string();
    // mkstemp replaces the X's inside probe itself, so the unlink below gets the real name.
    const platform::UniqueFd fd(::mkstemp(probe.data()));
    if (!fd.IsOpen())
        return "no file can be written in it (" +
               std::error_code(errno, std::generic_category()).message() + ")";
    ::unlink(probe.c_str());
    return std::nullopt;
}

std::optional<int> ProgramStartup::PrepareDataFolder(const fs::path& folder) {
    std::error_code ec;
    // Must be asked before DataFolderProblem, which creates the folder. symlink_status does not
    // follow links, so even a dangling link counts as existing.
    const bool existed = fs::exists(fs::symlink_status(folder, ec));
    const std::optional<std::string> problem = DataFolderProblem(folder);
    if (!problem) {
        // A folder made here is the program's own: the marker lets uninstalling remove it whole.
        if (!existed) MarkDataFolder(folder);
        return std::nullopt;
    }
    dialogs_.ShowMessage({platform::MessageKind::Error, platform::Buttons::Ok,
                          "Cannot use the data folder " + folder.string() + ": " + *problem + "."});
    return kStartRefusedExitCode;
}

}  // namespace lks::shell
