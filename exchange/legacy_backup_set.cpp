/*
 * Restores files from an older backup set kept in one archive file, in numbered volumes or on
 * tape. Restore checks the settings, opens an ArchiveStream, reads header and directory, marks the
 * entries the include names select, and then walks them in stored order. The stream runs forward,
 * so on disk the blocks of unwanted entries are read through too, while a tape is spaced ahead by
 * marks. A wanted entry is unpacked block by block into a temporary file, which replaces the
 * target once its checksum fits. Errors travel as BackupSetError, whose code decides whether the
 * run goes on.
 */
#include "exchange/legacy_backup_set.h"
#include "exchange/backup_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/owner_only_file.h"
#include "platform/posix_io.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"

namespace lks::exchange {

namespace fs = std::filesystem;

namespace {

// Applies to the second and later volumes, in NextVolume; the first volume or single archive is
// opened once.
constexpr int kOpenAttempts = 3;

// Being noreturn, it lets the cases of a switch end in a call to it without falling through to the
// next case.
[[noreturn]] void Fail(BackupResult code, const std::string& message) {
    throw BackupSetError(code, message);
}

// Puts the value together from its lowest byte up, so neither the machine's byte order nor the
// alignment of the buffer matters: the bytes 01 02 00 00 give 513. Widening to unsigned first
// keeps the shift by 24 out of the sign bit of an int.
std::int32_t ReadInt32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                     std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
}

// The stored path split at its last "\" or "/".
std::pair<std::string_view, std::string_view> SplitPath(std::string_view path) {
    // The separator stays with the folder: "C:\Data\a.dat" gives "C:\Data\" and "a.dat". A bare
    // name gives an empty folder. Both views point into the argument's text, which has to outlive
    // them.
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos) return {{}, path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// A stored path made relative: no drive, "/" between parts. Nothing when a part is "..".
std::optional<std::string> RelativeOf(std::string_view stored) {
    // With the drive and the empty parts gone, "C:\Data\sub\a.dat" becomes "Data/sub/a.dat", and a
    // leading separator cannot make the result absolute. The caller can therefore append it to a
    // folder and stay below that folder.
    if (stored.size() >= 2 && stored[1] == ':') stored.remove_prefix(2);
    std::string relative;
    std::size_t start = 0;
    while (start <= stored.size()) {
        // Without a further separator the part runs to the end of the text; start then becomes
        // size + 1, which ends the loop.
        const std::size_t end = std::min(stored.find_first_of("\\/", start), stored.size());
        const std::string_view part = stored.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!relative.empty()) relative += '/';
            relative += part;
        }
        start = end + 1;
    }
    // A path such as "C:\" leaves no part to name a file, so it counts as having no place, like
    // one with "..".
    if (relative.empty()) return std::nullopt;
    return relative;
}

}  // namespace

// Compares case as given; NameMatches lowers both sides beforehand. On '*' the name moves on while
// the pattern waits, until the name shows the character after the star. For "*.dat" and "ab.dat",
// the star takes "a" and "b", p goes to 1 at the dot, the last four characters pair up, and p ends
// at 5, the pattern's size.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    while (p < pattern.size() && n < name.size()) {
        const char c = pattern[p];
        if (c == '?' || c == name[n]) {
            ++p;
            ++n;
        } else if (c == '*') {
            if (p + 1 == pattern.size() || n + 1 == name.size()) return true;
            ++n;
            if (name[n] == pattern[p + 1]) ++p;
        } else {
            break;
        }
    }
    return p == pattern.size();
}

