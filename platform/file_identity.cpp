/*
 * Reads identities and change stamps from stat results. Both descriptor and caller-supplied
 * statuses go through StampOfStatus, so their stamps can be compared field by field.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace lks::platform {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
    struct stat status {};
    // A negative descriptor, such as a failed open returns, gives nullopt without a system call.
    if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

namespace {

std::int64_t Nanoseconds(const timespec& time) {
    // The seconds are widened before multiplying so the product is computed in 64 bits; 2 s and 5
    // ns give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::optional<FileStamp> StampOfDescriptor(int fd) {
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
    return StampOfStatus(status);
}

FileStamp StampOfStatus(const struct stat& status) {
    return FileStamp{FileIdentity{status.st_dev, status.st_ino}, status.st_size,
                     Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim)};
}

}  // namespace lks::platform
