#pragma once

// The recursive file search of Tools "Search For Files": every plain file matching a mask in a
// folder, then in each of its sub-folders in turn, as full paths. The process's current folder
// is never changed, symbolic links to folders are not entered and no folder is walked twice,
// so a link loop cannot make the search endless.

#include <filesystem>
#include <functional>
#include <string>

namespace lks::shell {

enum class FileSearchEnd { Complete, Stopped };

// Whether a file name matches a mask with "*" and "?", ignoring case (as the masks of the
// open dialogs do).
bool MatchesFileMask(const std::string& name, const std::string& mask);

// Calls `found` with the full path of each match (files of a folder, sorted by name, before
// its sub-folders); `found` answers false to stop the search there. Unreadable folders are
// passed over.
FileSearchEnd SearchFiles(const std::filesystem::path& folder, const std::string& mask,
                          const std::function<bool(const std::filesystem::path&)>& found);

}  // namespace lks::shell
