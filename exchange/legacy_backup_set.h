#pragma once

// Older backup sets: one logical byte stream, split into volume files "<base>.001",
// "<base>.002"... of whole 4096-byte pages (a page cut by a volume's end is read again from
// the start of the next volume). All integers little-endian.
//
//   Set header (263 bytes)
//   OFFSET | SIZE | MEANING
//   0      | 4    | magic 0x7ABBCCDD (bytes DD CC BB 7A)
//   4      | 1    | not read
//   5      | 1    | non-zero: the data blocks are encrypted (Blowfish, ECB)
//   6      | 257  | not read
//
//   263    | 4    | int32 number of files N, then N directory entries:
//
//   Directory entry (150 bytes)
//   OFFSET | SIZE | MEANING
//   0      | 1    | length of the path (at most 128)
//   1      | 128  | full path of the saved file, drive included ("C:\LARK\DATA\X.DAT")
//   129    | 4    | int32 file size in bytes
//   133    | 4    | uint32 FileCrc32 of the file (the complement of the standard CRC-32)
//   137    | 4    | int32 file attributes
//   141    | 8    | double: modification time, days since 30 December 1899 (local time)
//   149    | 1    | flag, not read
//
//   Then each entry's data in directory order, as blocks:
//   Block header (10 bytes)
//   OFFSET | SIZE | MEANING
//   0      | 4    | int32 uncompressed length (0 ... 4096)
//   4      | 4    | int32 stored length L; 0 ends the file and no data follow
//   8      | 1    | non-zero: the data are a zlib stream
//   9      | 1    | spare
//   10     | L    | data; rounded up to a multiple of 8 when the set is encrypted

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/backup_support.h"
#include "exchange/blowfish.h"
#include "exchange/tape_device.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::exchange {

inline constexpr std::uint32_t kLegacySetMagic = 0x7ABBCCDD;
inline constexpr std::size_t kLegacySetHeaderSize = 263;
inline constexpr std::size_t kLegacySetEncryptedFlagOffset = 5;
inline constexpr std::size_t kLegacySetEntrySize = 150;
inline constexpr std::size_t kLegacySetPathSize = 128;
inline constexpr std::size_t kLegacyBlockHeaderSize = 10;
inline constexpr std::size_t kLegacyBlockDataMax = 4096;
inline constexpr std::size_t kLegacyPageSize = 4096;
// The stored length of an unencrypted block may exceed its uncompressed length (zlib of
// incompressible data) up to the block buffer's input area.
inline constexpr std::size_t kLegacyStoredMax = 8193;

struct LegacySetEntry {
    std::string path;
    std::int32_t size = 0;
    std::uint32_t crc = 0;
    std::int32_t attributes = 0;
    double modified = 0;  // days since 30 December 1899, local time
    bool included = false;
};

enum class TLogFileMode { LFM_NoLog, LFM_CreateNew, LFM_Append };
enum class TRestoreMode { RM_All, RM_Newer, RM_NewerAndNew };
enum class TReaction { AW_RETRY, AW_IGNORE, AW_ABORT };

// The result codes of a restore.
enum class BackupResult : int {
    Ok = 0,
    ParameterError = 1,
    DiskFullError = 2,
    ZipError = 3,
    FileOpenError = 4,
    FileReadError = 5,
    BackupWriteError = 6,
    CreateStreamError = 7,
    NoProperBackup = 8,
    BackupReadError = 9,
    TapeError = 10,
    FileWriteError = 11,
    UserAbortion = 12,
    WrongMedium = 13,
    WrongPassword = 14,
    VerifyError = 98,
    OtherError = 99,
};

