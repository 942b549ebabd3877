/*
 * Saves a list of files into a zip archive and restores such an archive to the places its stored
 * names map to. Saving only registers the files at first; their contents are read through a libzip
 * callback while the archive is closed, and the finished archive is then renamed into place.
 * Restoring goes entry by entry: find a target, apply the refusals and the overwrite answer, check
 * the folder, read the whole entry, then write it. An event object receives progress and is asked
 * for decisions on both paths. The remaining functions look into an archive without unpacking it.
 */
#include "exchange/zip_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/owner_only_file.h"
#include "platform/posix_io.h"
#include "platform/private_folder.h"
#include "platform/text_case.h"

namespace lks::exchange {

namespace fs = std::filesystem;

namespace {

constexpr zip_uint32_t kDeflateLevel = 6;

// One file added to the archive: read straight from disk when libzip writes the archive,
// and tells the events when its turn comes.
struct FileSource {
    std::string path;
    int index = 0;
    int count = 0;
    ZipBackupEvents* events = nullptr;
    platform::UniqueFd fd;
    // Filled by ZipFiles before the archive is opened; the callback reports size and time from
    // here and does not look at the file again.
    struct stat info {};
    // Keeps the last failure of this source until libzip asks for it with ZIP_SOURCE_ERROR.
    zip_error_t error{};

