#pragma once

#include <filesystem>

#include "shell/core/globals.h"

namespace lks::shell {

// A version-1 installation has a "LabelData" folder and no configuration folder yet.
bool IsVersion1Installation(const Globals& globals);

// Moves a version-1 installation's configuration, label and envelope files into the
// version-2 folders under their new names, then removes the "LabelData" folder. A file whose
// target already exists is not moved (nothing is ever overwritten), a move that fails is
// skipped, and nothing is moved at all when the configuration folder already holds
// "AddrFrmt.cfg".
void MigrateVersion1Files(const Globals& globals);

// Moves `from` to `to` unless `to` exists (in any case of its name), copying across file
// systems. False when nothing was moved.
bool MoveFileWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The version-2 welcome that follows the migration.
inline constexpr const char* kVersion2Welcome =
    "Welcome to Larkspur version 2.\n\r\n\rIn order to benefit from the new database engine "
    "features, your version 1.x databases can be easily converted.\n\r\n\rFrom the Database "
    "tab:\n\r   Click  \"File\"  on the Main Menu.\n\r\n\r   Click  \"Open a Version 1.x "
    "Database\"  and Select your database\n\r\n\r   Click the  \"Open\"  button.\n\r\n\rThat's "
    "all there is to it. Thank you for using Larkspur.";

}  // namespace lks::shell
