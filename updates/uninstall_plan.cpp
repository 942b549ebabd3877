#include "updates/uninstall_plan.h"

#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace lks::updates {

namespace fs = std::filesystem;

namespace {

// Whether the desktop entry starts the program: its Exec line's command is the program's
// path, bare or in double quotes (a longer path that merely begins with it is another program).
bool StartsProgram(const fs::path& entry, const fs::path& program) {
    const std::string path = program.string();
    std::ifstream in(entry);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("Exec=")) continue;
        const std::string_view command = std::string_view(line).substr(5);
        const bool bare = command.starts_with(path) &&
                          (command.size() == path.size() || command[path.size()] == ' ');
        const std::string quoted = "\"" + path + "\"";
        if (bare || command.starts_with(quoted)) return true;
    }
    return false;
}

fs::path Normal(const fs::path& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    return (error ? path : canonical).lexically_normal();
}

// Whether `folder` is `other` or a folder above it.
bool Contains(const fs::path& folder, const fs::path& other) {
    const fs::path relative = Normal(other).lexically_relative(Normal(folder));
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

UninstallPlan PlanUninstall(const UninstallPlaces& places, bool removeAll) {
    UninstallPlan plan;
    std::error_code error;
    for (const fs::path& folder : places.entryFolders) {
        const fs::path entry = folder / (places.entryName + ".desktop");
        if (fs::is_regular_file(fs::symlink_status(entry, error)) &&
            StartsProgram(entry, places.programFile))
            plan.files.push_back(entry);
    }
    if (!places.iconFile.empty() && fs::is_regular_file(fs::symlink_status(places.iconFile, error)))
        plan.files.push_back(places.iconFile);
    if (!removeAll) return plan;
    for (fs::path folder : places.dataFolders) {
        if (!folder.empty() && !folder.has_filename()) folder = folder.parent_path();
        if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, error))) continue;
        if (Normal(folder) == Normal(folder).root_path() || Contains(folder, places.home)) continue;
        bool listed = false;
        for (const fs::path& other : plan.folders) listed = listed || Contains(other, folder);
        if (!listed) plan.folders.push_back(folder);
    }
    return plan;
}

std::vector<std::string> CarryOut(const UninstallPlan& plan) {
    std::vector<std::string> failures;
    for (const fs::path& file : plan.files) {
        std::error_code error;
        fs::remove(file, error);
        if (error) failures.push_back(file.string() + ": " + error.message());
    }
    for (const fs::path& folder : plan.folders) {
        std::error_code error;
        fs::remove_all(folder, error);
        if (error) failures.push_back(folder.string() + ": " + error.message());
    }
    return failures;
}

}  // namespace lks::updates