    FileSource() { Zip().zip_error_init(&error); }
    ~FileSource() { Zip().zip_error_fini(&error); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
};

// libzip calls this with one command at a time and the FileSource as state. A return of -1 means
// failure, and the reason must already be in source.error, because libzip fetches it with a
// separate command. Files are opened only at their turn, so a long list does not hold many
// descriptors at once.
zip_int64_t ReadFileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto& source = *static_cast<FileSource*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            source.events->StartZip(source.index, source.count, source.path);
            source.fd = platform::OpenFile(source.path, O_RDONLY | O_CLOEXEC);
            if (!source.fd.IsOpen()) {
                Zip().zip_error_set(&source.error, ZIP_ER_OPEN, errno);
                return -1;
            }
            return 0;
        case ZIP_SOURCE_READ: {
            // A read broken off by a signal is repeated; otherwise a harmless signal would fail
            // the whole backup. Zero is passed on as the end of the file.
            const ssize_t got = [&] {
                for (;;) {
                    const ssize_t n = ::read(source.fd.Get(), data, length);
                    if (n >= 0 || errno != EINTR) return n;
                }
            }();
            if (got < 0) {
                Zip().zip_error_set(&source.error, ZIP_ER_READ, errno);
                return -1;
            }
            return got;
        }
        case ZIP_SOURCE_CLOSE:
            source.fd.Reset();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            Zip().zip_stat_init(st);
            st->size = static_cast<zip_uint64_t>(source.info.st_size);
            st->mtime = source.info.st_mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            // For this command libzip expects the size of the filled structure, not 0, as the sign
            // of success.
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return Zip().zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_FREE:
            // Nothing to free: ZipFiles owns the FileSource objects.
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list must end with -1. Seeking is not offered, so libzip reads the source from
            // start to end.
            return Zip().zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                        ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                        ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            Zip().zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

template <class Events>
void OnProgress(zip_t*, double fraction, void* state) {
    // The fraction runs from 0 to 1 and is rounded: 0.376 is reported as 38.
    static_cast<Events*>(state)->TotalPercentDone(static_cast<int>(std::lround(fraction * 100)));
}

template <class Events>
int OnCancel(zip_t*, void* state) {
    // A non-zero answer makes zip_close fail, so a cancelled backup leaves ZipFiles as a
    // ZipBackupError and not as a return value.
    return static_cast<Events*>(state)->CancelRequested() ? 1 : 0;
}

// The folder exists (or is made) and, with links resolved, lies inside one of the program's
// folders or the folder the user chose.
bool PrepareFolder(const fs::path& folder, const BackupFolders& folders,
                   const std::string& chosen_folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // canonical needs an existing path, so the folder is made first. An error of
    // create_directories needs no test of its own: if the folder is still not there, this call
    // fails.
    const fs::path real = fs::canonical(folder, error);
    if (error) return false;
    for (const std::string* root :
         {&folders.program, &folders.data, &folders.address_books, &folders.config,
          &folders.templates, &folders.reports, &folders.layouts, &folders.email_books,
          &folders.fax_books, &folders.filters, &chosen_folder}) {
        if (root->empty()) continue;
        // A root that does not exist cannot contain the folder, so it is passed over and the
        // others are still tried.
        const fs::path real_root = fs::canonical(*root, error);
        if (error) continue;
        // The paths are compared part by part, not as text: with the root /home/u/lark,
        // /home/u/lark/data matches to the root's end, while /home/u/larkold differs in its last
        // part. The root itself also counts as inside.
        const auto [end, unused] =
            std::mismatch(real_root.begin(), real_root.end(), real.begin(), real.end());
        if (end == real_root.end()) return true;
    }
    return false;
}

}  // namespace

int ZipFiles(const std::string& archive_path, const std::vector<std::string>& files,
             const BackupFolders& folders, const std::string& comment, ZipBackupEvents& events) {
    // Must outlive the archive, since libzip calls back into these objects until it is closed or
    // discarded; being declared earlier, they are destroyed later. Each is allocated by itself so
    // that its address stays the same when the vector grows.
    std::vector<std::unique_ptr<FileSource>> sources;
    std::uint64_t total = 0;
    for (const std::string& path : files) {
        auto source = std::make_unique<FileSource>();
        source->path = path;
        source->index = static_cast<int>(sources.size());
        source->count = static_cast<int>(files.size());
        source->events = &events;
        if (::stat(path.c_str(), &source->info) != 0 || !S_ISREG(source->info.st_mode))
            throw ZipBackupError("Cannot read " + path + ": " + std::strerror(errno));
        total += static_cast<std::uint64_t>(source->info.st_size);
        sources.push_back(std::move(source));
    }
    // By now every file has been checked and the total is known, and nothing has been written. A
    // refusal here therefore returns 0 and leaves an existing archive as it was.
    if (!events.StartZipInfo(static_cast<int>(files.size()), total)) return 0;

    // libzip gives the file it writes the mode of the archive it replaces, for as long as it
    // writes: an old archive others may read would show them the whole backup meanwhile. The
    // new archive is written in a folder of its own beside the old one, which only this user
    // may enter, and takes the old one's place when complete.
    const fs::path target(archive_path);
    std::optional<platform::PrivateFolder> work;
    try {
        // absolute supplies the current folder for a bare file name, whose parent path would be
        // empty. Working beside the target also keeps the final rename within one folder tree
        // instead of copying from a distant temporary folder.
        work.emplace(fs::absolute(target).parent_path(), ".lks-backup-");
    } catch (const fs::filesystem_error& error) {
        throw ZipBackupError("Cannot write " + archive_path + ": " + error.code().message());
    }
    const std::string written = work->File(target.filename().string()).string();
    ZipArchive archive = OpenZipArchive(written, ZIP_CREATE | ZIP_TRUNCATE);
    // The step of 0.01 asks for a call about once per percent of progress.
    Zip().zip_register_progress_callback_with_state(archive.get(), 0.01,
                                                    OnProgress<ZipBackupEvents>, nullptr, &events);
    Zip().zip_register_cancel_callback_with_state(archive.get(), OnCancel<ZipBackupEvents>, nullptr,
                                                  &events);
    if (Zip().zip_set_archive_comment(archive.get(), comment.data(),
                                      static_cast<zip_uint16_t>(comment.size())) != 0)
        throw ZipBackupError(ZipErrorText(archive.get()));
    for (auto& source : sources) {
        zip_source_t* data = Zip().zip_source_function(archive.get(), ReadFileSource, source.get());
        if (data == nullptr) throw ZipBackupError(ZipErrorText(archive.get()));
        const std::string name = StoredNameOf(source->path, folders);
        // On success the archive takes over the source, so it is freed by hand only on failure.
        // With ZIP_FL_OVERWRITE, a second file with the same stored name replaces the first entry
        // instead of failing.
        const zip_int64_t index = Zip().zip_file_add(archive.get(), name.c_str(), data,
                                                     ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            Zip().zip_source_free(data);
            throw ZipBackupError(ZipErrorText(archive.get()));
        }
        // zlib's usual level: the top level costs more than twice the time for little gain.
        Zip().zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                       ZIP_CM_DEFLATE, kDeflateLevel);
        // The Unix mode goes into the upper 16 bits, where IsRegularEntry looks for it when the
        // archive is restored.
        Zip().zip_file_set_external_attributes(
            archive.get(), static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
            static_cast<zip_uint32_t>(S_IFREG | platform::kPrivateFileMode) << 16);
    }
    // The files are read and compressed inside this call, so a file that cannot be opened any more
    // shows up here. An exception leaves the old archive in place, because the rename has not
    // happened yet. The message names the final path, not the working one.
    CloseZipArchive(std::move(archive), written, archive_path);
    std::error_code error;
    fs::rename(written, target, error);
    if (error) throw ZipBackupError("Cannot write " + archive_path + ": " + error.message());
    return static_cast<int>(files.size());
}

std::string ReadArchiveComment(const std::string& archive_path) {
    // The temporary handle lives to the end of the statement, and the comment has been copied into
    // a string by then.
    return ZipArchiveComment(OpenZipArchive(archive_path, ZIP_RDONLY).get());
}

std::vector<std::string> EntriesNeedingFolder(const std::string& archive_path,
                                              const BackupFolders& folders) {
    ZipArchive archive = OpenZipArchive(archive_path, ZIP_RDONLY);
    std::vector<std::string> names;
    const zip_int64_t count = Zip().zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = Zip().zip_get_name(archive.get(), index, 0);
        // The attributes are looked up only for names that need a folder. Entries that are not
        // plain files are left out because UnzipFiles refuses them whatever folder is chosen.
        if (name != nullptr && NeedsChosenFolder(name, folders) &&
            IsRegularEntry(archive.get(), index))
            names.emplace_back(name);
    }
    return names;
}