// Turns a day number with a fraction into Unix time; day 25569 is 1 January 1970. For 25569.5 the
// naive value is 43200, which gmtime_r splits into noon of that day, and mktime then reads as noon
// in the local zone.
std::int64_t UnixSecondsOfDays(double days) {
    // Whole seconds of the naive local time since 1970, then taken as local time.
    const auto naive = static_cast<std::time_t>(std::llround((days - 25569.0) * 86400.0));
    std::tm local{};
    gmtime_r(&naive, &local);
    // A negative value makes mktime work out itself whether summer time applied on that date.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// The volumes joined into one stream, read a page at a time.
class TUBackPro::ArchiveStream {
  public:
    // Keeps a reference to the owner for its settings, statistics and disk prompts, so the stream
    // must not outlive it; Restore holds it as a local.
    explicit ArchiveStream(TUBackPro& owner) : owner_(owner) {}
    ~ArchiveStream() {
        if (tape_ && owner_.settings_.EjectTape) tape_->Unload();
    }

    void OpenArchive(const std::string& path) {
        const auto& s = owner_.settings_;
        if (s.BackupToTape) {
            // A tape factory set on the owner takes the place of the SCSI device. From here on a
            // non-null tape_ is what marks the stream as reading from tape, and fd_ stays closed.
            tape_ = owner_.tape_factory_ ? owner_.tape_factory_() : std::make_unique<ScsiTape>();
            switch (tape_->Open()) {
                case 0:
                    break;
                case -1:
                    Fail(BackupResult::TapeError, "ASPI-Manager not found");
                case -2:
                    Fail(BackupResult::TapeError, "No SCSI host adapter found");
                case -3:
                    Fail(BackupResult::TapeError, "No SCSI tape drive found");
                default:
                    Fail(BackupResult::TapeError, "Other tape error occured");
            }
            tape_->Rewind(true);
            tape_->SetBlockSize(kLegacyPageSize);
            return;
        }
        base_ = path;
        if (s.SpanDisks) {
            const auto [folder, name] = SplitPath(base_);
            const std::size_t dot = name.rfind('.');
            if (dot != std::string_view::npos)
                base_ = std::string(folder) + std::string(name.substr(0, dot));
        }
        const std::string first = s.SpanDisks ? VolumeName(1) : base_;
        fd_ = platform::OpenFile(first, O_RDONLY | O_CLOEXEC);
        if (!fd_.IsOpen())
            Fail(BackupResult::CreateStreamError, "Can´t create/access archive file");
    }

    // Delivers exactly count bytes or throws, crossing page and volume borders unseen by the
    // caller. FillPage either leaves a full page or throws, so the loop moves forward on each
    // pass. Skipped blocks count in bytes_read as well.
    void Read(std::uint8_t* buffer, std::size_t count) {
        while (count > 0) {
            if (position_ == filled_) FillPage();
            const std::size_t take = std::min(count, filled_ - position_);
            std::memcpy(buffer, page_.data() + position_, take);
            position_ += take;
            buffer += take;
            count -= take;
            owner_.statistic_.bytes_read += static_cast<std::int64_t>(take);
        }
    }

    // Drops what is left of the buffered page, so the next Read fetches a new one. Needed after
    // the tape has been moved, since the buffer still holds data from the old position.
    void SkipToNextPage() { position_ = filled_; }
    bool OnTape() const { return tape_ != nullptr; }
    // Valid only while OnTape() is true, as the pointer is null for disk archives.
    TapeDevice& tape() { return *tape_; }

  private:
    std::string VolumeName(int number) const { return base_ + "." + PadNumber(number, 3, "0"); }

    // Loads one whole page. On disk a short count without an error means the end of the file: a
    // single archive is then too short, while a spanned one goes on at the start of the next
    // volume, and the incomplete page is thrown away.
    void FillPage() {
        position_ = 0;
        filled_ = 0;
        if (tape_) {
            if (tape_->Read(page_) != 0)
                Fail(BackupResult::BackupReadError, "File I/O error during read of backup archive");
            filled_ = kLegacyPageSize;
            return;
        }
        for (;;) {
            // A short count alone cannot tell the end of the file from a failed read. Clearing
            // errno first makes a value left by an earlier call unable to pass for a read error.
            errno = 0;
            const std::size_t got =
                platform::ReadFullyAt(fd_.Get(), std::as_writable_bytes(std::span(page_)), offset_);
            if (got < kLegacyPageSize && errno != 0)
                Fail(BackupResult::BackupReadError, "File I/O error during read of backup archive");
            if (got == kLegacyPageSize) {
                offset_ += static_cast<std::int64_t>(got);
                filled_ = got;
                return;
            }
            if (!owner_.settings_.SpanDisks)
                Fail(BackupResult::BackupReadError, "Early end of file detected");
            NextVolume();
        }
    }

    // Closes the finished volume before asking for the next, so its medium is not held open during
    // the change. The prompt repeats until the file exists or the user aborts.
    void NextVolume() {
        fd_.Reset();
        ++volume_;
        offset_ = 0;
        const std::string name = VolumeName(volume_);
        std::error_code error;
        while (!fs::exists(name, error)) {
            if (owner_.AskForDisk(volume_) == DiskReaction::Abort)
                Fail(BackupResult::UserAbortion, "Terminated by user during disk change");
        }
        for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
            fd_ = platform::OpenFile(name, O_RDONLY | O_CLOEXEC);
            if (fd_.IsOpen()) return;
            // With AW_ABORT the first failed open ends the attempts; other settings use up all
            // three.
            if (owner_.settings_.HandleFileReadError == TReaction::AW_ABORT) break;
        }
        Fail(BackupResult::CreateStreamError, "Backup file could not be created/accessed");
    }

    TUBackPro& owner_;
    // The archive's path; in spanning mode without the number, which VolumeName appends.
    std::string base_;
    // Counts from 1, matching the extension ".001" of the first volume.
    int volume_ = 1;
    platform::UniqueFd fd_;
    // Where the next page starts in the current volume; back to 0 at each change of volume.
    std::int64_t offset_ = 0;
    std::array<std::uint8_t, kLegacyPageSize> page_{};
    // Next unread byte of page_. It never passes filled_, and when the two are equal the page is
    // used up.
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::unique_ptr<TapeDevice> tape_;
};

