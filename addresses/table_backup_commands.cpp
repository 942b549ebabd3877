/*
 * Runs the backup and restore commands from the user's side: checks folders, asks questions, calls
 * the archive functions and turns their results into messages. A backup goes from the flushed
 * table files to an archive in a private folder and from there to the destination, so a failed
 * compression leaves nothing there. A restore first lets go of the open table if its files are the
 * ones to be replaced, and tries to open it again whether or not the restore worked. Table,
 * dialogs and progress panel come in through the context; nothing is kept between calls.
 */
#include "addresses/table_backup_commands.h"

#include "addresses/open_address_table.h"
#include "addresses/table_backup.h"
#include "dataset/field_datetime.h"
#include "exchange/zip_archive.h"
#include "platform/dialogs.h"
#include "platform/private_folder.h"
#include "platform/scope_guard.h"

#include <sys/stat.h>

#include <ctime>
#include <system_error>

namespace lks::addresses {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::DialogResult;
using platform::MessageKind;

namespace {

void Tell(platform::Dialogs& dialogs, MessageKind kind, std::string text) {
    dialogs.ShowMessage({kind, Buttons::Ok, std::move(text)});
}

// Returns the text to show, with `done` telling success from failure; an empty text means the user
// declined the overwrite. The table must be flushed before the call, since the archive is made
// from the files on disk.
std::string ZipThenCopy(const fs::path& tableFile, const fs::path& destination,
                        TableBackupContext context, bool& done) {
    done = false;
    // A folder only this user can enter, removed with the archive afterwards.
    const platform::PrivateFolder work("lks-backup-");
    const fs::path archive = work.File("~lks~.zip");
    int stored = 0;
    try {
        // With an empty name nothing is zipped: `stored` stays 0 and the count check below reports
        // the error.
        if (!tableFile.empty()) stored = ZipTableFiles(tableFile, archive);
    } catch (const exchange::ZipBackupError&) {
        stored = 0;
    }
    // All three files are required. A table with only its data and index files gives 2 here and is
    // refused, as a restore would reject such an archive for its missing entry.
    if (stored != static_cast<int>(kTableFileExtensions.size())) return "Error zipping";
    std::error_code error;
    const std::uintmax_t size = fs::file_size(archive, error);
    const std::optional<std::uint64_t> free = FreeSpaceOf(destination);
    // Unknown free space does not stop the backup, only a known amount below the archive's size:
    // for 5000 bytes, 4999 free refuse and 5000 pass. An old archive of the same name gives no
    // extra room, because the new one is written beside it before the rename.
    if (error || (free && *free < size)) return "Backup won't fit in selected location";

    const fs::path target = destination / (tableFile.stem().string() + ".zip");
    if (fs::exists(target, error)) {
        const std::string text =
            target.string() + " already exists.\r\n\r\n" + "Do you want to overwrite the files?";
        if (context.dialogs.ShowMessage(
                {MessageKind::Error, Buttons::YesNo, text, "File Exists"}) != DialogResult::Yes)
            return {};
    }
    context.panel.ShowProgress("Copying compressed file to destination...");
    if (!CopyTableArchive(archive, target)) return target.string() + " was not saved";
    done = true;
    return target.filename().string() + " backed up to: " + target.parent_path().string();
}

}  // namespace

// Uses the last modification time in the local time zone. A failed stat or encoding gives an empty
// text, which the callers put into their messages as it is.
std::string FileDateText(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    dataset::TDateTime date{};
    // struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is encoded
    // as January 2024.
    if (!dataset::TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date))
        return {};
    return dataset::DateToStr(date, dataset::TFormatSettings{});
}

// The files themselves are compared first, so two spellings or links that lead to one file match.
// If that finds no match, or a file is missing, the absolute names are compared as text without
// "." and "..": "/a/b/../x.dat" equals "/a/x.dat". Letter case counts in this second comparison.
bool SameTableFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    return fs::absolute(a, error).lexically_normal() == fs::absolute(b, error).lexically_normal();
}

