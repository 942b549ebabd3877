#pragma once

// The backup archive "lksv2bk.zip": a standard zip archive (PKWARE APPNOTE) written and read
// with libzip. Its comment is "Archived: " + date and time. Entry names are relative, with
// "/" between folders, as StoredNameOf gives them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/backup_folders.h"
#include "exchange/zip_archive.h"

namespace lks::exchange {

inline constexpr std::string_view kBackupArchiveName = "lksv2bk.zip";
inline constexpr std::string_view kArchivedPrefix = "Archived";

// What the backup asks and tells while it runs.
class ZipBackupEvents {
  public:
    virtual ~ZipBackupEvents() = default;
    // Before zipping; false stops the backup with nothing added.
    virtual bool StartZipInfo(int file_count, std::uint64_t total_bytes) = 0;
    // Before each file is added; `index` counts from 0.
    virtual void StartZip(int index, int count, const std::string& path) = 0;
    virtual void TotalPercentDone(int percent) = 0;
    // Polled while zipping; true stops the operation.
    virtual bool CancelRequested() { return false; }
};

// Writes `files` into `archive_path` with `comment`. The archive is written beside the old
// one and renamed over it only when complete, so a failed or cancelled backup keeps the old
// archive; no other file in the folder is touched. Returns the number of files added (0
// when the events stopped it). Throws ZipBackupError.
int ZipFiles(const std::string& archive_path, const std::vector<std::string>& files,
             const BackupFolders& folders, const std::string& comment, ZipBackupEvents& events);

enum class OverwriteAnswer { Yes, No, All, NoToAll };

// Why a file of the archive was not restored.
enum class SkipReason {
    Refused,      // absolute, "..", a link or device, or outside the folders it may go to
    NotChosen,    // it has no place among the program's folders and no folder was chosen
    FileOpen,     // a file of the open address table (data, index or notes file)
    Damaged,      // the entry failed its CRC or could not be read; the old file is kept
    WriteFailed,  // the target could not be written; the old file is kept
    Declined,     // the user chose not to overwrite it
};

class ZipRestoreEvents {
  public:
    virtual ~ZipRestoreEvents() = default;
    virtual OverwriteAnswer PromptForOverwrite(const std::string& path) = 0;
    // Before each file is extracted; `index` counts from 0.
    virtual void StartUnZip(int index, int count, const std::string& destination) = 0;
    virtual void SkippingFile(const std::string& name, SkipReason reason) = 0;
    // After a file was written whole at `destination`.
    virtual void FileRestored(const std::string& destination) { (void)destination; }
    virtual void TotalPercentDone(int percent) = 0;
    virtual bool CancelRequested() { return false; }
};

// The archive's comment. Throws ZipBackupError when it cannot be opened as a zip archive.
std::string ReadArchiveComment(const std::string& archive_path);

// The stored names of the archive's files that have no place among the program's folders
// (NeedsChosenFolder), in archive order. Throws ZipBackupError when it cannot be opened.
std::vector<std::string> EntriesNeedingFolder(const std::string& archive_path,
                                              const BackupFolders& folders);

// Whether `path` is one of the files of the table whose data file is `table_file`: its data
// (".dat"), index (".idx") or notes (".blb") file, the case of the names aside.
bool IsFileOfTable(const std::string& path, const std::string& table_file);

// Whether the archive holds a file that would be restored over one of the files of the table
// `table_file`. Throws ZipBackupError when it cannot be opened.
bool ArchiveHoldsTable(const std::string& archive_path, const BackupFolders& folders,
                       const std::string& table_file);

// Restores every entry of the archive to its place (RestoreTargetOf), and the entries that
// have none into `chosen_folder` ("/"-terminated; empty: they are skipped as NotChosen). Each
// file is written to a temporary file in its folder and renamed over the old one only after
// its data passed the CRC check. The files of the table `open_address_file` (may be empty)
// are skipped all together, so that its data and its index never come from different
// times. Returns the number of files restored. Throws ZipBackupError when the archive cannot
// be opened.
int UnzipFiles(const std::string& archive_path, const BackupFolders& folders,
               const std::string& open_address_file, const std::string& chosen_folder,
               ZipRestoreEvents& events);

}  // namespace lks::exchange
