#pragma once

#include <filesystem>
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

}  // namespace lks::platform
