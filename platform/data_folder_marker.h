#pragma once

// The mark of a data folder the program made itself, and the folder it uses when none is
// named.

#include <string>

#include "platform/folders.h"

namespace lks::platform {

// The file the program writes into a data folder it creates itself: such a folder, and all it
// holds, is the program's (uninstalling may remove it whole).
inline constexpr const char* kDataFolderMarker = ".larkspur-data-folder";

// The data folder when neither the option nor $LARKSPUR_HOME names one: $XDG_DATA_HOME/Larkspur/,
// else ~/.local/share/Larkspur/. Creates nothing; throws FolderError without a home folder.
std::string DefaultDataFolder(const Environment& env);

}  // namespace lks::platform
