#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace lks::testing {

// What lies under a folder (not the folder itself) that is not its owner's alone: each file
// whose mode is not 0600 and each folder whose mode is not 0700, as "relative/name mode" in
// octal. `entries` counts the files and folders looked at.
inline std::vector<std::string> EntriesNotOwnersOnly(const std::filesystem::path& folder,
                                                     int& entries) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        const bool file = S_ISREG(info.st_mode);
        if (!file && !S_ISDIR(info.st_mode)) continue;
        ++entries;
        const mode_t mode = info.st_mode & 07777;
        if (mode != (file ? 0600u : 0700u)) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode));
            found.push_back(fs::relative(it->path(), folder).string() + " " + octal);
        }
    }
    return found;
}

}  // namespace lks::testing
