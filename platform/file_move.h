#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace lks::platform {

enum class MoveOutcome { Moved, TargetExists, Failed };

struct MoveResult {
    MoveOutcome outcome = MoveOutcome::Failed;
    std::error_code error;  // why it failed; EEXIST for TargetExists
};

// Moves the file or folder `from` to `to` and never replaces an entry already at `to`.
// Within one file system the entry is renamed in one step. Across file systems a regular
// file is copied (contents, mode and modification time), synced, and only then is the source
// removed; other entries (folders, links) are not moved across file systems.
MoveResult MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The cross-file-system path of MoveWithoutReplacing for a regular file: `to` is created
// exclusively, filled, synced, and `from` is removed. A failure leaves `from` as it was and
// removes the partial `to`.
MoveResult MoveByCopying(const std::filesystem::path& from, const std::filesystem::path& to);

// Keeps a file that failed to load out of the way of the file that replaces it: moves it to the
// first free name of its name + ".bad", ".bad1", ".bad2"... in its folder, never over an earlier
// kept file. The new name, or nothing when it could not be moved.
std::optional<std::filesystem::path> KeepAsDamaged(const std::filesystem::path& file);

// Before a file that did not load is replaced: keeps the file found under `file`'s name (in
// any case) with KeepAsDamaged. True when the name is then free for the file that replaces
// it; false when it could not be moved and must not be written over.
bool SetDamagedFileAside(const std::filesystem::path& file);

}  // namespace lks::platform
