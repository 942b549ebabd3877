#pragma once

// Single-table backup archives: a zip archive named after the table (".zip"), whose comment
// is "LKSbackup", holding the table's data, index and BLOB files without folder names,
// compressed at the highest level. Written and read with libzip.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {
class PrivateFolder;
}

namespace lks::addresses {

inline constexpr std::string_view kTableBackupComment = "LKSbackup";
inline constexpr std::array<std::string_view, 3> kTableFileExtensions = {".dat", ".idx", ".blb"};

// The table's three files (data, index, BLOB) as they exist on disk in any case, else spelt
// with the extensions above.
std::array<std::filesystem::path, 3> TableFilesOf(const std::filesystem::path& tableFile);

// Writes the table's files that exist into a new archive (replacing a file of that name),
// with the backup comment. Returns how many files it holds; when that is not 3, no archive
// is left. Throws exchange::ZipBackupError when the archive cannot be written.
int ZipTableFiles(const std::filesystem::path& tableFile, const std::filesystem::path& archive);

// Copies a finished archive to the target: written beside it, synced and renamed over it,
// then read back. True when the target is a whole copy with all its entries; a failed copy
// leaves an earlier target as it was.
bool CopyTableArchive(const std::filesystem::path& archive, const std::filesystem::path& target);

// What an archive says of itself. `ours` when its comment is the backup comment.
struct TableArchiveInfo {
    bool ours = false;
    std::vector<std::string> entryNames;
};
// Throws exchange::ZipBackupError when the file is not a zip archive that can be read.
TableArchiveInfo ReadTableArchive(const std::filesystem::path& archive);

// Why a restore changed nothing.
enum class RestoreOutcome {
    Restored,
    NotOurs,       // not a zip archive, or without the backup comment
    UnsafeEntry,   // an entry with an absolute or ".." name, or a link or device
    MissingEntry,  // one of the table's three files is not in the archive
    Damaged,       // an entry failed its CRC check or could not be read
    WriteFailed,   // the files could not be written or put in place
};

// Restores the table of a backup archive into the folder: the table is named after the
// archive (its name with ".dat", ".idx" and ".blb"). Only those three entries are taken,
// and only from one of our backups holding no unsafe entry. They are unpacked into a
// private folder inside the destination and checked; only then are the table's files
// replaced, each by a rename, the old ones put back when a later step fails. Anything but
// Restored leaves the folder as it was.
RestoreOutcome RestoreTableFiles(const std::filesystem::path& archive,
                                 const std::filesystem::path& folder);

// The table file a restore of the archive into the folder writes.
std::filesystem::path RestoredTableFile(const std::filesystem::path& archive,
                                        const std::filesystem::path& folder);

// Puts a finished table's files (data, index, BLOB; an empty path for one it does not have)
// in place of the target's, each by a rename. The target's files move into `work` first (a
// folder on the same file system, whose removal takes them), so a target file the new table
// does not have is gone too. A target that is there but is not a plain file refuses the
// whole step. On a failure the files already moved go back and false comes.
bool PutTableFilesInPlace(const std::array<std::filesystem::path, 3>& made,
                          const std::array<std::filesystem::path, 3>& targets,
                          const platform::PrivateFolder& work);

// Free bytes for this user on the file system of the folder; nothing when unknown.
std::optional<std::uint64_t> FreeSpaceOf(const std::filesystem::path& folder);
// Whether the folder lies on a CD or DVD (ISO 9660 or UDF file system).
bool IsOnOpticalDisc(const std::filesystem::path& folder);

}  // namespace lks::addresses
