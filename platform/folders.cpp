/*
 * Works out where the program keeps its files from an option, environment variables and the user's
 * home folder, and can create such folders. Variables are read through the Environment passed in,
 * and each chosen path goes through Folder, which gives it one absolute form. The home folder is
 * looked up only when no earlier choice applies, so FolderError arises only then.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

namespace lks::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgramName = "Larkspur";

// A variable that is set but empty counts as unset, so the next choice applies.
std::optional<std::string> NonEmpty(const Environment& env, std::string_view name) {
    auto value = env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

// An XDG variable counts only when it holds an absolute path.
std::optional<fs::path> XdgFolder(const Environment& env, std::string_view name) {
    auto value = NonEmpty(env, name);
    if (!value || fs::path(*value).is_relative()) return std::nullopt;
    return fs::path(*value);
}

fs::path HomeFolder(const Environment& env) {
    if (auto home = NonEmpty(env, "HOME")) return fs::path(*home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, so `found` must be tested too. The
    // strings of `entry` lie in `buffer`, and the path is copied before both go.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
        return fs::path(found->pw_dir);
    }
    throw FolderError("no home folder is known for this user");
}

// Absolute, normalised, ending in "/". A ".." goes up from where a linked folder really is,
// as the file system takes it, not from the link's name.
std::string Folder(const fs::path& path) {
    const fs::path absolute = fs::absolute(path);
    // If /a/link leads to /x/y, then /a/link/../b is /x/b, while removing ".." by text alone would
    // give /a/b. Paths without ".." keep their link names, and if resolving fails the text form is
    // used.
    const bool climbs = std::any_of(absolute.begin(), absolute.end(),
                                    [](const fs::path& part) { return part == ".."; });
    std::error_code ec;
    fs::path resolved = climbs ? fs::weakly_canonical(absolute, ec) : fs::path();
    if (!climbs || ec) resolved = absolute.lexically_normal();
    return WithTrailingSlash(resolved.lexically_normal().string());
}

}  // namespace

std::string StateFolder(const Environment& env) {
    if (auto xdg = XdgFolder(env, "XDG_STATE_HOME")) return Folder(*xdg / "Larkspur");
    return Folder(HomeFolder(env) / ".local" / "state" / "Larkspur");
}

Environment ProcessEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = ::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

// Each folder is chosen on its own: the option and LARKSPUR_HOME move only the data folder, not
// config or runtime.
ProgramFolders ResolveProgramFolders(const std::optional<std::string>& data_dir_option,
                                     const Environment& env) {
    ProgramFolders folders;
    if (data_dir_option && !data_dir_option->empty()) {
        folders.data = Folder(*data_dir_option);
    } else if (auto home = NonEmpty(env, "LARKSPUR_HOME")) {
        folders.data = Folder(*home);
    } else if (auto xdg = XdgFolder(env, "XDG_DATA_HOME")) {
        folders.data = Folder(*xdg / kProgramName);
    } else {
        folders.data = Folder(HomeFolder(env) / ".local/share" / kProgramName);
    }

    if (auto xdg = XdgFolder(env, "XDG_CONFIG_HOME")) {
        folders.config = Folder(*xdg / kProgramName);
    } else {
        folders.config = Folder(HomeFolder(env) / ".config" / kProgramName);
    }

    if (auto runtime = XdgFolder(env, "XDG_RUNTIME_DIR")) {
        // Used as it is, without the program's name added, unlike the data and config folders.
        folders.runtime = Folder(*runtime);
    } else {
        folders.runtime = folders.config;
    }
    return folders;
}

bool CreateOwnerOnlyFolders(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    fs::path made;
    // Works from the root down, since mkdir makes one level at a time.
    for (const fs::path& part : fs::absolute(folder).lexically_normal()) {
        if (part.empty()) continue;
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
        error = {errno, std::generic_category()};
        return false;
    }
    struct stat info {};
    // EEXIST is also given for a plain file, so the last part is checked here. stat follows links,
    // which lets a link to a folder pass.
    if (::stat(made.c_str(), &info) != 0) {
        error = {errno, std::generic_category()};
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = {ENOTDIR, std::generic_category()};
        return false;
    }
    return true;
}

}  // namespace lks::platform
