/*
 * Defines the system's write, flush and close calls anew, so that calls linked dynamically against
 * those names arrive here first. Each wrapper finds the real function with dlsym and reports to
 * one shared PageCounter. Writes make the real call first and then mark the bytes it accepted;
 * flushes and closes count the marked pages before the real call. Marks are kept per file rather
 * than per descriptor, so pages written through one descriptor can be counted by a flush through
 * another.
 */
#include "written_pages.h"

// No <unistd.h> or <fcntl.h> here: with large-file builds they rename these
// calls, and the wrappers must carry the names the libraries link against.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace lks::tablestore {
namespace {

constexpr std::uint64_t kPage = 4096;
constexpr unsigned kSyncFileRangeWrite = 2;  // SYNC_FILE_RANGE_WRITE

// Inode numbers are unique only within one file system, so the device is part of the identity.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};
struct FileIdHash {
    std::size_t operator()(const FileId& id) const {
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 31 +
                                          static_cast<std::uint64_t>(id.device));
    }
};

// Pages wait in marked_ until a flush moves them into counted_. One mutex guards all the fields,
// as the wrappers may be called from several threads.
class PageCounter {
  public:
    // Leaves ids_ alone: Closing() drops entries even while nothing is counted.
    void Start() {
        const std::lock_guard lock(mutex_);
        counting_ = true;
        counted_ = 0;
        marked_.clear();
    }
    std::uint64_t Stop() {
        const std::lock_guard lock(mutex_);
        for (const auto& [file, pages] : marked_) counted_ += pages.size();
        marked_.clear();
        counting_ = false;
        return counted_ * kPage;
    }
    void Mark(int fd, std::uint64_t at, std::uint64_t length) {
        // With length 0, the last byte at + length - 1 would lie before the start, and at offset 0
        // it would wrap around.
        if (length == 0) return;
        const std::lock_guard lock(mutex_);
        if (!counting_) return;
        const FileId* file = Identify(fd);
        if (file == nullptr) return;
        std::unordered_set<std::uint64_t>& pages = marked_[*file];
        // Every page touched is marked whole: 100 bytes at 4090 end at byte 4189 and mark pages 0
        // and 1. Being a set, it holds a page once however often it is written.
        for (std::uint64_t page = at / kPage; page <= (at + length - 1) / kPage; ++page)
            pages.insert(page);
    }
    // The marked pages of the file from at for length bytes (0: to its end)
    // reach the disk.
    void Flush(int fd, std::uint64_t at = 0, std::uint64_t length = 0) {
        const std::lock_guard lock(mutex_);
        if (!counting_) return;
        const FileId* file = Identify(fd);
        if (file == nullptr) return;
        const auto found = marked_.find(*file);
        if (found == marked_.end()) return;
        std::unordered_set<std::uint64_t>& pages = found->second;
        if (at == 0 && length == 0) {
            counted_ += pages.size();
            marked_.erase(found);
            return;
        }
        const std::uint64_t first = at / kPage;
        // One past the last page, rounded up: 5000 bytes at 4096 give first 1 and end 13191 / 4096
        // = 3, so pages 1 and 2 count.
        const std::uint64_t end = length == 0 ? UINT64_MAX : (at + length + kPage - 1) / kPage;
        // Counted pages lose their mark, so the next flush counts them only if they were written
        // again.
        std::erase_if(pages, [&](std::uint64_t page) {
            if (page < first || page >= end) return false;
            ++counted_;
            return true;
        });
    }
    void Closing(int fd) {
        // Flush() takes the mutex itself, and std::mutex is not recursive, so the lock below must
        // wait until it returns.
        Flush(fd);
        const std::lock_guard lock(mutex_);
        // The system reuses descriptor numbers; a stale entry would credit the next file's writes
        // to this one.
        ids_.erase(fd);
    }

  private:
    // The caller must hold the mutex. Null for anything but a regular file, such as a pipe or
    // socket, and when fstat fails. The pointer leads into ids_ and holds until the entry is
    // erased.
    const FileId* Identify(int fd) {
        const auto known = ids_.find(fd);
        if (known != ids_.end()) return &known->second;
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
        return &ids_.emplace(fd, FileId{status.st_dev, status.st_ino}).first->second;
    }

    std::mutex mutex_;
    bool counting_ = false;
    std::uint64_t counted_ = 0;
    std::unordered_map<int, FileId> ids_;
    std::unordered_map<FileId, std::unordered_set<std::uint64_t>, FileIdHash> marked_;
};

PageCounter& Counter() {
    // Created on first use, so a wrapper called during static initialization already finds it.
    static PageCounter counter;
    return counter;
}

template <typename Function>
Function* Real(const char* name) {
    // RTLD_NEXT searches the objects after this one; calling the function by its name would only
    // re-enter the wrapper.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void StartCountingPages() {
    Counter().Start();
}

std::uint64_t StopCountingPages() {
    return Counter().Stop();
}

}  // namespace lks::tablestore

using lks::tablestore::Counter;
using lks::tablestore::Real;

// The wrappers: each marks or counts, then makes the real call.
extern "C" {
off_t lseek(int fd, off_t offset, int whence);

ssize_t write(int fd, const void* data, size_t size) {
    static auto* const real = Real<ssize_t(int, const void*, size_t)>("write");
    // Read before the write moves the position. It is negative where there is none, as on a pipe,
    // and nothing is marked then.
    const off_t at = lseek(fd, 0, 1 /* SEEK_CUR */);
    const ssize_t n = real(fd, data, size);
    if (n > 0 && at >= 0)
        Counter().Mark(fd, static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(n));
    return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    static auto* const real = Real<ssize_t(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t n = real(fd, data, size, at);
    // Marks n bytes, not size, as a write may accept fewer than asked. The offset is given, so no
    // lseek is needed.
    if (n > 0) Counter().Mark(fd, static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(n));
    return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
    static auto* const real = Real<ssize_t(int, const void*, size_t, off_t)>("pwrite64");
    const ssize_t n = real(fd, data, size, at);
    if (n > 0) Counter().Mark(fd, static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(n));
    return n;
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    static auto* const real = Real<ssize_t(int, const struct iovec*, int)>("writev");
    const off_t at = lseek(fd, 0, 1 /* SEEK_CUR */);
    const ssize_t n = real(fd, pieces, count);
    // The pieces land one after another in the file, so one range of n bytes covers them all.
    if (n > 0 && at >= 0)
        Counter().Mark(fd, static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(n));
    return n;
}

int fsync(int fd) {
    static auto* const real = Real<int(int)>("fsync");
    Counter().Flush(fd);
    return real(fd);
}

int fdatasync(int fd) {
    static auto* const real = Real<int(int)>("fdatasync");
    Counter().Flush(fd);
    return real(fd);
}

int sync_file_range(int fd, off_t at, off_t length, unsigned flags) {
    static auto* const real = Real<int(int, off_t, off_t, unsigned)>("sync_file_range");
    // Only this flag starts writing; a call that merely waits counts nothing. Length 0 means up to
    // the end of the file, both here and in Flush().
    if ((flags & lks::tablestore::kSyncFileRangeWrite) != 0)
        Counter().Flush(fd, static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(length));
    return real(fd, at, length, flags);
}

int close(int fd) {
    static auto* const real = Real<int(int)>("close");
    // Must precede the real close: fstat needs the descriptor open, and once closed its number may
    // go to another thread's file.
    Counter().Closing(fd);
    return real(fd);
}
}
