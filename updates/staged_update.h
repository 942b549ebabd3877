#pragma once

// What the update helpers do once the program has ended: move the staged files of an update
// into place, or put the saved copy of the program file back. Every file is replaced in one
// step (written beside its target, then renamed over it), so each file is wholly the old or
// wholly the new one whatever happens on the way.

#include <filesystem>

namespace lks::updates {

// Moves every file under `staging` into place: the staged file named like `programFile`
// replaces the program file (executable), every other file goes to the same relative place
// under `programFolder`. The staging folder is removed afterwards. Throws UpdateRefused,
// before anything is moved, when the staging folder holds anything but folders and plain
// files, when it or anything in it belongs to another user, is writable by group or others or
// (a file) has another name elsewhere, and when a file cannot be put in place.
void InstallStagedUpdate(const std::filesystem::path& staging,
                         const std::filesystem::path& programFolder,
                         const std::filesystem::path& programFile);

// Refuses (UpdateRefused) an entry of the staging folder that someone else could have put
// there or changed since the program staged the update: one that belongs to another user, one
// writable by group or others, and a file with a second name elsewhere (a hard link).
void CheckStagedEntry(const std::filesystem::path& entry);

// Replaces the program file with the saved copy `saved` (executable). Throws UpdateRefused
// when the copy is missing or not a plain file, or the program file cannot be replaced.
void RestoreProgramFile(const std::filesystem::path& saved,
                        const std::filesystem::path& programFile);

}  // namespace lks::updates
