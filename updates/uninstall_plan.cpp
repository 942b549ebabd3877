#include "updates/uninstall_plan.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/data_folder_marker.h"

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

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The files the program writes at the top of its data folder.
constexpr std::array<std::string_view, 24> kProgramFiles = {
    platform::kDataFolderMarker, "Larkspur.INI", "Larkspur.set", "ENVUS.CFG", "ConfigDir.loc",
    "MRUDBI.MRU",   "MRUFILES.MRU", "EnvPrt.Log",  "RETURN.DTA",  "FAXLOG.LOG",
    "FaxRslt.Log",  "faxhist.log",  "email.log",   "errorlog.log", "EmailHst.cfg",
    "Signon.cfg",   "PrnInit.cfg",  "PrnDrv1.cfg", "PrnDrv2.cfg", "PrnDrv3.cfg",
    "PrnDrv4.cfg",  "spell.cfg",    "Current.fxf", "TempCvr.fxf"};

// The sub-folders the program makes in its data folder.
constexpr std::array<std::string_view, 21> kProgramFolders = {
    "Config",   "Filters", "TEMPLATE", "Layouts",    "LabelData", "LastVer",    "Data",
    "Logos",    "LocData", "FaxBooks", "AddBooks",   "EmailBooks", "Reports",   "FaxArchive",
    "MACROS",   "Private", "work",     "tempdir",    "downloads",  "Speller",   "help"};

bool IsOwnFolder(const fs::path& folder, const UninstallPlaces& places) {
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(folder / platform::kDataFolderMarker, error))) return true;
    return std::ranges::any_of(places.ownFolders,
                               [&](const fs::path& own) { return Normal(own) == Normal(folder); });
}

// A data folder that is not the program's own: its program files and folders go, by name;
// everything else is listed as kept.
void PlanSharedFolder(const fs::path& folder, UninstallPlan& plan) {
    std::error_code error;
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        entries.push_back(entry.path());
    std::ranges::sort(entries);
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        const fs::file_status status = fs::symlink_status(entry, error);
        if (fs::is_directory(status) && IsProgramFolderName(name))
            plan.folders.push_back(entry);
        else if (fs::is_regular_file(status) && IsProgramFileName(name))
            plan.files.push_back(entry);
        else
            plan.kept.push_back(entry);
    }
}

}  // namespace

bool IsProgramFileName(std::string_view name) {
    return std::ranges::any_of(kProgramFiles,
                               [&](std::string_view own) { return SameNameIgnoringCase(own, name); });
}

bool IsProgramFolderName(std::string_view name) {
    return std::ranges::any_of(kProgramFolders,
                               [&](std::string_view own) { return SameNameIgnoringCase(own, name); });
}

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
        if (listed) continue;
        if (IsOwnFolder(folder, places))
            plan.folders.push_back(folder);
        else
            PlanSharedFolder(folder, plan);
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
