/*
 * Reads the /proc/self/exe link first; the fallback resolves a relative argv0 against the current
 * folder, so its answer depends on that folder.
 */
#include "platform/executable_path.h"

#include <system_error>

namespace lks::platform {

std::filesystem::path CurrentExecutablePath(std::string_view argv0) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && path.is_absolute()) return path;
    return std::filesystem::absolute(std::filesystem::path(argv0), ec);
}

}  // namespace lks::platform