// One buffer holds a block twice: as read, from byte 0, and its decrypted copy, from byte 8193.
// RestoreFileBlocks relies on that split, so the size and the offset there belong together.
TUBackPro::TUBackPro(Settings settings) : settings_(std::move(settings)), block_buffer_(16388) {}

TUBackPro::~TUBackPro() = default;

// Restore logs this text when a run ends early; the more exact message given to Fail is not
// carried that far. A value without a case of its own reaches the last line, which shows its
// number.
std::string TUBackPro::ResultText(BackupResult code) {
    switch (code) {
        case BackupResult::Ok:
            return "";
        case BackupResult::ParameterError:
            return "Error due to illegal values of parameters";
        case BackupResult::DiskFullError:
            return "Error due to a full disk";
        case BackupResult::ZipError:
            return "Internal error compressing the data";
        case BackupResult::FileOpenError:
            return "Error due to a file which was held open by another process";
        case BackupResult::FileReadError:
            return "Error during read of a file";
        case BackupResult::BackupWriteError:
            return "Error during writing data to the backup archive";
        case BackupResult::CreateStreamError:
            return "Error creating the backup archive";
        case BackupResult::NoProperBackup:
            return "Error because backup archive contained no valid header and is probably no or "
                   "a damaged archive";
        case BackupResult::BackupReadError:
            return "Error during read of a backup archive";
        case BackupResult::TapeError:
            return "Error using the tape device";
        case BackupResult::FileWriteError:
            return "Error during creation of a temporary file";
        case BackupResult::UserAbortion:
            return "Abortion by the calling application / user";
        case BackupResult::WrongMedium:
            return "Failed to detect first medium";
        case BackupResult::WrongPassword:
            return "Password provided incorrect or too short";
        case BackupResult::VerifyError:
            return "Error during verification of files";
        case BackupResult::OtherError:
            return "Other error with no specific reason";
    }
    return "Other error (Error code " + std::to_string(static_cast<int>(code)) + ")";
}

void TUBackPro::Log(std::string_view line) {
    // Without a log file the line is dropped, so callers need not look at LogFileMode.
    if (log_) log_->WriteLine(line);
}

// A callback takes precedence over the dialog, and leaving the reaction untouched means go on.
// With neither in place the answer is Abort; otherwise the loops waiting for a volume would spin
// without end.
DiskReaction TUBackPro::AskForDisk(int disk) {
    if (on_next_disk_) {
        DiskReaction reaction = DiskReaction::GoOn;
        on_next_disk_(disk, reaction);
        return reaction;
    }
    if (dialogs_ == nullptr) return DiskReaction::Abort;
    std::string text = settings_.DiskMessage;
    // The number goes in before the destination, so a "%d" inside the folder's own name is left as
    // it is.
    if (auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(disk));
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, settings_.BackupDestination);
    const auto answer = dialogs_->ShowMessage(
        {platform::MessageKind::Information, platform::Buttons::OkCancel, text});
    return answer == platform::DialogResult::Cancel ? DiskReaction::Abort : DiskReaction::GoOn;
}

