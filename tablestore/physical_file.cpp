#include "tablestore/physical_file.h"

#include "platform/file_lock.h"
#include "platform/file_move.h"
#include "platform/owner_only_file.h"
#include "platform/posix_io.h"
#include "tablestore/file_names.h"
#include "tablestore/os_error.h"
#include "tablestore/table_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace lks::tablestore {
namespace {

using platform::LockKind;
using platform::OpenFile;
using platform::UniqueFd;

using lock_layout::kShareModeByte;

bool TakeShareMode(int fd, LockKind kind, bool readOnlyDescriptor) {
    if (kind == LockKind::Exclusive && readOnlyDescriptor) {
        // A read-only description can hold only shared locks: an exclusive
        // opener of a read-only file finds the file free, then shares it.
        if (!platform::RangeIsFree(fd, LockKind::Exclusive, kShareModeByte, 1)) {
            errno = EAGAIN;
            return false;
        }
        kind = LockKind::Shared;
    }
    return platform::TryLockRange(fd, kind, kShareModeByte, 1);
}

bool NoWriteBits(const struct stat& status) {
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// 0 when no other opener (in any process) holds the file, else -11013. A file
// that cannot be opened for the test is left to the operation itself.
int CheckNotInUse(const std::string& path) {
    const UniqueFd fd = OpenFile(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (!fd.IsOpen()) return 0;
    if (!platform::RangeIsFree(fd.Get(), LockKind::Exclusive, kShareModeByte, 1))
        return -static_cast<int>(err::AccessDenied);
    return 0;
}

void UnlockRanges(int fd, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    for (const auto& [first, length] : ranges) platform::UnlockRange(fd, first, length);
}

}  // namespace

int MoveDiskFile(const std::string& from, const std::string& to) {
    const platform::MoveResult moved = platform::MoveWithoutReplacing(from, to);
    return moved.outcome == platform::MoveOutcome::Moved ? 0 : NegatedOsError(moved.error.value());
}

TPhysicalFile::~TPhysicalFile() {
    CloseDescriptor();
}

std::string TPhysicalFile::DiskPath() const {
    return DiskFileName(TrimName(Name()));
}

void TPhysicalFile::FinishGaps() {
    if (gaps_.joinable()) gaps_.join();
}

void TPhysicalFile::CloseDescriptor() {
    FinishGaps();
    if (!fd_.IsOpen()) return;
    if (deleteOnClose_) ::unlink(openPath_.c_str());
    fd_.Reset();
    deleteOnClose_ = false;
    sizeKnowable_ = false;
    knownSize_.reset();
    ClearLocks();
}

int TPhysicalFile::Open() {
    std::lock_guard lock(mutex_);
    std::string pathForOpen = std::exchange(pathForOpen_, {});
    stampAtOpen_.reset();
    if (HandleCount() == 0) {
        readOnly_ = false;
        const std::string path = pathForOpen.empty() ? DiskPath() : std::move(pathForOpen);
        // Opened for writing when it can be; a file that cannot be written
        // (or has no write bits) is opened for reading.
        UniqueFd fd;
        if (!openReadOnly_) {
            fd = OpenFile(path, O_RDWR | O_CLOEXEC);
            if (!fd.IsOpen() && errno != EACCES && errno != EPERM && errno != EROFS &&
                errno != ETXTBSY)
                return NegatedOsError(errno);
        }
        const bool writable = fd.IsOpen();
        if (!writable) fd = OpenFile(path, O_RDONLY | O_CLOEXEC);
        if (!fd.IsOpen()) return NegatedOsError(errno);
        // A shared opener holds its share byte before it looks at the file:
        // what it sees then stays until a holder of the file changes it.
        bool shareHeld = !exclusive_ && TakeShareMode(fd.Get(), LockKind::Shared, false);
        if (!exclusive_ && !shareHeld) return NegatedOsError(errno);
        struct stat status {};
        if (::fstat(fd.Get(), &status) != 0) return NegatedOsError(errno);
        readOnlyAttribute_ =
            NoWriteBits(status) || (openReadOnly_ ? ::access(path.c_str(), W_OK) != 0 : !writable);
        readOnly_ = readOnlyAttribute_ || openReadOnly_;
        if (readOnly_ && writable) {
            fd = OpenFile(path, O_RDONLY | O_CLOEXEC);
            if (!fd.IsOpen()) return NegatedOsError(errno);
            shareHeld = false;
        }
        identity_ = platform::FileIdentity{status.st_dev, status.st_ino};
        if (shareHeld) stampAtOpen_ = platform::StampOfStatus(status);
        if (!shareHeld &&
            !TakeShareMode(fd.Get(), exclusive_ ? LockKind::Exclusive : LockKind::Shared,
                           readOnly_))
            return NegatedOsError(errno);
        FinishGaps();
        fd_ = std::move(fd);
        openPath_ = path;
        deleteOnClose_ = temporary_;
        sizeKnowable_ = exclusive_ && !readOnly_;
        knownSize_.reset();
    }
    return TAbstractFile::Open();
}

int TPhysicalFile::OpenKept(KeptDescriptor& kept) {
    std::lock_guard lock(mutex_);
    platform::UniqueFd fd = std::move(kept.fd);
    if (HandleCount() > 0 || exclusive_ || temporary_ || openReadOnly_ || !fd.IsOpen()) return 0;
    // As an open does: the share byte first, then the look at the file. A
    // name that now reaches another file (replaced, renamed, deleted) or one
    // in another case (stat finds only the name as written) opens anew.
    if (!TakeShareMode(fd.Get(), LockKind::Shared, false)) return 0;
    openPath_.assign(TrimmedName(Name()));
    struct stat status {};
    if (::stat(openPath_.c_str(), &status) != 0 || NoWriteBits(status) ||
        platform::FileIdentity{status.st_dev, status.st_ino} != kept.identity) {
        openPath_.clear();
        return 0;
    }
    readOnlyAttribute_ = false;
    readOnly_ = false;
    identity_ = kept.identity;
    stampAtOpen_ = platform::StampOfStatus(status);
    fd_ = std::move(fd);
    deleteOnClose_ = false;
    sizeKnowable_ = false;
    knownSize_.reset();
    return TAbstractFile::Open();
}

KeptDescriptor TPhysicalFile::KeepDescriptor(int handle) {
    std::lock_guard lock(mutex_);
    if (HandleCount() != 1 || HandleIndex(handle) < 0 || exclusive_ || temporary_ || readOnly_ ||
        !fd_.IsOpen())
        return {};
    // The descriptor leaves this object: no thread may still give back gaps on it.
    FinishGaps();
    // Every lock goes back now, the share byte included: between statements
    // another user may have the file to itself.
    if (!platform::UnlockRange(fd_.Get(), 0, 0)) return {};
    TAbstractFile::Close(handle);
    sizeKnowable_ = false;
    knownSize_.reset();
    return {std::move(fd_), identity_};
}

int TPhysicalFile::CreateFile() {
    std::lock_guard lock(mutex_);
    if (HandleCount() > 0) return -static_cast<int>(err::AccessDenied);
    const std::string path = DiskPath();
    // A read-only file is not replaced.
    if (struct stat status{};
        ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && NoWriteBits(status))
        return -static_cast<int>(err::AccessDenied);
    UniqueFd fd = platform::OpenPrivateFile(path, O_RDWR | O_CLOEXEC);
    if (!fd.IsOpen()) return NegatedOsError(errno);
    // Another program's open file is never cut: the lock comes first.
    if (!TakeShareMode(fd.Get(), LockKind::Exclusive, false)) return NegatedOsError(errno);
    if (!platform::ResizeFile(fd.Get(), 0)) return NegatedOsError(errno);
    // The table starts anew as its owner's alone.
    if (::fchmod(fd.Get(), platform::kPrivateFileMode) != 0) return NegatedOsError(errno);
    readOnlyAttribute_ = false;
    readOnly_ = false;
    const std::optional<platform::FileIdentity> identity = platform::IdentityOfDescriptor(fd.Get());
    if (!identity) return NegatedOsError(errno);
    identity_ = *identity;
    FinishGaps();
    fd_ = std::move(fd);
    openPath_ = path;
    deleteOnClose_ = false;
    sizeKnowable_ = true;
    knownSize_ = 0;
    return TAbstractFile::CreateFile();
}

bool TPhysicalFile::Close(int handle) {
    std::lock_guard lock(mutex_);
    if (!TAbstractFile::Close(handle)) return false;
    if (HandleCount() == 0) CloseDescriptor();
    return true;
}

int TPhysicalFile::Rename(const std::string& newName) {
    std::lock_guard lock(mutex_);
    const std::string path = DiskPath();
    if (const int inUse = CheckNotInUse(path); inUse != 0) return inUse;
    // A target spelled in another case is the same name: it is not replaced either,
    // though a file may change the case of its own name.
    const std::string wanted = TrimName(newName);
    std::string target = DiskFileName(wanted);
    if (target == path) target = wanted;
    if (const int moved = MoveDiskFile(path, target); moved != 0) return moved;
    return TAbstractFile::Rename(newName);
}

int TPhysicalFile::Delete() {
    std::lock_guard lock(mutex_);
    const std::string path = DiskPath();
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return NegatedOsError(errno);
    // A read-only file is not deleted, nor one that another program holds open.
    if (S_ISREG(status.st_mode) && NoWriteBits(status)) return -static_cast<int>(err::AccessDenied);
    if (const int inUse = CheckNotInUse(path); inUse != 0) return inUse;
    if (::unlink(path.c_str()) != 0) return NegatedOsError(errno);
    return 0;
}

std::optional<platform::FileIdentity> TPhysicalFile::Identity() const {
    std::lock_guard lock(mutex_);
    if (fd_.IsOpen()) return identity_;
    return platform::IdentityOf(DiskPath());
}

std::optional<platform::FileStamp> TPhysicalFile::Stamp() const {
    std::lock_guard lock(mutex_);
    return platform::StampOfDescriptor(fd_.Get());
}

std::optional<platform::FileStamp> TPhysicalFile::StampAtOpen() const {
    std::lock_guard lock(mutex_);
    return fd_.IsOpen() ? stampAtOpen_ : std::nullopt;
}

std::int64_t TPhysicalFile::CurrentSize() const {
    return fd_.IsOpen() ? platform::FileSize(fd_.Get()).value_or(0) : 0;
}

std::size_t TPhysicalFile::Read(int handle, std::span<std::byte> buffer) {
    std::lock_guard lock(mutex_);
    HandleEntry* entry = fd_.IsOpen() ? EntryOf(handle) : nullptr;
    if (entry == nullptr || entry->position < 0) return 0;
    const std::size_t done = platform::ReadFullyAt(fd_.Get(), buffer, entry->position);
    entry->position += static_cast<std::int64_t>(done);
    return done;
}

std::int64_t TPhysicalFile::Write(int handle, std::span<const std::byte> bytes) {
    std::lock_guard lock(mutex_);
    HandleEntry* entry = fd_.IsOpen() ? EntryOf(handle) : nullptr;
    if (entry == nullptr || entry->position < 0) return 0;
    const std::int64_t position = entry->position;
    if (bytes.empty()) {
        // A file that already ends there is left as it is: a cut costs the
        // file system an update even when it changes nothing.
        if (knownSize_ == position) return 0;
        const bool ends = platform::FileSize(fd_.Get()) == position;
        const bool cut = ends || platform::ResizeFile(fd_.Get(), position);
        if (cut && sizeKnowable_)
            knownSize_ = position;
        else
            knownSize_.reset();
        return cut ? 0 : -1;
    }
    const std::size_t done = platform::WriteFullyAt(fd_.Get(), bytes, position);
    entry->position += static_cast<std::int64_t>(done);
    if (done != bytes.size())
        knownSize_.reset();
    else if (knownSize_)
        knownSize_ = std::max(*knownSize_, position + static_cast<std::int64_t>(done));
    return static_cast<std::int64_t>(done);
}

bool TPhysicalFile::Flush() {
    std::lock_guard lock(mutex_);
    return fd_.IsOpen() && (readOnly_ || platform::SyncData(fd_.Get()));
}

void TPhysicalFile::StartFlush(std::int64_t position, std::int64_t length) {
    std::lock_guard lock(mutex_);
    // Only a hint: a failure shows in the flush that follows.
    if (fd_.IsOpen() && !readOnly_) platform::StartWriteBack(fd_.Get(), position, length);
}

bool TPhysicalFile::LockRegion(std::uint32_t first, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    FinishGaps();
    if (!fd_.IsOpen() || length == 0 || Overlaps(first, length)) return false;
    // A read-only descriptor cannot hold a write lock; readers take read locks,
    // which still exclude every writer.
    if (!platform::TryLockRange(fd_.Get(), readOnly_ ? LockKind::Shared : LockKind::Exclusive,
                                first, length))
        return false;
    AddLock(first, length);
    return true;
}

bool TPhysicalFile::UnlockRegion(std::uint32_t first, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    FinishGaps();
    if (!fd_.IsOpen() || !RemoveLock(first, length)) return false;
    platform::UnlockRange(fd_.Get(), first, length);
    return true;
}

bool TPhysicalFile::UnlockBytes(std::span<const std::uint32_t> bytes) {
    std::lock_guard lock(mutex_);
    if (!fd_.IsOpen()) return false;
    if (bytes.empty()) return true;
    FinishGaps();
    std::vector<std::uint32_t> held;
    held.reserve(bytes.size());
    bool all = true;
    for (std::uint32_t byte : bytes) {
        if (RemoveLock(byte, 1))
            held.push_back(byte);
        else
            all = false;
    }
    std::sort(held.begin(), held.end());
    // The descriptor holds every lock of this object: a run may span bytes
    // it does not hold, never one of the locks that stay.
    for (std::size_t i = 0; i < held.size();) {
        std::size_t j = i;
        while (j + 1 < held.size() &&
               (held[j + 1] == held[j] + 1 || !Overlaps(held[j] + 1, held[j + 1] - held[j] - 1)))
            ++j;
        platform::UnlockRange(fd_.Get(), held[i], static_cast<std::int64_t>(held[j]) - held[i] + 1);
        i = j + 1;
    }
    return all;
}

bool TPhysicalFile::LockBytes(std::span<const std::uint32_t> bytes) {
    std::lock_guard lock(mutex_);
    if (!fd_.IsOpen() || readOnly_) return false;
    if (bytes.empty()) return true;
    FinishGaps();
    std::vector<std::uint32_t> sorted(bytes.begin(), bytes.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (std::uint32_t byte : sorted)
        if (Overlaps(byte, 1)) return false;
    const std::uint32_t low = sorted.front();
    const std::uint32_t high = sorted.back();
    if (!platform::TryLockRange(fd_.Get(), LockKind::Exclusive, low, high - low + 1)) return false;
    // The gaps go back, except for the locks of this object inside them.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
    const auto release = [&](std::int64_t first, std::int64_t last) {
        while (first <= last) {
            const LockEntry* inside = HighestLockIn(first, last);
            const std::int64_t from = inside != nullptr ? inside->last + 1 : first;
            if (from <= last)
                gaps.emplace_back(static_cast<std::uint64_t>(from),
                                  static_cast<std::uint64_t>(last - from + 1));
            if (inside == nullptr) break;
            last = inside->first - 1;
        }
    };
    for (std::size_t i = sorted.size() - 1; i > 0; --i)
        if (sorted[i] > sorted[i - 1] + 1) release(sorted[i - 1] + 1, sorted[i] - 1);
    for (std::uint32_t byte : sorted) AddLock(byte, 1);
    // Below this many gaps a thread of their own saves less than it costs.
    constexpr std::size_t kGapsOnTheirOwn = 512;
    if (gaps.size() >= kGapsOnTheirOwn) {
        try {
            // A copy: the ranges stay for the caller's thread should this fail.
            gaps_ = std::thread(UnlockRanges, fd_.Get(), gaps);
            return true;
        } catch (const std::system_error&) {
            // Given back here instead.
        }
    }
    UnlockRanges(fd_.Get(), gaps);
    return true;
}

}  // namespace lks::tablestore
