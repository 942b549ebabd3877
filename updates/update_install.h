#pragma once

// The hand-off of an update to the helper program that installs it: the package's files are
// unpacked into a fresh staging folder, and the helper is started with its arguments as a
// list (no command line is ever built). The helper moves the staged files into place after
// the program has ended; when it cannot be started, the staging folder is removed again so
// that nothing half-installed stays behind.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lks::updates {

// Starts a program without waiting; true when it started.
using Launcher =
    std::function<bool(const std::filesystem::path& program, const std::vector<std::string>& args)>;

// Empties `staging` and unpacks the package into it (ExtractPackage's checks), writable by its
// owner only.
void StageUpdate(const std::filesystem::path& package, const std::filesystem::path& staging);

// Starts the helper with the arguments; when it does not start, removes `staging` and gives
// false.
bool StartHelper(const Launcher& launch, const std::filesystem::path& helper,
                 const std::vector<std::string>& arguments, const std::filesystem::path& staging);

// The folder as an argument: its path with a trailing "/".
std::string FolderArgument(const std::filesystem::path& folder);

}  // namespace lks::updates
