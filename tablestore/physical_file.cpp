#include "tablestore/physical_file.h"

#include "tablestore/file_names.h"
#include "tablestore/os_error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace lks::tablestore {
namespace {

// A descriptor that closes itself.
class ScopedFd {
  public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool NoWriteBits(const struct stat& status) {
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// 0 when no other opener (in any process) holds the file, else -11013. A file
// that cannot be opened for the test is left to the operation itself.
int CheckNotInUse(const std::string& path) {
    ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return 0;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return -static_cast<int>(err::AccessDenied);
    return 0;
}

bool SetOfdLock(int fd, short type, std::uint32_t first, std::uint32_t length) {
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(first);
    request.l_len = static_cast<off_t>(length);
    request.l_pid = 0;
    int result;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &request);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

int CopyAcross(const std::string& from, const std::string& to) {
    ScopedFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) return NegatedOsError(errno);
    struct stat status {};
    if (::fstat(source.get(), &status) != 0) return NegatedOsError(errno);
    ScopedFd target(
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777));
    if (target.get() < 0) return NegatedOsError(errno);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::unlink(to.c_str());
            return NegatedOsError(error);
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(target.get(), buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                const int error = errno;
                ::unlink(to.c_str());
                return NegatedOsError(error);
            }
            done += w;
        }
    }
    if (::fsync(target.get()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return NegatedOsError(error);
    }
    if (::unlink(from.c_str()) != 0) return NegatedOsError(errno);
    return 0;
}

}  // namespace

int MoveDiskFile(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    if (error == EXDEV) return CopyAcross(from, to);
    if (error != EINVAL && error != ENOSYS) return NegatedOsError(error);
    // A file system without no-replace renames: a link cannot replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return NegatedOsError(EEXIST);
    struct stat status {};
    if (::lstat(to.c_str(), &status) == 0) return NegatedOsError(EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) return NegatedOsError(errno);
    return 0;
}

TPhysicalFile::~TPhysicalFile() {
    CloseDescriptor();
}

std::string TPhysicalFile::DiskPath() const {
    return DiskFileName(TrimName(Name()));
}

void TPhysicalFile::CloseDescriptor() {
    if (fd_ < 0) return;
    if (deleteOnClose_) ::unlink(openPath_.c_str());
    ::close(fd_);
    fd_ = -1;
    deleteOnClose_ = false;
    ClearLocks();
}

int TPhysicalFile::Open() {
    std::lock_guard lock(mutex_);
    if (OpenCount() == 0) {
        readOnly = false;
        const std::string path = DiskPath();
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return NegatedOsError(errno);
        readOnlyAttribute = NoWriteBits(status) || ::access(path.c_str(), W_OK) != 0;
        readOnly = readOnlyAttribute;
        ScopedFd fd(::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC));
        if (fd.get() < 0) return NegatedOsError(errno);
        if (::flock(fd.get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
            return NegatedOsError(errno);
        fd_ = fd.release();
        openPath_ = path;
        deleteOnClose_ = temporary;
    }
    return TAbstractFile::Open();
}

int TPhysicalFile::CreateFile() {
    std::lock_guard lock(mutex_);
    if (OpenCount() > 0) return -static_cast<int>(err::AccessDenied);
    const std::string path = DiskPath();
    // A read-only file is not replaced.
    if (struct stat status{};
        ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && NoWriteBits(status))
        return -static_cast<int>(err::AccessDenied);
    ScopedFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) return NegatedOsError(errno);
    // Another program's open file is never cut: the lock comes first.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return NegatedOsError(errno);
    if (::ftruncate(fd.get(), 0) != 0) return NegatedOsError(errno);
    readOnlyAttribute = false;
    readOnly = false;
    fd_ = fd.release();
    openPath_ = path;
    deleteOnClose_ = false;
    return TAbstractFile::CreateFile();
}

bool TPhysicalFile::Close(int handle) {
    std::lock_guard lock(mutex_);
    if (!TAbstractFile::Close(handle)) return false;
    if (OpenCount() == 0) CloseDescriptor();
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

std::int64_t TPhysicalFile::CurrentSize() const {
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) return 0;
    return status.st_size;
}

std::size_t TPhysicalFile::Read(int handle, std::span<std::byte> buffer) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || FindHandle(handle) < 0) return 0;
    std::int64_t position = Seek(handle, 0, SeekOrigin::Current);
    if (position < 0) return 0;
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(position + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    Seek(handle, static_cast<std::int64_t>(done), SeekOrigin::Current);
    return done;
}

std::int64_t TPhysicalFile::Write(int handle, std::span<const std::byte> bytes) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || FindHandle(handle) < 0) return 0;
    const std::int64_t position = Seek(handle, 0, SeekOrigin::Current);
    if (position < 0) return 0;
    if (bytes.empty()) return ::ftruncate(fd_, static_cast<off_t>(position)) == 0 ? 0 : -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(position + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    Seek(handle, static_cast<std::int64_t>(done), SeekOrigin::Current);
    return static_cast<std::int64_t>(done);
}

bool TPhysicalFile::Flush() {
    std::lock_guard lock(mutex_);
    return fd_ >= 0 && (readOnly || ::fdatasync(fd_) == 0);
}

bool TPhysicalFile::LockRegion(std::uint32_t first, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || length == 0 || Overlaps(first, length)) return false;
    // A read-only descriptor cannot hold a write lock; readers take read locks,
    // which still exclude every writer.
    if (!SetOfdLock(fd_, readOnly ? F_RDLCK : F_WRLCK, first, length)) return false;
    AddLock(first, length);
    return true;
}

bool TPhysicalFile::UnlockRegion(std::uint32_t first, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0 || !RemoveLock(first, length)) return false;
    SetOfdLock(fd_, F_UNLCK, first, length);
    return true;
}

}  // namespace lks::tablestore
