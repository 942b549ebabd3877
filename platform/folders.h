#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace lks::platform {

// Looks up an environment variable; tests pass their own.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
// The process's own environment.
Environment ProcessEnvironment();

// No home folder is known for the user (no $HOME and no password entry).
class FolderError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The folder with a trailing "/"; empty stays empty.
std::string WithTrailingSlash(std::string folder);

// The folders the program keeps its files in, each absolute and ending in "/".
struct ProgramFolders {
    // The program folder: the option `--data-dir DIR`, else $LARKSPUR_HOME, else
    // $XDG_DATA_HOME/Larkspur, else ~/.local/share/Larkspur.
    std::string data;
    // Stands for the Windows folder: $XDG_CONFIG_HOME/Larkspur, else ~/.config/Larkspur.
    std::string config;
    // Per-user run-time files: $XDG_RUNTIME_DIR, else the config folder.
    std::string runtime;

    bool operator==(const ProgramFolders&) const = default;
};

// Per-user state such as logs: $XDG_STATE_HOME/Larkspur/, else ~/.local/state/Larkspur/.
// Creates nothing.
std::string StateFolder(const Environment& env);

// A relative --data-dir or $LARKSPUR_HOME is taken from the current folder; relative XDG
// variables are ignored, as the XDG base-directory rules say. Creates nothing.
// A ".." is resolved as the file system does (after any link before it).
ProgramFolders ResolveProgramFolders(const std::optional<std::string>& data_dir_option,
                                     const Environment& env);

// Makes the folder and any missing parents, each readable by its owner only (0700); folders
// that exist keep their mode. True when the folder is there afterwards (a link to a folder
// counts); otherwise `error` says why.
bool CreateOwnerOnlyFolders(const std::filesystem::path& folder, std::error_code& error);

}  // namespace lks::platform