// A pattern without a folder matches by name in any folder. With RecurseSubDir the pattern's
// folder need only occur within the stored one, so "data\*.dat" takes in "C:\Data\Sub\x.dat";
// without it the two folders must be equal apart from case.
bool TUBackPro::NameMatches(std::string_view pattern, std::string_view stored_path) const {
    const std::string lower_pattern = platform::AsciiLowerCase(pattern);
    const std::string lower_path = platform::AsciiLowerCase(stored_path);
    const auto [pattern_folder, pattern_name] = SplitPath(lower_pattern);
    const auto [path_folder, path_name] = SplitPath(lower_path);
    if (!WildcardMatch(pattern_name, path_name)) return false;
    if (pattern_folder.empty()) return true;
    if (settings_.RecurseSubDir) return path_folder.find(pattern_folder) != std::string_view::npos;
    return path_folder == pattern_folder;
}

// Runs before anything is opened or written. TargetOf calls router_ without testing it and depends
// on the check made here.
void TUBackPro::CheckSettings() {
    const auto& s = settings_;
    if (s.RedirectRestore && s.RestoreTo.empty())
        Fail(BackupResult::ParameterError, "Needs location to restore to");
    // Stored paths are never written as they stand: without a redirection a router must
    // place them.
    if (!s.RedirectRestore && !router_)
        Fail(BackupResult::ParameterError, "Needs location to restore to");
    if (!((!s.BackupDestination.empty() && !s.ArchiveBaseName.empty()) || s.BackupToTape))
        Fail(BackupResult::ParameterError, "Provide location of backup data");
    if (s.EncryptData && s.EncryptKey.empty())
        Fail(BackupResult::ParameterError, "Provide password to decrypt data");
    // The volume number takes the place of the extension, so the base name may not bring its own.
    if (s.SpanDisks && s.ArchiveBaseName.find('.') != std::string::npos)
        Fail(BackupResult::ParameterError,
             "In multi disk spanning mode no extension must be given");
    if (s.EncryptData && s.EncryptKey.size() < TBlowFish::kMinKeyLength)
        Fail(BackupResult::WrongPassword, "Password provided too short (<8 chars)");
    if (s.EncryptData && s.EncryptKey.size() > TBlowFish::kMaxKeyLength)
        Fail(BackupResult::WrongPassword, "Password provided too long (>65 chars)");
}

// Has to come before OpenArchive, which tries the first volume once and fails if it is absent.
// Here the user can still insert the disk.
void TUBackPro::WaitForFirstVolume() {
    const std::string first = platform::WithTrailingSlash(settings_.BackupDestination) +
                              std::string(SplitPath(settings_.ArchiveBaseName).second) + ".001";
    std::error_code error;
    while (!fs::exists(first, error)) {
        if (AskForDisk(1) == DiskReaction::Abort)
            Fail(BackupResult::WrongMedium, "Couldn´t detect first medium");
    }
}

// Must be the first read from the stream: header, entry count and entries follow one another, and
// the file blocks come right after. It also sets encrypted_ from the archive's own flag, whatever
// EncryptData says, and readies the cipher for RestoreFileBlocks.
void TUBackPro::ReadHeaderAndDirectory(ArchiveStream& stream) {
    std::array<std::uint8_t, kLegacySetHeaderSize> header{};
    stream.Read(header.data(), header.size());
    if (static_cast<std::uint32_t>(ReadInt32(header.data())) != kLegacySetMagic)
        Fail(BackupResult::NoProperBackup, "Magic number not found");
    encrypted_ = header[kLegacySetEncryptedFlagOffset] != 0;
    if (encrypted_) {
        // Without a fitting key the blocks would decrypt to garbage: refuse before writing.
        if (settings_.EncryptKey.empty())
            Fail(BackupResult::ParameterError, "Provide password to decrypt data");
        if (settings_.EncryptKey.size() < TBlowFish::kMinKeyLength ||
            settings_.EncryptKey.size() > TBlowFish::kMaxKeyLength)
            Fail(BackupResult::WrongPassword, "Password provided incorrect or too short");
        cipher_.SetKey(settings_.EncryptKey);
        cipher_.Prepare();
    }

    std::uint8_t count_bytes[4];
    stream.Read(count_bytes, 4);
    const std::int32_t count = ReadInt32(count_bytes);
    if (count < 0) Fail(BackupResult::BackupReadError, "Truncated or damaged backup file");
    directory_.clear();
    std::array<std::uint8_t, kLegacySetEntrySize> raw{};
    // The list grows as entries arrive instead of being sized by count, so a damaged, far too
    // large count runs into the end of the data rather than into one huge allocation.
    for (std::int32_t i = 0; i < count; ++i) {
        stream.Read(raw.data(), raw.size());
        LegacySetEntry entry;
        // The path field starts with a length byte. The limit keeps a damaged length from running
        // past the field into the numbers behind it.
        const std::size_t length = std::min<std::size_t>(raw[0], kLegacySetPathSize);
        entry.path.assign(reinterpret_cast<const char*>(raw.data() + 1), length);
        entry.size = ReadInt32(raw.data() + 129);
        entry.crc = static_cast<std::uint32_t>(ReadInt32(raw.data() + 133));
        entry.attributes = ReadInt32(raw.data() + 137);
        // Copied as raw bytes in the machine's own order, unlike the integers above, because
        // offset 141 is not aligned for a direct read.
        std::memcpy(&entry.modified, raw.data() + 141, sizeof entry.modified);
        directory_.push_back(std::move(entry));
    }
}

