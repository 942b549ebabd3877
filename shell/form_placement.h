#pragma once

// Where a window was: its position and size, kept in the placement file under the window's
// object name, and given back when the window is made again.

#include <string>

class QWidget;

namespace lks::shell {

// Gives the window the placement kept for it; nothing when none is kept or the file is empty.
void RestoreFormPlacement(const std::string& placementFile, QWidget& form);
// Keeps the window's placement; a placement that cannot be written is let go silently.
void SaveFormPlacement(const std::string& placementFile, const QWidget& form);

}  // namespace lks::shell
