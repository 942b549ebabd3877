/*
 * Maps a path to the spelling that exists on disk. ResolveFileCase tries the whole path first,
 * then walks it part by part, and calls FindInFolder, which scans one folder with FileNamesMatch,
 * only for a part that does not exist as spelt.
 */
#include "platform/file_case.h"

#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace lks::platform {

namespace {

namespace fs = std::filesystem;

// lstat does not follow links, so a link whose target is missing still counts as an existing name.
bool Exists(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::optional<fs::path> FindInFolder(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // An empty folder is the start of a relative path, so "." is read; the result is still joined
    // to the empty folder and stays relative.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string candidate = it->path().filename().string();
        // Directory order is arbitrary, so the smallest name wins: with "A.dat" and "A.DAT"
        // present, "a.dat" finds "A.DAT".
        if (FileNamesMatch(candidate, name) && (!best || candidate < *best)) {
            best = std::move(candidate);
        }
    }
    if (!best) return std::nullopt;
    return folder / *best;
}

}  // namespace

bool FileNamesMatch(std::string_view a, std::string_view b) {
    const auto* sa = reinterpret_cast<const uint8_t*>(a.data());
    const auto* sb = reinterpret_cast<const uint8_t*>(b.data());
    const auto la = static_cast<int32_t>(a.size());
    const auto lb = static_cast<int32_t>(b.size());
    int32_t ia = 0;
    int32_t ib = 0;
    while (ia < la && ib < lb) {
        UChar32 ca;
        UChar32 cb;
        // U8_NEXT moves the index past one code point and yields a negative value for malformed
        // UTF-8.
        U8_NEXT(sa, ia, la, ca);
        U8_NEXT(sb, ib, lb, cb);
        // A name that is not valid UTF-8 matches only itself.
        if (ca < 0 || cb < 0) return a == b;
        if (ca != cb &&
            u_foldCase(ca, U_FOLD_CASE_DEFAULT) != u_foldCase(cb, U_FOLD_CASE_DEFAULT)) {
            return false;
        }
    }
    // Both names must be used up, or "data" would match "data1".
    return ia == la && ib == lb;
}

fs::path ResolveFileCase(const fs::path& path) {
    // A path that exists as written is its own answer: one look-up, not one
    // per part (joined part by part as the search below would).
    if (Exists(path)) {
        // Joining part by part only folds repeated separators.
        if (path.native().find("//") == std::string::npos) return path;
        fs::path joined;
        for (const fs::path& part : path) joined /= part;
        return joined;
    }
    fs::path resolved;
    bool searching = true;
    for (const fs::path& part : path) {
        const std::string name = part.string();
        // Separators, dots and the empty part after a trailing slash are not names to look up, so
        // they are joined as they stand.
        if (!searching || name.empty() || name == "." || name == ".." || part == "/" ||
            Exists(resolved / part)) {
            resolved /= part;
            continue;
        }
        if (auto found = FindInFolder(resolved, name)) {
            resolved = std::move(*found);
        } else {
            resolved /= part;
            // Nothing can exist below a missing part, so the remaining parts are appended without
            // touching the disk.
            searching = false;
        }
    }
    return resolved;
}

}  // namespace lks::platform