std::optional<std::string> BackupCurrentTable(const std::string& destination,
                                              TableBackupContext context) {
    context.panel.ShowProgress("Compressing files...");
    // Runs on every way out, early returns and exceptions included, so the progress line is not
    // left showing.
    const platform::Finally hide([&] { context.panel.HideProgress(); });
    std::error_code error;
    // Neither text is the window's own; each says what the user can do next.
    if (destination.empty()) {
        Tell(context.dialogs, MessageKind::Error,
             "Type the folder to copy the backup to, or choose one with \"Browse for "
             "Destination\".");
        return std::nullopt;
    }
    if (!fs::is_directory(destination, error)) {
        Tell(context.dialogs, MessageKind::Error,
             destination +
                 " doesn't exist. Type the name of a folder that exists, or choose one with "
                 "\"Browse for Destination\".");
        return std::nullopt;
    }
    const std::string tableFile = context.table.AddressFileName();
    // What the table holds in memory goes to its files before they are read.
    context.table.FlushBuffers();
    bool done = false;
    std::string message;
    try {
        message = ZipThenCopy(tableFile, destination, context, done);
    } catch (const fs::filesystem_error&) {
        message = "Error zipping";
    }
    // The user has just answered No to the overwrite question, so no further dialog follows.
    if (message.empty()) return std::nullopt;
    Tell(context.dialogs, done ? MessageKind::Information : MessageKind::Error, message);
    if (!done) return std::nullopt;
    return fs::path(destination).string();
}

std::optional<std::string> ArchiveStatsText(const fs::path& archive, platform::Dialogs& dialogs) {
    TableArchiveInfo info;
    try {
        info = ReadTableArchive(archive);
    } catch (const exchange::ZipBackupError&) {
        info.ours = false;
    }
    // A file that is no readable zip and a zip with another comment end up here alike and get the
    // same message.
    if (!info.ours) {
        Tell(dialogs, MessageKind::Error, archive.string() + " is not an Larkspur backup archive");
        return std::nullopt;
    }
    std::string names;
    // Joins at most three names, as in "A.dat - A.idx - A.blb"; further entries are left out of
    // the line.
    for (std::size_t i = 0; i < info.entryNames.size() && i < 3; ++i)
        names += (i == 0 ? "" : " - ") + info.entryNames[i];
    return "Date: " + FileDateText(archive) + "     Files in Archive:  " + names;
}

// False comes only from a cancelled folder choice or a declined overwrite. A failed restore is
// reported in a dialog and still returns true, so the result does not tell whether the table was
// restored.
bool RestoreTableFromArchive(const fs::path& archive, const std::string& dataDir,
                             TableBackupContext context) {
    context.panel.ShowProgress("Restoring files...");
    const platform::Finally hide([&] { context.panel.HideProgress(); });
    std::error_code error;
    platform::FolderRequest request;
    request.title = "Select a Destination Folder";
    if (fs::is_directory(dataDir, error)) request.start_folder = dataDir;
    const std::optional<std::string> folder = context.dialogs.ChooseFolder(request);
    if (!folder) return false;

    const fs::path tableFile = RestoredTableFile(archive, *folder);
    if (fs::exists(tableFile, error)) {
        const std::string text = " Overwrite \r\n" + tableFile.string() +
                                 " dated: " + FileDateText(tableFile) + "\r\n\r\n" +
                                 "with backup dated: " + FileDateText(archive) + "?";
        if (context.dialogs.ShowMessage({MessageKind::Confirmation, Buttons::YesNo, text}) !=
            DialogResult::Yes)
            return false;
    }
    // Read before the switch to the blank table, because this name is needed to open the old table
    // again at the end.
    const std::string previous = context.table.AddressFileName();
    const std::string blank = context.table.GetBlankTableName();
    const bool wasOpen = !previous.empty() && SameTableFile(previous, tableFile);
    // The open table's files are let go while they are replaced.
    const bool swapped = wasOpen && context.table.NewAddressTable(blank);
    bool restored = false;
    // If the open table could not be let go, the restore is not tried at all; `restored` stays
    // false and the user is told so.
    if (!wasOpen || swapped)
        restored = RestoreTableFiles(archive, *folder) == RestoreOutcome::Restored;
    if (restored)
        Tell(context.dialogs, MessageKind::Information,
             tableFile.filename().string() + " Restored from " + archive.string());
    else
        Tell(context.dialogs, MessageKind::Error, "Restore unsuccessful");
    // A failure to open is shown but not passed on, so the status refresh and the removal of the
    // blank table below still happen.
    try {
        if (swapped) {
            // The old files stay whole when the restore failed, so the table opens either way.
            context.table.OpenAddressTable(previous);
        } else if (!wasOpen && restored &&
                   context.dialogs.ShowMessage(
                       {MessageKind::Confirmation, Buttons::YesNo,
                        "Do you want to load the newly restored file now?"}) == DialogResult::Yes) {
            context.table.OpenAddressTable(tableFile.string());
        }
    } catch (const std::exception& e) {
        Tell(context.dialogs, MessageKind::Error, e.what());
    }
    context.table.RefreshStatus();
    if (fs::exists(blank, error)) context.table.DeleteTableFiles(blank);
    return true;
}

}  // namespace lks::addresses
