/*
 * Keeps files to their owner by three routes: the process umask, the mode given at creation, and a
 * chmod of a file that already exists.
 */
#include "platform/owner_only_file.h"

#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace lks::platform {

mode_t MakeNewFilesOwnerOnly() {
    return ::umask(kOwnerOnlyMask);
}

UniqueFd OpenPrivateFile(const std::filesystem::path& path, int flags) {
    return OpenFile(path, flags | O_CREAT, kPrivateFileMode);
}

bool MakeFilePrivate(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    const mode_t mode = status.st_mode & 07777;
    if ((mode & 077) == 0) return true;
    // Drops only the group's and others' bits: 0644 becomes 0600, 0755 becomes 0700.
    return ::chmod(path.c_str(), mode & 07700) == 0;
}

}  // namespace lks::platform
