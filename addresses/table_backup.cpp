/*
 * Packs a table's three files into a ZIP archive, copies and inspects such archives, and restores
 * the table from one. The archive comment marks an archive as this program's, and the archive's
 * own file name tells which table it holds. A restore checks the entries, unpacks them into a
 * private work folder and only then swaps them in by renaming, undoing the swap if a step fails.
 * The arrays of three run in the order of kTableFileExtensions throughout, so one index means the
 * same kind of file in each.
 */
#include "addresses/table_backup.h"

#include "exchange/zip_archive.h"
#include "platform/atomic_file.h"
#include "platform/file_case.h"
#include "platform/owner_only_file.h"
#include "platform/private_folder.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>

namespace lks::addresses {

namespace fs = std::filesystem;
using exchange::Zip;
using exchange::ZipArchive;
using exchange::ZipBackupError;

namespace {

constexpr zip_uint32_t kHighestLevel = 9;
constexpr long kUdfMagic = 0x15013346;

// An empty file gives an empty string; nullopt means that it could not be opened or read.
std::optional<std::string> ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The entries of the archive that the restore takes, by extension; refuses an archive that
// is not wholly safe to unpack.
RestoreOutcome FindTableEntries(zip_t* archive, const std::string& stem,
                                std::array<zip_uint64_t, 3>& found) {
    // Kept apart from `found` because 0 is a valid entry index and cannot stand for "not found".
    std::array<bool, 3> seen{};
    const zip_int64_t count = Zip().zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // The raw flag returns the name as stored, without character set conversion, so the checks
        // judge the stored bytes.
        const char* name = Zip().zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (name == nullptr) return RestoreOutcome::Damaged;
        // Applies to entries the restore would not take as well: one such entry refuses the whole
        // archive.
        if (!exchange::IsSafeEntryName(name) || !exchange::IsRegularEntry(archive, index))
            return RestoreOutcome::UnsafeEntry;
        // Names are compared with the archive's stem, so an archive renamed after it was made no
        // longer matches and ends as MissingEntry. Entries with other names are passed over, and
        // of two that match the same extension the later one counts.
        for (std::size_t e = 0; e < kTableFileExtensions.size(); ++e) {
            if (platform::FileNamesMatch(name, stem + std::string(kTableFileExtensions[e]))) {
                found[e] = index;
                seen[e] = true;
            }
        }
    }
    for (const bool entry : seen)
        if (!entry) return RestoreOutcome::MissingEntry;
    return RestoreOutcome::Restored;
}

// A failure is ignored: the file then keeps the time of its writing and the restore goes on.
void SetModified(const fs::path& file, std::time_t when) {
    std::error_code ignored;
    fs::last_write_time(
        file, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(when)),
        ignored);
}

// Unpacks the entries into the work folder, each checked against its CRC and given its
// stored time.
RestoreOutcome UnpackEntries(zip_t* archive, const std::array<zip_uint64_t, 3>& entries,
                             const platform::PrivateFolder& work,
                             std::array<fs::path, 3>& unpacked) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        zip_stat_t st;
        if (Zip().zip_stat_index(archive, entries[i], 0, &st) != 0) return RestoreOutcome::Damaged;
        const std::optional<std::string> contents =
            exchange::ReadWholeEntry(archive, entries[i], st.size);
        if (!contents) return RestoreOutcome::Damaged;
        // Named by index (new0, new1, new2), so no name from the archive ever becomes part of a
        // path.
        unpacked[i] = work.File("new" + std::to_string(i));
        try {
            platform::WriteFileAtomicallyOwnerOnly(unpacked[i], *contents);
        } catch (const platform::FileWriteError&) {
            return RestoreOutcome::WriteFailed;
        }
        // libzip flags which fields it filled in; without the flag, mtime holds no usable value.
        if (st.valid & ZIP_STAT_MTIME) SetModified(unpacked[i], st.mtime);
    }
    return RestoreOutcome::Restored;
}

}  // namespace

