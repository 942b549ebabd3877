#pragma once

#include "shell/core/globals.h"

namespace lks::shell {

// The folder-redirection file "ConfigDir.loc": four lines naming the configuration, layouts,
// template and filters folders, in that order.

// Reads ConfigDirLocFile when it exists: each line whose folder exists replaces its folder
// variable; a line naming a missing folder, and a line the file does not have, leave their
// variable as it was. False when the file does not exist.
bool ReadConfigDirLoc(Globals& globals);

// Writes the four folder variables to ConfigDirLocFile, replacing the file. Throws
// platform::FileWriteError when it cannot.
void WriteConfigDirLoc(const Globals& globals);

}  // namespace lks::shell
