/*
 * Lists, moves and deletes the direct entries of a folder. Moving and deleting both work from a
 * list of names taken at the start, and carry on after a failure. The shorter MoveFolderFiles
 * finds the running program's path and leaves the work to the longer one. Moving hands back the
 * names left behind, whereas deleting tells the user about each one.
 */
#include "shell/folder_files.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <filesystem>

#include "platform/dialogs.h"
#include "platform/executable_path.h"
#include "platform/file_move.h"
#include "shell/file_info_routines.h"

namespace lks::shell {

namespace {

std::filesystem::path PathOf(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

bool IsSameFile(const QString& a, const QString& b) {
    std::error_code ec;
    // Compares the files on disk, so a link to the program counts as the program. If either path
    // cannot be examined the answer is false, and an empty program name therefore matches nothing.
    return std::filesystem::equivalent(PathOf(a), PathOf(b), ec) && !ec;
}

}  // namespace

void ListFolderFiles(QStringList& list, const QString& folder) {
    list = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool MoveFolderFiles(const QString& source, const QString& destination, QStringList* notMoved) {
    const std::string argv0;
    return MoveFolderFiles(
        source, destination,
        QFile::decodeName(platform::CurrentExecutablePath(argv0).string().c_str()), notMoved);
}

bool MoveFolderFiles(const QString& source, const QString& destination,
                     const QString& runningProgram, QStringList* notMoved) {
    // Names are joined by plain concatenation below, so the slash must be there: "/a" and "x"
    // would otherwise give "/ax".
    const QString from = WithTrailingBackslash(source);
    const QString to = WithTrailingBackslash(destination);
    QStringList entries;
    ListFolderFiles(entries, from);
    // An empty folder gives false, but one that holds only the running program gives true.
    if (entries.isEmpty()) return false;

    bool allMoved = true;
    for (const QString& name : entries) {
        // The skipped program is neither a failure nor listed in notMoved.
        if (IsSameFile(from + name, runningProgram)) continue;
        const platform::MoveResult result =
            platform::MoveWithoutReplacing(PathOf(from + name), PathOf(to + name));
        if (result.outcome == platform::MoveOutcome::Moved) continue;
        allMoved = false;
        // Names are appended and the list is never cleared, so a caller can gather several moves
        // in one list.
        if (notMoved != nullptr) notMoved->append(name);
    }
    return allMoved;
}

bool DeleteFolderFiles(platform::Dialogs& dialogs, const QString& folder) {
    const QString dir = WithTrailingBackslash(folder);
    QStringList entries;
    ListFolderFiles(entries, dir);
    bool allDeleted = true;
    for (const QString& name : entries) {
        // unlink removes the name itself: a symbolic link goes and its target stays, while a
        // sub-folder is refused.
        if (::unlink(QFile::encodeName(dir + name).constData()) == 0) continue;
        // Saved at once, because the calls that build and show the message may overwrite errno.
        const int error = errno;
        allDeleted = false;
        // The box appears inside the loop, so three failures show three boxes.
        dialogs.ShowMessage({platform::MessageKind::Warning, platform::Buttons::Ok,
                             "Error code: " + std::to_string(error) + ": Unable to Delete " +
                                 (dir + name).toStdString() + ".\r\n",
                             "LKS Update"});
    }
    return allDeleted;
}

}  // namespace lks::shell
