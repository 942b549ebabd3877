#pragma once

#include <QString>

namespace lks::shell {

// The user's shell folders by their old index: 0 "Desktop", 1 "Favorites", 2 "Fonts",
// 3 "NetHood", 4 "Programs", 5 "Recent", 6 "SendTo", 7 "Start Menu", 8 "Startup",
// 9 "Templates". Desktop is the XDG desktop folder, Programs and Start Menu the user's
// applications menu folder, Startup the XDG autostart folder, Fonts the user's font folder.
// The others have no counterpart here, and they and any other index give an empty text.
QString GetShellFolder(int index);

inline constexpr int kDesktopFolder = 0;
inline constexpr int kStartMenuFolder = 7;
inline constexpr int kStartupFolder = 8;

// Writes a desktop entry at linkFile that starts `target` (a program's full path) in the
// program's folder, named `name`, described by the target's file name, with the program's
// icon. An existing entry of that name is replaced in one step. False when it cannot be
// written.
bool CreateShortcutFile(const QString& linkFile, const QString& name, const QString& target);

// Shortcuts are desktop entries named name + ".desktop" in the shell folder, made (with the
// folder when missing) or replaced by the create routines and removed by the delete routines.
// Each returns false when the folder is unknown or the entry cannot be written, and false for
// a name that is empty or holds "/". Shortcuts are per user: there are no all-users folders.
bool CreateDesktopShortcut(const QString& name, const QString& target);
bool CreateStartMenuShortcut(const QString& name, const QString& target);
bool CreateStartupShortcut(const QString& name, const QString& target);
bool DeleteDesktopShortcut(const QString& name);
bool DeleteStartMenuShortcut(const QString& name);
bool DeleteStartupShortcut(const QString& name);

// The text of a desktop entry's Exec key that runs `program` with no arguments: quoted
// when it holds a reserved character, with the entry's own escapes applied.
QString DesktopExecValue(const QString& program);

// The program's icon, written once into the user's icon theme folder; its icon name.
QString InstallProgramIcon();

}  // namespace lks::shell
