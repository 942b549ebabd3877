#pragma once

#include <QObject>
#include <QString>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::shell {

// Where the picker starts browsing when no folder is selected.
enum class TBrowseLocation {
    bl_STANDART,
    bl_CUSTOM,
    bl_DESKTOP,
    bl_PROGRAMS,
    bl_CONTROLS,
    bl_PRINTERS,
    bl_PERSONAL,
    bl_FAVORITES,
    bl_STARTUP,
    bl_RECENT,
    bl_SENDTO,
    bl_BITBUCKET,
    bl_STARTMENU,
    bl_DESKTOPDIRECTORY,
    bl_DRIVES,
    bl_NETWORK,
    bl_NETHOOD,
    bl_FONTS,
    bl_TEMPLATES,
    bl_COMMON_STARTMENU,
    bl_COMMON_PROGRAMS,
    bl_COMMON_STARTUP,
    bl_COMMON_DESKTOPDIRECTORY,
    bl_APPDATA,
    bl_PRINTHOOD,
};

enum TBrowseFlag : unsigned {
    bf_BrowseForComputer = 1u << 0,
    bf_BrowseForPrinter = 1u << 1,
    bf_DontGoBelowDomain = 1u << 2,
    bf_statustext = 1u << 3,
    bf_ReturnFSanceStors = 1u << 4,
    bf_ReturnOnlyFSDIRS = 1u << 5,
    bf_EditBox = 1u << 6,  // no effect
};
using TBrowseFlags = unsigned;

// The folder a location stands for: the user's folder of that kind where there is one, the
// home folder for kinds this system has no folder for, the custom folder for bl_CUSTOM, and
// empty (the file system's root) for bl_STANDART and bl_DRIVES.
QString BrowseLocationFolder(TBrowseLocation location, const QString& customRoot = {});

// The folder picker of the preferences, backup and restore forms, shown through the dialog
// service so that tests can answer it.
class TBrowseForFolder : public QObject {
  public:
    explicit TBrowseForFolder(platform::Dialogs& dialogs, QObject* parent = nullptr);

    QString Caption = "Select Folder";
    // Shown above the folders when Flags holds bf_statustext.
    QString StatusText = "Plase select folder";
    // Selected first when not empty; the chosen folder afterwards.
    QString FolderName = "/";
    TBrowseLocation Root = TBrowseLocation::bl_STANDART;
    QString CustomRoot;  // for bl_CUSTOM

    // Read back, only the flags that mean something to the picker (not bf_EditBox).
    TBrowseFlags Flags() const { return flags_ & ~TBrowseFlags{bf_EditBox}; }
    void SetFlags(TBrowseFlags flags) { flags_ = flags; }
    // The chosen folder's name as shown (its last part).
    QString DisplayName() const { return displayName_; }

    // True when a folder was chosen: FolderName and DisplayName then name it. Cancelled, both
    // stay as they were.
    bool Execute();

  private:
    platform::Dialogs& dialogs_;
    TBrowseFlags flags_ = 0;
    QString displayName_;
};

}  // namespace lks::shell
