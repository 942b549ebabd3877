#include "updates/uninstall_plan.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "updates/program_files.h"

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

// What one folder of the program's holds: its program files go, and everything else (a file
// of another kind, a folder the program does not make, anything inside such a folder) is kept
// and listed. `kind` is the program folder it is ("" for a data folder itself). True when
// nothing is left in it afterwards.
bool PlanFolder(const fs::path& folder, std::string_view kind, const RunNames& run,
                UninstallPlan& plan) {
    std::error_code error;
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        entries.push_back(entry.path());
    if (error) return false;
    std::ranges::sort(entries);
    bool empty = true;
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        const fs::file_status status = fs::symlink_status(entry, error);
        if (fs::is_directory(status)) {
            // The program makes folders only directly in a data folder.
            const std::string_view own =
                kind.empty() ? ProgramFolderName(name) : std::string_view();
            if (!own.empty() && PlanFolder(entry, own, run, plan)) {
                plan.folders.push_back(entry);
            } else {
                if (own.empty()) plan.kept.push_back(entry);
                empty = false;
            }
        } else if (IsProgramFile(kind, name, run)) {
            plan.files.push_back(entry);
        } else {
            plan.kept.push_back(entry);
            empty = false;
        }
    }
    return empty;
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
    const RunNames run{.programName = places.programFile.filename().string(),
                       .helpPages = places.helpPages};
    std::vector<fs::path> planned;
    for (fs::path folder : places.dataFolders) {
        if (!folder.empty() && !folder.has_filename()) folder = folder.parent_path();
        if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, error))) continue;
        if (Normal(folder) == Normal(folder).root_path() || Contains(folder, places.home)) continue;
        if (std::ranges::any_of(planned,
                                [&](const fs::path& other) { return Contains(other, folder); }))
            continue;
        planned.push_back(folder);
        if (PlanFolder(folder, "", run, plan)) plan.folders.push_back(folder);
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
        fs::remove(folder, error);
        if (error) failures.push_back(folder.string() + ": " + error.message());
    }
    return failures;
}

}  // namespace lks::updates