// Either all three targets are swapped or the earlier state is put back as far as the renames
// allow. An empty path in `made` means that the table is to have no such file: the old one is
// moved away and nothing replaces it. `work` must lie on the targets' file system, as a rename
// cannot cross to another.
bool PutTableFilesInPlace(const std::array<fs::path, 3>& made,
                          const std::array<fs::path, 3>& targets,
                          const platform::PrivateFolder& work) {
    // A folder or link of a table file's name is never moved, nor anything in it.
    for (const fs::path& target : targets) {
        // symlink_status looks at the link itself rather than what it points to. All targets are
        // checked before the first move, and a missing one passes.
        std::error_code error;
        const fs::file_status status = fs::symlink_status(target, error);
        if (fs::exists(status) && !fs::is_regular_file(status)) return false;
    }
    std::array<fs::path, 3> kept;
    // Counts the targets that are completely swapped; rollBack undoes just those, and the step
    // that failed tidies up after itself.
    std::size_t placed = 0;
    const auto rollBack = [&] {
        std::error_code ignored;
        for (std::size_t i = 0; i < placed; ++i) {
            // The removal matters where no old file existed: there is nothing to rename back, and
            // the new file would otherwise remain.
            if (!made[i].empty()) fs::remove(targets[i], ignored);
            if (!kept[i].empty()) fs::rename(kept[i], targets[i], ignored);
        }
    };
    for (; placed < targets.size(); ++placed) {
        std::error_code error;
        const std::size_t i = placed;
        if (fs::exists(fs::symlink_status(targets[i], error))) {
            kept[i] = work.File("old" + std::to_string(i));
            fs::rename(targets[i], kept[i], error);
            if (error) {
                // The old file never left its place, so there is nothing to bring back for this
                // index.
                kept[i].clear();
                rollBack();
                return false;
            }
        }
        // The loop still counts this target as placed, so a later failure brings its old file
        // back.
        if (made[i].empty()) continue;
        fs::rename(made[i], targets[i], error);
        if (error) {
            // This target is not yet counted in `placed`, so rollBack would miss its old file; it
            // is returned here first.
            if (!kept[i].empty()) fs::rename(kept[i], targets[i], error);
            rollBack();
            return false;
        }
    }
    return true;
}

// The extension of `tableFile` is replaced, so any of the three names leads to the same set.
std::array<fs::path, 3> TableFilesOf(const fs::path& tableFile) {
    std::array<fs::path, 3> files;
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i] = platform::ResolveFileCase(
            fs::path(tableFile).replace_extension(std::string(kTableFileExtensions[i])));
    return files;
}