// No value means the entry stays out. With RestoreTo "/out", the stored "C:\Data\a.dat" goes to
// "/out/Data/a.dat", or to "/out/a.dat" in a flat restore. There, entries of the same name from
// different folders share one target.
std::optional<std::string> TUBackPro::TargetOf(const LegacySetEntry& entry) const {
    if (!settings_.RedirectRestore) return router_(entry.path);
    const std::optional<std::string> relative = RelativeOf(entry.path);
    if (!relative) return std::nullopt;
    const std::string folder = platform::WithTrailingSlash(settings_.RestoreTo);
    if (settings_.FlatRestore) return folder + std::string(SplitPath(*relative).second);
    return folder + *relative;
}

// RM_All takes the entry whatever is on disk. Otherwise an existing file is replaced if it is
// older than the stored time, and equal times leave it alone. A missing file is restored except
// under RM_Newer, which updates only what is there.
bool TUBackPro::WantsRestore(const LegacySetEntry& entry, const std::string& target) const {
    if (settings_.RestoreMode == TRestoreMode::RM_All) return true;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return settings_.RestoreMode != TRestoreMode::RM_Newer;
    return info.st_mtime < UnixSecondsOfDays(entry.modified);
}

// Reads one file's blocks up to the closing block with stored length 0. A negative target_fd reads
// them without unpacking, which is how an unwanted file is passed over on disk.
void TUBackPro::RestoreFileBlocks(ArchiveStream& stream, int target_fd) {
    // With a target, the first damage is kept and the remaining blocks are still read, so
    // the stream stays at the next file.
    std::optional<BackupSetError> damage;
    std::uint8_t* input = block_buffer_.data();
    std::uint8_t* output = block_buffer_.data() + 8193;
    for (;;) {
        std::uint8_t header[kLegacyBlockHeaderSize];
        stream.Read(header, sizeof header);
        const std::int32_t uncompressed = ReadInt32(header);
        const std::int32_t stored = ReadInt32(header + 4);
        const bool compressed = header[8] != 0;
        const std::size_t limit = encrypted_ ? kLegacyBlockDataMax : kLegacyStoredMax;
        // These limits protect the fixed buffers below. An uncompressed block must have equal
        // lengths, because the write further down takes uncompressed bytes from a buffer that
        // received only stored ones.
        if (uncompressed < 0 || uncompressed > static_cast<std::int32_t>(kLegacyBlockDataMax) ||
            stored < 0 || static_cast<std::size_t>(stored) > limit ||
            (stored > 0 && !compressed && stored != uncompressed))
            Fail(BackupResult::BackupReadError, "Blockheader damaged");
        if (stored == 0) break;
        const std::size_t length = static_cast<std::size_t>(stored);
        // Encrypted data fill whole 8-byte cipher blocks: a length of 13 is read as 16. The
        // padding has to be read to reach the next header, but only the 13 bytes go to uncompress.
        const std::size_t read_length = encrypted_ ? (length + 7) / 8 * 8 : length;
        stream.Read(input, read_length);
        // Comes after the read, so the stream has already moved past the block. Decryption can be
        // left out because ECB mode carries nothing over from one block to the next.
        if (target_fd < 0 || damage) continue;
        const std::uint8_t* data = input;
        if (encrypted_) {
            std::copy_n(input, read_length, output);
            cipher_.DecryptBuffer(std::span(output, read_length));
            data = output;
        }
        std::array<std::uint8_t, kLegacyBlockDataMax> inflated{};
        if (compressed) {
            // In and out value: the room available going in, the bytes produced coming out. Data
            // that would overflow the array make uncompress return an error.
            uLongf out_length = inflated.size();
            const int status = uncompress(inflated.data(), &out_length, data, length);
            if (status != Z_OK || out_length != static_cast<uLongf>(uncompressed)) {
                damage.emplace(BackupResult::ZipError,
                               "Decompressed block has not the right length");
                continue;
            }
            data = inflated.data();
        }
        if (!platform::WriteFully(
                target_fd, std::as_bytes(std::span(data, static_cast<std::size_t>(uncompressed)))))
            damage.emplace(BackupResult::FileWriteError,
                           "Error writing data file couldn´´t write all bytes");
    }
    // The rest of the last tape page does not belong to this file.
    if (stream.OnTape()) stream.SkipToNextPage();
    if (damage) throw *damage;
}

