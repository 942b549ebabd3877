/*
 * Walks a folder tree depth first and hands each regular file whose name matches a mask to a
 * callback. SearchFiles makes the start folder absolute and starts a Walk, whose Folder calls
 * itself for the sub-folders. A false from the callback unwinds the whole recursion and comes back
 * as Stopped.
 */
#include "shell/documents/file_search.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace lks::shell {

namespace fs = std::filesystem;

// FNM_PERIOD keeps wildcards from matching a leading dot, so "*" passes over ".profile". The
// second test lets "*.*" also match a name without a dot, such as "README".
bool MatchesFileMask(const std::string& name, const std::string& mask) {
    return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0 ||
           (mask == "*.*" && name.find('.') == std::string::npos && name[0] != '.');
}

namespace {

using FolderId = std::pair<dev_t, ino_t>;

class Walk {
  public:
    Walk(std::string mask, const std::function<bool(const fs::path&)>& found)
        : mask_(std::move(mask)), found_(found) {}

    bool Folder(const fs::path& folder) {
        struct stat st {};
        // Device and inode identify a folder whatever path leads to it. One already visited, or
        // one that stat fails on, does not stop the search.
        if (::stat(folder.c_str(), &st) != 0 || !visited_.insert({st.st_dev, st.st_ino}).second)
            return true;
        std::vector<fs::path> files;
        std::vector<fs::path> folders;
        std::error_code ec;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            const fs::file_status own = it->symlink_status(kind);
            if (kind) continue;
            if (fs::is_directory(own)) {
                folders.push_back(it->path());
            } else if (fs::is_regular_file(it->status(kind)) && !kind &&
                       MatchesFileMask(it->path().filename().string(), mask_)) {
                files.push_back(it->path());
            }
        }
        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        for (const fs::path& file : files)
            if (!found_(file)) return false;
        for (const fs::path& sub : folders)
            if (!Folder(sub)) return false;
        return true;
    }

  private:
    std::string mask_;
    const std::function<bool(const fs::path&)>& found_;
    std::set<FolderId> visited_;
};

}  // namespace

FileSearchEnd SearchFiles(const fs::path& folder, const std::string& mask,
                          const std::function<bool(const fs::path&)>& found) {
    std::error_code ec;
    const fs::path start = fs::absolute(folder, ec);
    Walk walk(fs::path(mask).filename().string(), found);
    return walk.Folder(ec ? folder : start) ? FileSearchEnd::Complete : FileSearchEnd::Stopped;
}

}  // namespace lks::shell
