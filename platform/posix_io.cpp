/*
 * Wraps POSIX descriptor calls so that interrupting signals and short transfers stay out of the
 * callers' sight. Opens, reads, writes and syncs go through one retry helper, and the positioned
 * read and write share a loop built on it. Positioned transfers leave the descriptor's own offset
 * alone, while the whole-stream read, write and copy move it and so continue from wherever it
 * stands.
 */
#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lks::platform {

namespace {

template <class Call>
auto Retrying(Call call) {
    for (;;) {
        const auto result = call();
        // errno means something only after a negative result, so it is looked at second; failures
        // other than EINTR go straight back to the caller.
        if (result >= 0 || errno != EINTR) return result;
    }
}

// Repeats pread or pwrite until all of `bytes` has moved, the file ends or a call fails.
template <class Byte, class Call>
std::size_t RepeatAt(std::span<Byte> bytes, std::int64_t offset, Call call) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A call may move less than asked. Of 10000 bytes at offset 100, if 4096 move, the next
        // call asks for 5904 at offset 4196.
        const ssize_t n = Retrying([&] {
            return call(bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        });
        // Zero is the end of the file for pread and sets no errno, so a short count alone does not
        // tell the end from a failure.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

UniqueFd OpenFile(const std::filesystem::path& path, int flags, mode_t mode) {
    return OpenFile(path.c_str(), flags, mode);
}

UniqueFd OpenFile(const char* path, int flags, mode_t mode) {
    return UniqueFd(Retrying([&] { return ::open(path, flags, mode); }));
}

std::size_t ReadFullyAt(int fd, std::span<std::byte> buffer, std::int64_t offset) {
    return RepeatAt(buffer, offset, [fd](void* data, std::size_t size, off_t at) {
        return ::pread(fd, data, size, at);
    });
}

std::size_t WriteFullyAt(int fd, std::span<const std::byte> bytes, std::int64_t offset) {
    return RepeatAt(bytes, offset, [fd](const void* data, std::size_t size, off_t at) {
        return ::pwrite(fd, data, size, at);
    });
}

bool WriteFully(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = Retrying([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied here: callers can then
            // report a cause for every false.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadToEnd(int fd) {
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = Retrying([&] { return ::read(fd, buffer, sizeof buffer); });
        // What was read before the failure is dropped, so a caller never takes a part for the
        // whole.
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool CopyToEnd(int from, int to) {
    std::byte buffer[65536];
    for (;;) {
        const ssize_t n = Retrying([&] { return ::read(from, buffer, sizeof buffer); });
        if (n < 0) return false;
        if (n == 0) return true;
        // On failure the target keeps the bytes already written; removing them is left to the
        // caller.
        if (!WriteFully(to, std::span(buffer, static_cast<std::size_t>(n)))) return false;
    }
}

bool SyncData(int fd) {
    return Retrying([&] { return ::fdatasync(fd); }) == 0;
}

void StartWriteBack(int fd, std::int64_t offset, std::int64_t length) {
    // The result is dropped because this is only a hint and promises nothing about the data being
    // on disk.
    Retrying([&] {
        return ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                                 SYNC_FILE_RANGE_WRITE);
    });
}

std::optional<std::int64_t> FileSize(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return static_cast<std::int64_t>(status.st_size);
}

bool ResizeFile(int fd, std::int64_t length) {
    // Bytes added by extending read as zeros.
    return Retrying([&] { return ::ftruncate(fd, static_cast<off_t>(length)); }) == 0;
}

bool NamesOpenFile(const std::filesystem::path& path, int fd) {
    struct stat named {};
    struct stat open {};
    // Device and inode together identify a file, since inode numbers repeat across file systems.
    // stat follows symbolic links, so a link to the open file counts as naming it.
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool RemoveFile(const std::filesystem::path& path) {
    // Only the name goes: descriptors still open on the file keep working until they are closed.
    return ::unlink(path.c_str()) == 0;
}

bool SyncFolder(const std::filesystem::path& folder) {
    // O_DIRECTORY makes the open fail when the path is not a folder.
    const UniqueFd fd = OpenFile(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd.IsOpen() && Retrying([&] { return ::fsync(fd.Get()); }) == 0;
}

}  // namespace lks::platform
