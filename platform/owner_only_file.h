#pragma once

// Files that hold the user's own data (tables, address books, backups,
// settings, logs, macros) are made readable and writable by their owner only,
// whatever the mode of the folder they go in and whatever the umask. Whole-file
// writes of such files use WriteFileAtomicallyOwnerOnly (atomic_file.h).

#include "platform/unique_fd.h"

#include <sys/types.h>

#include <filesystem>

namespace lks::platform {

inline constexpr mode_t kPrivateFileMode = 0600;

// open(2) with O_CREAT added: a file it creates gets kPrivateFileMode, an
// existing one keeps its mode. Not open on failure, errno set.
UniqueFd OpenPrivateFile(const std::filesystem::path& path, int flags);

// Takes the group's and others' access from a file another library made (an
// archive, a copy); false when that fails.
bool MakeFilePrivate(const std::filesystem::path& path);

}  // namespace lks::platform
