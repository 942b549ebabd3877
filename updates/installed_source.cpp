/*
 * Starts from the built-in update source and lets an INI file beside the program file replace its
 * values, once that file and the folders above it pass a check of owner and mode. A file that
 * fails the check is passed over silently, and the caller gets the built-in values.
 */
#include "updates/installed_source.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/ini_document.h"

namespace lks::updates {

namespace fs = std::filesystem;

namespace {

bool RootsAndClosed(const fs::path& entry, bool folder) {
    struct stat info {};
    if (::stat(entry.c_str(), &info) != 0 || info.st_uid != 0) return false;
    if (folder && !S_ISDIR(info.st_mode)) return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    // A folder of mode 1777 passes through its sticky bit, one of mode 0775 does not; a file of
    // mode 0664 fails either way.
    return folder && (info.st_mode & S_ISVTX) != 0;
}

}  // namespace

bool OnlyRootCanChange(const fs::path& file) {
    std::error_code error;
    // Resolved first, so that the walk below climbs the folders that really hold the file, not
    // those of a link to it.
    const fs::path real = fs::canonical(file, error);
    if (error || !fs::is_regular_file(real, error)) return false;
    if (!RootsAndClosed(real, false)) return false;
    for (fs::path folder = real.parent_path();; folder = folder.parent_path()) {
        if (!RootsAndClosed(folder, true)) return false;
        if (folder == folder.root_path()) return true;
    }
}

InstalledSource ReadInstalledSource(const fs::path& programFile) {
    InstalledSource source;
    const fs::path file = programFile.parent_path() / kInstalledSourceFile;
    std::error_code error;
    if (!fs::exists(file, error) || !OnlyRootCanChange(file)) return source;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const platform::IniDocument ini = platform::IniDocument::Parse(text);
    if (auto server = ini.Find("UPDATES", "Server"); server && !server->empty())
        source.server = *server;
    if (auto key = ini.Find("UPDATES", "Public Key"); key && !key->empty()) source.publicKey = *key;
    // Unlike the two values above, an empty one is taken over, as empty already means no further
    // certificates.
    if (auto certificates = ini.Find("UPDATES", "Certificates")) source.certificates = *certificates;
    return source;
}

}  // namespace lks::updates
