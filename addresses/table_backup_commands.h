#pragma once

// The commands of the "Backup Current Table" and " Restore fron Backup" windows: backing up
// the open address table to a folder, describing an archive of the list, and restoring a
// table from an archive, with their questions and messages.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

class TOpenAddressTable;

// The window's progress line (with the hourglass while it shows).
class TBackupPanel {
  public:
    virtual ~TBackupPanel() = default;
    virtual void ShowProgress(std::string_view text) = 0;
    virtual void HideProgress() = 0;
};

// Everything a command works with.
struct TableBackupContext {
    TOpenAddressTable& table;
    platform::Dialogs& dialogs;
    TBackupPanel& panel;
};

// "Backup Database Table": the open table, flushed, zipped in a private folder and copied to
// the destination folder as its name with ".zip". The folder backed up to on success.
std::optional<std::string> BackupCurrentTable(const std::string& destination,
                                              TableBackupContext context);

// The information line of an archive of the list; nothing, after saying so, when the archive
// is not one of our backups.
std::optional<std::string> ArchiveStatsText(const std::filesystem::path& archive,
                                            platform::Dialogs& dialogs);

// "&Restore From Selected File": asks for the destination folder (starting in the data
// folder), restores the table there and opens it when it was the open one, or when the
// user wants it. False when the user stopped before anything was done.
bool RestoreTableFromArchive(const std::filesystem::path& archive, const std::string& dataDir,
                             TableBackupContext context);

// A file's date in the short date format; empty when it cannot be read.
std::string FileDateText(const std::filesystem::path& file);

// Whether two names name one file (both existing), or are the same name.
bool SameTableFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace lks::addresses
