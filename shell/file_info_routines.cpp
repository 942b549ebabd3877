/*
 * Answers questions about single files (size, time, owner's write permission) and names the
 * folders that stand in for the Windows ones. The size and time queries expand the name first,
 * while the two read-only functions hand it to the system calls as given, so "~/" works only in
 * the former. Nothing is cached: each call asks the file system again.
 */
#include "shell/file_info_routines.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/dialogs.h"
#include "platform/folders.h"

namespace lks::shell {

namespace {

QString WithoutTrailingSlash(QString folder) {
    while (folder.endsWith('/')) folder.chop(1);
    return folder;
}

QString ExpandedName(const QString& fileName) {
    // mid(1) drops only the "~" and keeps the slash, so "~/a.txt" under home "/home/u" becomes
    // "/home/u/a.txt". A lone "~" falls through and counts as a relative name.
    if (fileName.startsWith("~/")) return QDir::homePath() + fileName.mid(1);
    return QFileInfo(fileName).absoluteFilePath();
}

}  // namespace

QString WithTrailingBackslash(const QString& path) {
    return QString::fromStdString(platform::WithTrailingSlash(path.toStdString()));
}

QString GetWindowsFolder() {
    return WithoutTrailingSlash(GetWindowsDirectoryName());
}

QString GetWindowsDirectoryName() {
    const platform::ProgramFolders folders =
        platform::ResolveProgramFolders(std::nullopt, platform::ProcessEnvironment());
    QString config = QString::fromStdString(folders.config);
    // The size test keeps the root "/" whole here; GetWindowsFolder strips it to nothing.
    if (config.size() > 1 && config.endsWith('/')) config.chop(1);
    return config;
}

QString GetSystemDirectoryName() {
    return QStringLiteral("/usr/bin");
}

std::int64_t GetFileSizeByName(const QString& fileName) {
    if (fileName.isEmpty()) return -1;
    const QFileInfo info(ExpandedName(fileName));
    // A folder counts as no file and gives -1, while an empty file gives 0.
    if (!info.exists() || info.isDir()) return -1;
    return info.size();
}

QDateTime GetFileDateTime(const QString& fileName) {
    const QFileInfo info(ExpandedName(fileName));
    // Unlike the size query this has no folder test, so a folder's own time is returned.
    if (fileName.isEmpty() || !info.exists()) return {};
    return info.lastModified().toLocalTime();
}

bool IsFileReadOnly(const QString& fileName) {
    struct stat st {};
    // A file that cannot be examined also answers false, so false does not prove that it can be
    // written.
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) return false;
    return (st.st_mode & S_IWUSR) == 0;
}

bool ClearFileReadOnly(platform::Dialogs& dialogs, const QString& fileName) {
    const QByteArray name = QFile::encodeName(fileName);
    struct stat st {};
    // The order matters: chmod needs the mode that stat has just read. Mode 0444 becomes 0644, the
    // other bits staying as they were.
    if (::stat(name.constData(), &st) == 0 && ::chmod(name.constData(), st.st_mode | S_IWUSR) == 0)
        return true;
    dialogs.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                         std::string("Error Copying File: ") + std::strerror(errno)});
    return false;
}

}  // namespace lks::shell
