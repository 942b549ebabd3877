/*
 * Turns a browse location into a folder path and runs the folder picker through the dialog
 * service. Execute gathers the public fields, the flags and the folder for Root into one request,
 * so they must be set before the call. A choice is written back to FolderName, which makes it the
 * starting folder of the next call.
 */
#include "shell/browse_for_folder.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/dialogs.h"
#include "shell/shortcuts.h"

namespace lks::shell {

QString BrowseLocationFolder(TBrowseLocation location, const QString& customRoot) {
    using P = QStandardPaths;
    using L = TBrowseLocation;
    // Locations with no case of their own, such as bl_PRINTERS and bl_RECENT, fall to the default
    // and give the home folder. The empty string is kept for the two that mean the root.
    switch (location) {
        case L::bl_STANDART:
        case L::bl_DRIVES:
            return {};
        case L::bl_CUSTOM:
            return customRoot;
        case L::bl_DESKTOP:
        case L::bl_DESKTOPDIRECTORY:
        case L::bl_COMMON_DESKTOPDIRECTORY:
            return GetShellFolder(kDesktopFolder);
        case L::bl_PROGRAMS:
        case L::bl_STARTMENU:
        case L::bl_COMMON_STARTMENU:
        case L::bl_COMMON_PROGRAMS:
            return GetShellFolder(kStartMenuFolder);
        case L::bl_STARTUP:
        case L::bl_COMMON_STARTUP:
            return GetShellFolder(kStartupFolder);
        case L::bl_PERSONAL:
            return P::writableLocation(P::DocumentsLocation);
        case L::bl_FONTS:
            return P::writableLocation(P::FontsLocation);
        case L::bl_APPDATA:
            return P::writableLocation(P::GenericDataLocation);
        case L::bl_BITBUCKET:
            return P::writableLocation(P::GenericDataLocation) + "/Trash/files";
        default:
            return QDir::homePath();
    }
}

TBrowseForFolder::TBrowseForFolder(platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent), dialogs_(dialogs) {}

bool TBrowseForFolder::Execute() {
    platform::FolderRequest request;
    request.title = Caption.toStdString();
    if ((flags_ & bf_statustext) != 0) request.status_text = StatusText.toStdString();
    request.start_folder = FolderName.toStdString();
    request.root = BrowseLocationFolder(Root, CustomRoot).toStdString();
    const auto chosen = dialogs_.ChooseFolder(request);
    if (!chosen) return false;
    FolderName = QString::fromStdString(*chosen);
    // The root has no last part, so its whole path serves as the name: "/home/letters" shows
    // "letters", while "/" shows "/".
    const QString name = QDir(FolderName).dirName();
    displayName_ = name.isEmpty() ? FolderName : name;
    return true;
}

}  // namespace lks::shell
