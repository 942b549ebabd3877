#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/single_instance_guard.h"

namespace lks::shell {

// The exit code of a start that ends before any window exists.
inline constexpr int kStartRefusedExitCode = 3;

inline constexpr std::string_view kAlreadyRunningQuestion =
    "Larkspur is already running.\r\rDo you want to start a second instance?";
inline constexpr std::string_view kBackupFolderMessage =
    "This program cannot be run from a backup folder.\r\nCopy it into the Larkspur folder "
    "first.";

// Whether the program file at `program_file` is the updater's copy of an earlier version:
// one of the folders on its path is named "LastVer" in any case, as a whole name, and the
// program file's own folder has no sub-folder named "Data" (in any case).
bool IsBackupFolderCopy(const std::filesystem::path& program_file);

// The steps of a start that run before any window exists. Holds the single-instance guard
// for as long as it lives, which is the life of the process.
class ProgramStartup {
  public:
    explicit ProgramStartup(platform::Dialogs& dialogs) : dialogs_(dialogs) {}

    // Takes the guard in `lock_folder`; when another instance runs, asks whether to start a
    // second one. Returns the exit code when the start ends here.
    std::optional<int> GuardSingleInstance(const std::filesystem::path& lock_folder);

    // Refuses a backup-folder copy of the program with a message. Returns the exit code
    // when the start ends here.
    std::optional<int> RefuseBackupFolderCopy(const std::filesystem::path& program_file);

    // Creates the data folder, readable by its owner only, with any missing parents; when it
    // cannot be made or written, says why in one message and returns the exit code.
    std::optional<int> PrepareDataFolder(const std::filesystem::path& folder);

    // Both, in that order; touches only the lock folder.
    std::optional<int> Run(const std::filesystem::path& lock_folder,
                           const std::filesystem::path& program_file);

  private:
    platform::Dialogs& dialogs_;
    std::optional<platform::SingleInstanceGuard> guard_;
};

// Writes the marker file into a data folder the program has just made (nothing when it is
// already there).
void MarkDataFolder(const std::filesystem::path& folder);

// Creates the data folder as PrepareDataFolder does; why it cannot be used, or nothing.
std::optional<std::string> DataFolderProblem(const std::filesystem::path& folder);

}  // namespace lks::shell
