/*
 * Lists files by mask, tests whether a path is ready, offers to lift a read-only setting and moves
 * an address table's files to the trash. The functions are independent and share no state. Only
 * the read-only offer talks to the user; the others report through their result, the list they
 * fill or an exception.
 */
#include "shell/file_routines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include "platform/dialogs.h"
#include "platform/file_case.h"

namespace lks::shell {

void ListFilesByMask(QStringList& list, const QString& folder, const QString& mask,
                     bool clearFirst) {
    if (clearFirst) list.clear();
    const QDir dir(folder.endsWith('/') ? folder : folder + '/');
    const QFileInfoList entries =
        dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        list.append(entry.fileName());
        // Lets repaints and timers run during a long listing, but holds back clicks and keys so
        // that the user cannot start another command halfway. Code run by those events may see the
        // list partly filled.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

bool IsDriveReady(QChar drive) {
    const QChar upper = drive.toUpper();
    // The letter is already in upper case, so 'c' passes as 'C' and answers false, while '1'
    // throws.
    if (upper < 'A' || upper > 'Z') throw EConvertError("Not a valid drive ID");
    return false;
}

bool IsPathReady(const QString& path) {
    const QStorageInfo storage(path);
    return storage.isValid() && storage.isReady();
}

void OfferClearReadOnly(platform::Dialogs& dialogs, const QString& fileName) {
    // Read-only as the attribute means it: the owner's write permission is off.
    const QFileInfo info(fileName);
    // The existence test comes first because a missing file has no owner permission either and
    // would otherwise bring up the question.
    if (!info.exists() || info.permission(QFileDevice::WriteOwner)) return;
    const std::string text =
        "The selected file is set as Read Only.\r\nYou will not be able to save or edit "
        "records, and the program may not operate properly.\r\n\r\nDo you want to clear the "
        "Read Only attribute for\r\n" +
        fileName.toStdString() + "?";
    if (dialogs.ShowMessage({platform::MessageKind::Warning, platform::Buttons::YesNo, text}) !=
        platform::DialogResult::Yes)
        return;
    // The flag is added to the present permissions, since setPermissions replaces the whole set.
    QFile::setPermissions(fileName, QFile::permissions(fileName) | QFileDevice::WriteOwner);
}

bool DeleteTableFiles(const QString& tableFileName) {
    const QFileInfo table(tableFileName);
    // Only the last extension is cut: "/data/my.book.dbf" gives "/data/my.book", hence
    // "my.book.idx" and "my.book.blb".
    const QString stem = table.path() + '/' + table.completeBaseName();
    bool allMoved = true;
    for (const QString& name : {tableFileName, stem + ".idx", stem + ".blb"}) {
        const QString existing =
            QString::fromStdString(platform::ResolveFileCase(name.toStdString()).string());
        // A file that does not exist is no failure, so a table with no files at all gives true.
        if (!QFileInfo::exists(existing)) continue;
        QFile file(existing);
        // The loop goes on after a failure, so a false result can mean that some of the files are
        // already in the trash.
        if (!file.moveToTrash()) allMoved = false;
    }
    return allMoved;
}

}  // namespace lks::shell