void TUBackPro::RestoreEntry(const LegacySetEntry& entry, const std::string& target,
                             ArchiveStream& stream) {
    const fs::path target_path(target);
    std::error_code error;
    // A failure here is not looked at; it shows when the temporary file cannot be created.
    fs::create_directories(target_path.parent_path(), error);
    if (fs::is_symlink(target_path, error) ||
        (fs::exists(target_path, error) && !fs::is_regular_file(target_path, error))) {
        // The file's blocks are read before failing, so that the next entry finds the stream at
        // its own start.
        RestoreFileBlocks(stream, -1);
        Fail(BackupResult::FileWriteError, "The target is not a plain file");
    }
    // The data go to a temporary file beside the target, which replaces it only when
    // complete and intact.
    std::string temp = target + ".XXXXXX";
    platform::UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.IsOpen()) {
        // Saved at once, because reading the blocks overwrites errno.
        const int code = errno;
        RestoreFileBlocks(stream, -1);
        Fail(BackupResult::FileWriteError,
             "File I/O error (#" + std::to_string(code) + ") during creation of temporary file");
    }
    // Until this turns true, any way out of the function removes the temporary file and leaves the
    // old target untouched.
    bool keep = false;
    platform::Finally remove_temp([&] {
        if (!keep) ::unlink(temp.c_str());
    });
    RestoreFileBlocks(stream, fd.Get());
    // The close is explicit so that its error counts too, and both steps come before the rename,
    // so an incompletely written file does not replace the target.
    if (::fsync(fd.Get()) != 0 || fd.Close() != 0)
        Fail(BackupResult::FileWriteError, "Error writing data file couldn´´t write all bytes");
    if (FileCrc32(temp) != entry.crc)
        Fail(BackupResult::VerifyError,
             "CRC checksum is different from original file and data most likely damaged");
    ::chmod(temp.c_str(), settings_.RestoreAttributes && (entry.attributes & 1)
                              ? 0400
                              : platform::kPrivateFileMode);
    // Set after the last write, which would otherwise move the time again. WantsRestore compares
    // this time in a later restore.
    SetFileDosTime(temp, DosDateTimeOf(UnixSecondsOfDays(entry.modified)));
    if (::rename(temp.c_str(), target.c_str()) != 0)
        Fail(BackupResult::FileWriteError,
             "File I/O error (#" + std::to_string(errno) + ") during creation of temporary file");
    keep = true;
}

// A cancel from the callback is thrown outside the per-file error handling in Restore, so it ends
// the whole run. The file just finished stays restored.
void TUBackPro::Report() {
    bool cancel = false;
    if (settings_.RunInBackground && process_events_) process_events_();
    if (on_statistic_) on_statistic_(statistic_, cancel);
    if (cancel) Fail(BackupResult::UserAbortion, "Aborted by application/user");
}