// A failure of the restore, with its result code and its message.
class BackupSetError : public std::runtime_error {
  public:
    BackupSetError(BackupResult code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    BackupResult code() const { return code_; }

  private:
    BackupResult code_;
};

struct TBackupStatistic {
    std::int32_t percent_done = 0;
    std::int64_t total_bytes = 0;
    std::int64_t bytes_read = 0;
    std::int64_t bytes_restored = 0;
    std::int32_t files_handled = 0;
    std::string current_name;
    std::int64_t current_size = 0;
};

// Where the disk prompt's answer goes: 1 go on, 2 abort.
enum class DiskReaction { GoOn = 1, Abort = 2 };

// Restores older backup sets (restore only).
class TUBackPro {
  public:
    struct Settings {
        std::string BackupDestination;
        std::string ArchiveBaseName = "LarkBack";
        bool SpanDisks = true;
        bool BackupToTape = false;
        bool EjectTape = false;
        bool EncryptData = false;
        std::string EncryptKey;
        TLogFileMode LogFileMode = TLogFileMode::LFM_NoLog;
        std::string LogFileName;
        std::vector<std::string> IncludeNames;
        bool RecurseSubDir = false;
        TRestoreMode RestoreMode = TRestoreMode::RM_All;
        bool RedirectRestore = false;
        std::string RestoreTo;
        bool FlatRestore = false;
        bool RestoreAttributes = false;
        TReaction HandleFileReadError = TReaction::AW_RETRY;
        bool RunInBackground = true;
        std::string DiskMessage =
            "Please insert the Disk No. %d into drive %s and press OK or ABORT to stop "
            "processing";
    };
    using StatisticHandler = std::function<void(const TBackupStatistic&, bool& cancel)>;
    using NextDiskHandler = std::function<void(int disk, DiskReaction& reaction)>;
    // Maps a stored path to its target when the restore is not redirected; nothing refuses
    // the file.
    using TargetRouter = std::function<std::optional<std::string>(std::string_view stored)>;
    using TapeFactory = std::function<std::unique_ptr<TapeDevice>()>;

    explicit TUBackPro(Settings settings);
    ~TUBackPro();

    Settings& settings() { return settings_; }
    void SetOnStatistic(StatisticHandler handler) { on_statistic_ = std::move(handler); }
    void SetOnNextDisk(NextDiskHandler handler) { on_next_disk_ = std::move(handler); }
    // Asks for disks when there is no OnNextDisk handler.
    void SetDialogs(platform::Dialogs* dialogs) { dialogs_ = dialogs; }
    void SetTargetRouter(TargetRouter router) { router_ = std::move(router); }
    void SetTapeFactory(TapeFactory factory) { tape_factory_ = std::move(factory); }
    // Lets window messages run (RunInBackground).
    void SetProcessEvents(std::function<void()> process) { process_events_ = std::move(process); }

    // Restores the set; the result code (0 success). Files are written only under their
    // targets, each through a temporary file that replaces the target after its CRC check.
    BackupResult Restore();
    static std::string ResultText(BackupResult code);

    const std::vector<LegacySetEntry>& directory() const { return directory_; }

    // Whether `pattern` selects the stored path.
    bool NameMatches(std::string_view pattern, std::string_view stored_path) const;

    DiskReaction AskForDisk(int disk);

  private:
    class ArchiveStream;
    friend class ArchiveStream;

    void CheckSettings();
    void WaitForFirstVolume();
    void ReadHeaderAndDirectory(ArchiveStream& stream);
    std::optional<std::string> TargetOf(const LegacySetEntry& entry) const;
    bool WantsRestore(const LegacySetEntry& entry, const std::string& target) const;
    void RestoreEntry(const LegacySetEntry& entry, const std::string& target,
                      ArchiveStream& stream);
    void RestoreFileBlocks(ArchiveStream& stream, int target_fd);
    void Report();
    void Log(std::string_view line);

    Settings settings_;
    StatisticHandler on_statistic_;
    NextDiskHandler on_next_disk_;
    platform::Dialogs* dialogs_ = nullptr;
    TargetRouter router_;
    TapeFactory tape_factory_;
    std::function<void()> process_events_;

    std::vector<LegacySetEntry> directory_;
    bool encrypted_ = false;
    TBlowFish cipher_;
    std::vector<std::uint8_t> block_buffer_;
    std::unique_ptr<TLogFile> log_;
    TBackupStatistic statistic_;
};

// DOS-style wildcard match of lower-cased texts: "?" any one character, "*" any run.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Seconds since the epoch of a time stored as days since 30 December 1899, local time.
std::int64_t UnixSecondsOfDays(double days);

}  // namespace lks::exchange
