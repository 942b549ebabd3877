#pragma once
// Local stand-in until main carries its own copy.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix_io.h"

namespace lks::platform {
inline constexpr mode_t kPrivateFileMode = 0600;
inline UniqueFd OpenPrivateFile(const std::filesystem::path& path, int flags) {
    return OpenFile(path, flags | O_CREAT, kPrivateFileMode);
}
}  // namespace lks::platform