// Ok means the run reached its end, not that every file was restored: errors confined to one file
// go to the log and leave the result as it is.
BackupResult TUBackPro::Restore() {
    BackupResult result = BackupResult::Ok;
    cipher_.SetCipherMode(TCipherMode::ECBMode);
    log_.reset();
    statistic_ = {};
    try {
        // The log is opened before the settings are checked, so that a refused setting is recorded
        // as well.
        if (settings_.LogFileMode != TLogFileMode::LFM_NoLog) {
            log_ = std::make_unique<TLogFile>(settings_.LogFileName);
            if (settings_.LogFileMode == TLogFileMode::LFM_CreateNew)
                log_->CreateNew();
            else
                log_->OpenAppend();
        }
        Log(settings_.BackupToTape
                ? "Start restore from tape at " + NowDateTimeText()
                : "Start restore from " + settings_.BackupDestination + " at " + NowDateTimeText());
        Log(settings_.RedirectRestore
                ? "Restore to " + settings_.RestoreTo + " instead of original locations"
                : "Restore to original locations");
        Log("");
        CheckSettings();
        if (settings_.SpanDisks && !settings_.BackupToTape) WaitForFirstVolume();

        ArchiveStream stream(*this);
        stream.OpenArchive(platform::WithTrailingSlash(settings_.BackupDestination) +
                           settings_.ArchiveBaseName);
        ReadHeaderAndDirectory(stream);

        std::int64_t total = 0;
        // The total must be known before the first file for the percentages to be right. An empty
        // include list, or one of empty names, selects nothing.
        for (auto& entry : directory_) {
            entry.included = std::any_of(
                settings_.IncludeNames.begin(), settings_.IncludeNames.end(),
                [&](const std::string& p) { return !p.empty() && NameMatches(p, entry.path); });
            if (entry.included) total += entry.size;
        }
        statistic_.total_bytes = total;

        // File marks between the tape's position and the next wanted file. If the first and third
        // of three files are wanted, restoring the first sets this to 1, passing over the second
        // makes it 2, and Space(2) leads to the third.
        int marks_to_skip = 0;
        for (const auto& entry : directory_) {
            std::optional<std::string> target;
            if (entry.included) target = TargetOf(entry);
            const bool restore = target && WantsRestore(entry, *target);
            if (stream.OnTape()) {
                if (!restore) {
                    ++marks_to_skip;
                } else if (marks_to_skip > 0) {
                    stream.tape().Space(marks_to_skip);
                    stream.SkipToNextPage();
                }
            }
            if (!restore) {
                if (entry.included && !target)
                    Log("Error (The path leaves the restore folder) occured during restore of " +
                        entry.path);
                // A disk archive has no marks to jump by, so the blocks are read through.
                if (!stream.OnTape()) RestoreFileBlocks(stream, -1);
            } else {
                try {
                    RestoreEntry(entry, *target, stream);
                    Log(entry.path + " successfully restored to " + *target);
                } catch (const BackupSetError& error) {
                    const BackupResult code = error.code();
                    // These codes concern one file, so the loop goes on with the next. Others,
                    // such as a user abort, are passed to the outer handler.
                    if (code != BackupResult::VerifyError && code != BackupResult::FileWriteError &&
                        code != BackupResult::BackupReadError && code != BackupResult::ZipError)
                        throw;
                    Log("Error (" + std::string(error.what()) + ") occured during restore of " +
                        entry.path);
                }
                marks_to_skip = 1;
            }
            // Selected entries count even if they were left alone or failed, so the progress still
            // reaches 100. With a total of 400 bytes, a first file of 100 gives 25 percent; a
            // total of 0 reports 100 instead of dividing by zero.
            if (!entry.included) continue;
            statistic_.bytes_restored += entry.size;
            statistic_.files_handled += 1;
            statistic_.percent_done =
                total == 0 ? 100
                           : static_cast<std::int32_t>(std::llround(
                                 static_cast<double>(statistic_.bytes_restored) * 100.0 / total));
            statistic_.current_name = entry.path;
            statistic_.current_size = entry.size;
            Report();
        }
    } catch (const BackupSetError& error) {
        result = error.code();
    } catch (const CipherKeyError&) {
        result = BackupResult::WrongPassword;
    } catch (const InOutError&) {
        result = BackupResult::OtherError;
    }
    // A log that cannot be written turns success into OtherError, but does not hide an earlier
    // error code.
    try {
        if (result == BackupResult::Ok) {
            Log("");
            Log("Restore ended at " + NowDateTimeText());
        } else {
            Log(ResultText(result));
        }
    } catch (const InOutError&) {
        if (result == BackupResult::Ok) result = BackupResult::OtherError;
    }
    log_.reset();
    return result;
}

}  // namespace lks::exchange
