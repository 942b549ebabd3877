#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// The path with "/" appended unless it already ends with one; an empty path stays empty.
QString WithTrailingBackslash(const QString& path);

// The folder that stands for the Windows folder (the configuration folder,
// $XDG_CONFIG_HOME/Larkspur) without a trailing "/"; the root "/" comes back empty.
QString GetWindowsFolder();
// The same folder as the system names it, without a trailing "/".
QString GetWindowsDirectoryName();
// The folder of the system's own programs.
QString GetSystemDirectoryName();

// The size in bytes of the file (after "~" and relative names are made absolute), following
// links; -1 when there is none.
std::int64_t GetFileSizeByName(const QString& fileName);

// The file's modification time in local time; invalid when there is no such file.
QDateTime GetFileDateTime(const QString& fileName);

// Whether the file is read-only: its owner may not write it.
bool IsFileReadOnly(const QString& fileName);

// Gives the owner write permission again, keeping every other permission. On failure shows
// "Error Copying File: " + the system's text for the error and returns false.
bool ClearFileReadOnly(platform::Dialogs& dialogs, const QString& fileName);

}  // namespace lks::shell