// Returns how many of the three files exist, and an archive is written only when all do. With one
// missing the result is 2 and no archive is made. Archive errors are thrown as ZipBackupError.
int ZipTableFiles(const fs::path& tableFile, const fs::path& archivePath) {
    std::vector<fs::path> present;
    for (const fs::path& file : TableFilesOf(tableFile)) {
        std::error_code error;
        if (fs::is_regular_file(file, error)) present.push_back(file);
    }
    std::error_code ignored;
    // Removed before the count is tested, so that an older archive is not taken for the result of
    // this call.
    fs::remove(archivePath, ignored);
    if (present.size() != kTableFileExtensions.size()) return static_cast<int>(present.size());

    ZipArchive archive = exchange::OpenZipArchive(archivePath.string(), ZIP_CREATE | ZIP_TRUNCATE);
    if (Zip().zip_set_archive_comment(archive.get(), kTableBackupComment.data(),
                                      static_cast<zip_uint16_t>(kTableBackupComment.size())) != 0)
        throw ZipBackupError(exchange::ZipErrorText(archive.get()));
    for (const fs::path& file : present) {
        // libzip reads the file when the archive is closed, not here, so the table files must stay
        // unchanged until CloseZipArchive. The length -1 means up to the end of the file.
        zip_source_t* source = Zip().zip_source_file(archive.get(), file.c_str(), 0, -1);
        if (source == nullptr) throw ZipBackupError(exchange::ZipErrorText(archive.get()));
        const zip_int64_t index =
            Zip().zip_file_add(archive.get(), file.filename().c_str(), source, ZIP_FL_ENC_UTF_8);
        // A successful add hands the source to the archive; after a failed one it still belongs to
        // the caller and must be freed.
        if (index < 0) {
            Zip().zip_source_free(source);
            throw ZipBackupError(exchange::ZipErrorText(archive.get()));
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        Zip().zip_set_file_compression(archive.get(), entry, ZIP_CM_DEFLATE, kHighestLevel);
        // The Unix file mode occupies the upper 16 bits of the external attributes; S_IFREG
        // records the entry as a regular file.
        Zip().zip_file_set_external_attributes(
            archive.get(), entry, 0, ZIP_OPSYS_UNIX,
            static_cast<zip_uint32_t>(S_IFREG | platform::kPrivateFileMode) << 16);
    }
    exchange::CloseZipArchive(std::move(archive), archivePath.string());
    return static_cast<int>(present.size());
}

// True only if the copy has been written, has the source's size, passes libzip's consistency check
// and holds exactly three entries. When a check after the write fails, the written target stays
// where it is.
bool CopyTableArchive(const fs::path& archivePath, const fs::path& target) {
    const std::optional<std::string> bytes = ReadFileBytes(archivePath);
    if (!bytes) return false;
    try {
        platform::WriteFileAtomicallyOwnerOnly(target, *bytes);
    } catch (const platform::FileWriteError&) {
        return false;
    }
    // Read back: the copy must be the whole archive, and a consistent one.
    std::error_code error;
    if (fs::file_size(target, error) != bytes->size() || error) return false;
    int code = 0;
    zip_t* copy = Zip().zip_open(target.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (copy == nullptr) return false;
    const ZipArchive owned(copy);
    return Zip().zip_get_num_entries(copy, 0) ==
           static_cast<zip_int64_t>(kTableFileExtensions.size());
}

TableArchiveInfo ReadTableArchive(const fs::path& archivePath) {
    const ZipArchive archive = exchange::OpenZipArchive(archivePath.string(), ZIP_RDONLY);
    TableArchiveInfo info;
    info.ours = exchange::ZipArchiveComment(archive.get()) == kTableBackupComment;
    const zip_int64_t count = Zip().zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = Zip().zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        // An unreadable name becomes an empty text, so the list keeps one element for each entry.
        info.entryNames.emplace_back(name == nullptr ? "" : name);
    }
    return info;
}

fs::path RestoredTableFile(const fs::path& archivePath, const fs::path& folder) {
    return platform::ResolveFileCase(folder / (archivePath.stem().string() + std::string(".dat")));
}

// The table must be closed, since its files are renamed away. Every return before
// PutTableFilesInPlace leaves them as they were.
RestoreOutcome RestoreTableFiles(const fs::path& archivePath, const fs::path& folder) {
    int code = 0;
    zip_t* opened = Zip().zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
    if (opened == nullptr) return RestoreOutcome::NotOurs;
    // Takes ownership at once, so each return below closes the archive.
    const ZipArchive archive(opened);
    if (exchange::ZipArchiveComment(opened) != kTableBackupComment) return RestoreOutcome::NotOurs;
    const std::string stem = archivePath.stem().string();
    std::array<zip_uint64_t, 3> entries{};
    if (const RestoreOutcome check = FindTableEntries(opened, stem, entries);
        check != RestoreOutcome::Restored)
        return check;

    const std::array<fs::path, 3> targets = TableFilesOf(folder / (stem + ".dat"));
    // Only plain files are replaced: a folder or link of a table file's name stays.
    for (const fs::path& target : targets) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(target, error);
        if (fs::exists(status) && !fs::is_regular_file(status)) return RestoreOutcome::WriteFailed;
    }
    std::unique_ptr<platform::PrivateFolder> work;
    try {
        // Created inside the destination folder so that the later renames stay on one file system.
        work = std::make_unique<platform::PrivateFolder>(folder, ".~lks-restore-");
    } catch (const fs::filesystem_error&) {
        return RestoreOutcome::WriteFailed;
    }
    // Unpack and check every file before any of the table's files is touched.
    std::array<fs::path, 3> unpacked;
    if (const RestoreOutcome unpack = UnpackEntries(opened, entries, *work, unpacked);
        unpack != RestoreOutcome::Restored)
        return unpack;
    return PutTableFilesInPlace(unpacked, targets, *work) ? RestoreOutcome::Restored
                                                          : RestoreOutcome::WriteFailed;
}

std::optional<std::uint64_t> FreeSpaceOf(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4,096,000. The cast comes first so that the product is formed in 64 bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool IsOnOpticalDisc(const fs::path& folder) {
    struct statfs info {};
    // A folder that cannot be queried counts as not being on a disc.
    if (::statfs(folder.c_str(), &info) != 0) return false;
    return info.f_type == ISOFS_SUPER_MAGIC || info.f_type == kUdfMagic;
}

}  // namespace lks::addresses