bool IsFileOfTable(const std::string& path, const std::string& table_file) {
    if (table_file.empty()) return false;
    const fs::path file(path);
    const fs::path table(table_file);
    const std::string extension = file.extension().string();
    const bool table_extension = platform::EqualsIgnoringAsciiCase(extension, ".dat") ||
                                 platform::EqualsIgnoringAsciiCase(extension, ".idx") ||
                                 platform::EqualsIgnoringAsciiCase(extension, ".blb");
    // The paths must agree in folder and name without the extension, ignoring ASCII case. For the
    // table /d/address.dat, /d/ADDRESS.IDX belongs to it; /d/address.txt fails the extension test,
    // and /e/address.idx differs in its folder.
    return table_extension &&
           platform::EqualsIgnoringAsciiCase(fs::path(file).replace_extension().string(),
                                             fs::path(table).replace_extension().string());
}

bool ArchiveHoldsTable(const std::string& archive_path, const BackupFolders& folders,
                       const std::string& table_file) {
    if (table_file.empty()) return false;
    ZipArchive archive = OpenZipArchive(archive_path, ZIP_RDONLY);
    const zip_int64_t count = Zip().zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = Zip().zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr) continue;
        // The comparison uses the place where the entry would be restored, not its stored name.
        // Names without such a target are passed over, even if a chosen folder could take them.
        const std::optional<std::string> target = RestoreTargetOf(name, folders);
        if (target && IsFileOfTable(*target, table_file)) return true;
    }
    return false;
}

