#pragma once

#include <QString>
#include <QStringList>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// Replaces the list's contents with the name of every entry of the folder (files and
// sub-folders, hidden ones too) but "." and "..", in name order.
void ListFolderFiles(QStringList& list, const QString& folder);

// Moves every entry of `source` into `destination` but the running program file (compared
// as the same file on disk, not by spelling). An entry whose name is already taken in the
// destination is left where it is: nothing is ever replaced. Files move across file systems
// by copying; folders only within one. Returns true when every entry but the program moved;
// false for an empty or missing source. The names left behind (taken or failed) are added to
// `notMoved` when given.
bool MoveFolderFiles(const QString& source, const QString& destination,
                     QStringList* notMoved = nullptr);
// As above, with the program file to leave in place given.
bool MoveFolderFiles(const QString& source, const QString& destination,
                     const QString& runningProgram, QStringList* notMoved);

// Deletes every entry of the folder. Each one that cannot be deleted (a sub-folder among
// them) is reported in a warning box titled "LKS Update": "Error code: " + the system's error
// number + ": Unable to Delete " + folder + name + "." + CR LF, and makes the result false.
// An empty folder gives true.
bool DeleteFolderFiles(platform::Dialogs& dialogs, const QString& folder);

}  // namespace lks::shell
