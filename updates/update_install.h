#pragma once

// The hand-off of an update to the helper program that installs it: the package's files are
// unpacked into a fresh staging folder, and the helper is started with its arguments as a
// list (no command line is ever built). The helper moves the staged files into place after
// the program has ended; when it cannot be started, the staging folder is removed again so
// that nothing half-installed stays behind.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::updates {

// Starts a program without waiting; true when it started.
using Launcher =
    std::function<bool(const std::filesystem::path& program, const std::vector<std::string>& args)>;

// What waits in the staging folder for the helper: the package as it was downloaded, the
// descriptor it was checked against and the descriptor's signature. The helper checks them
// again against the installed program's key right before it installs, so a package changed
// or replaced after the program's check is refused.
inline constexpr const char* kStagedPackage = "package.zip";
inline constexpr const char* kStagedDescriptor = "package.inf";
inline constexpr const char* kStagedSignature = "package.inf.sig";

// Empties `staging` and copies the package, the descriptor and its signature (the file of the
// descriptor's name + ".sig") into it, writable by the owner only; then checks them as the
// helper will (UnpackStagedUpdate) and removes the trial unpacking. Throws UpdateRefused,
// removing `staging`.
void StageUpdate(const std::filesystem::path& package, const std::filesystem::path& descriptor,
                 const std::filesystem::path& staging, std::string_view publicKeyHex);

// Checks the staged update: the descriptor's signature by `publicKeyHex`, then the package's
// size and SHA-256 against the descriptor, on a private copy of the package that is then
// unpacked (ExtractPackage's checks) into a folder of its own under `staging`, writable by its
// owner only. Returns that folder, ready for InstallStagedUpdate. Throws UpdateRefused.
std::filesystem::path UnpackStagedUpdate(const std::filesystem::path& staging,
                                         std::string_view publicKeyHex);

// Starts the helper with the arguments; when it does not start, removes `staging` and gives
// false.
bool StartHelper(const Launcher& launch, const std::filesystem::path& helper,
                 const std::vector<std::string>& arguments, const std::filesystem::path& staging);

// The folder as an argument: its path with a trailing "/".
std::string FolderArgument(const std::filesystem::path& folder);

}  // namespace lks::updates