int UnzipFiles(const std::string& archive_path, const BackupFolders& folders,
               const std::string& open_address_file, const std::string& chosen_folder,
               ZipRestoreEvents& events) {
    // A first pass adds up the uncompressed sizes, so that the second can report progress by bytes
    // and not by number of entries.
    ZipArchive archive = OpenZipArchive(archive_path, ZIP_RDONLY);
    const zip_int64_t count = Zip().zip_get_num_entries(archive.get(), 0);
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (Zip().zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) == 0)
            total += st.size;
    }
    std::optional<OverwriteAnswer> standing;  // All or NoToAll once answered
    std::uint64_t done = 0;
    int restored = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        // Cancelling takes effect between entries: files already restored stay, and the count
        // returned covers them.
        if (events.CancelRequested()) break;
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (Zip().zip_stat_index(archive.get(), index, 0, &st) != 0) continue;
        const std::string name = st.name;
        // Called on each way out of an entry, skipped or restored, so that progress still reaches
        // the end. With a total of 800 bytes, 200 done give 25; a total of 0 gives 100 and avoids
        // a division by zero.
        const auto advance = [&] {
            done += st.size;
            events.TotalPercentDone(total == 0 ? 100 : static_cast<int>(done * 100 / total));
        };
        std::optional<std::string> target = RestoreTargetOf(name, folders);
        // The chosen folder serves only names without a target of their own. Without a chosen
        // folder they are skipped with a reason of their own; a name that fits neither case keeps
        // an empty target and is refused below.
        if (!target && NeedsChosenFolder(name, folders)) {
            if (chosen_folder.empty()) {
                events.SkippingFile(name, SkipReason::NotChosen);
                advance();
                continue;
            }
            target = ChosenTargetOf(name, chosen_folder);
        }
        std::error_code error;
        // The link test is separate because exists follows links and would report a dangling one
        // as absent. An existing folder or device at the target is refused as well.
        if (!target || !IsRegularEntry(archive.get(), index) || fs::is_symlink(*target, error) ||
            (fs::exists(*target, error) && !fs::is_regular_file(*target, error))) {
            events.SkippingFile(name, SkipReason::Refused);
            advance();
            continue;
        }
        // Tested before the overwrite question, so the user is not asked about a file that would
        // be skipped anyway.
        if (IsFileOfTable(*target, open_address_file)) {
            events.SkippingFile(*target, SkipReason::FileOpen);
            advance();
            continue;
        }
        if (fs::exists(*target, error)) {
            // Once All or NoToAll has been given, it answers for the remaining entries without
            // another prompt; other answers hold for this file alone.
            OverwriteAnswer answer = standing ? *standing : events.PromptForOverwrite(*target);
            if (answer == OverwriteAnswer::All || answer == OverwriteAnswer::NoToAll)
                standing = answer;
            if (answer == OverwriteAnswer::No || answer == OverwriteAnswer::NoToAll) {
                events.SkippingFile(*target, SkipReason::Declined);
                advance();
                continue;
            }
        }
        // This announces an attempt: the folder check, a damaged entry or a failed write can still
        // turn it into a skip.
        events.StartUnZip(static_cast<int>(i), static_cast<int>(count), *target);
        if (!PrepareFolder(fs::path(*target).parent_path(), folders, chosen_folder)) {
            events.SkippingFile(name, SkipReason::Refused);
            advance();
            continue;
        }
        // The whole entry is read first, through its CRC check.
        const std::optional<std::string> contents = ReadWholeEntry(archive.get(), index, st.size);
        if (!contents) {
            events.SkippingFile(name, SkipReason::Damaged);
            advance();
            continue;
        }
        try {
            // A failed write costs only this file; the loop goes on with the next entry.
            platform::WriteFileAtomicallyOwnerOnly(*target, *contents);
        } catch (const platform::FileWriteError&) {
            events.SkippingFile(*target, SkipReason::WriteFailed);
            advance();
            continue;
        }
        if (st.valid & ZIP_STAT_MTIME) {
            const auto when = fs::file_time_type::clock::from_sys(
                std::chrono::system_clock::from_time_t(st.mtime));
            // A failure to set the time is ignored, and the file still counts as restored.
            fs::last_write_time(*target, when, error);
        }
        ++restored;
        events.FileRestored(*target);
        advance();
    }
    return restored;
}

}  // namespace lks::exchange
