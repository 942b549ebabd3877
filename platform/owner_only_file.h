#pragma once

// Files that hold the user's own data (tables, address books, backups,
// settings, logs, macros) are made readable and writable by their owner only,
// whatever the mode of the folder they go in and whatever the umask. The rule
// is the process's own: each program that writes the user's data makes every
// new file and folder its owner's alone at the start of main(), before it makes
// anything. The writers below guard files whose folder the user chose, for code
// that runs without that rule (libraries, tests). Whole-file writes of such
// files use WriteFileAtomicallyOwnerOnly (atomic_file.h).

#include "platform/unique_fd.h"

#include <sys/types.h>

#include <filesystem>

namespace lks::platform {

inline constexpr mode_t kPrivateFileMode = 0600;

// The mask of the process's new files and folders: nothing for the group and others.
inline constexpr mode_t kOwnerOnlyMask = 077;

// Makes every file and folder this process (and the programs it starts) creates from now
// on its owner's alone: files 0600, folders 0700, whatever mode a writer asks for. Called
// first thing in main(). Gives the mask it replaced.
mode_t MakeNewFilesOwnerOnly();

// open(2) with O_CREAT added: a file it creates gets kPrivateFileMode, an
// existing one keeps its mode. Not open on failure, errno set.
UniqueFd OpenPrivateFile(const std::filesystem::path& path, int flags);

// Takes the group's and others' access from a file another library made (an
// archive, a copy); false when that fails.
bool MakeFilePrivate(const std::filesystem::path& path);

}  // namespace lks::platform
