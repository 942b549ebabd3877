/*
 * Moves an older installation's files into separate configuration and layout folders, then empties
 * and removes the old label folder. The passes run in a fixed order, and since no move replaces an
 * existing target, a file moved by an earlier pass wins over a later one with the same target
 * name. Files in the label folder whose move failed are remembered, because the clean-up at the
 * end deletes the other files there.
 */
#include "shell/core/version1_migration.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_case.h"
#include "platform/file_move.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the suffix.
    return name.size() >= suffix.size() &&
           platform::FileNamesMatch(name.substr(name.size() - suffix.size()), suffix);
}

// The regular files of `folder` whose names end in `extension` (without regard to case).
std::vector<fs::path> FilesWithExtension(const fs::path& folder, std::string_view extension) {
    // The paths are collected first, so callers can move the files without changing the folder
    // while it is being listed.
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && EndsWithNoCase(it->path().filename().string(), extension))
            files.push_back(it->path());
    }
    return files;
}

// Moves `name` (in any case) from `from_folder` to `to_folder` + `new_name`.
void MoveRenamed(const fs::path& from_folder, std::string_view name, const fs::path& to_folder,
                 std::string_view new_name) {
    MoveFileWithoutReplacing(platform::ResolveFileCase(from_folder / name), to_folder / new_name);
}

}  // namespace

bool IsVersion1Installation(const Globals& globals) {
    std::error_code ec;
    return !fs::is_directory(globals.ConfigDir, ec) && fs::is_directory(globals.LabelDataDir, ec);
}

bool MoveFileWithoutReplacing(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec) || Exists(platform::ResolveFileCase(to))) return false;
    return platform::MoveWithoutReplacing(from, to).outcome == platform::MoveOutcome::Moved;
}

void MigrateVersion1Files(const Globals& globals) {
    const fs::path program = globals.ProgramDir;
    const fs::path config = globals.ConfigDir;
    const fs::path layouts = globals.LayoutsDir;
    const fs::path label_data = globals.LabelDataDir;
    // Once the first rename below has created this file (in another case of its name), a later
    // call ends here and the label folder is not cleared again.
    if (Exists(platform::ResolveFileCase(config / "AddrFrmt.cfg"))) return;

    static constexpr std::string_view kRenamed[][2] = {
        {"ADDRFRMT.CFG", "ADDRFRMT.cfg"}, {"CATEG.CFG", "CATEG.cfg"},
        {"DeSTEXP.CFG", "DeSTEXP.cfg"},   {"EMAILHST.CFG", "EMAILHST.cfg"},
        {"ENVMET.CFG", "ENVMET.cfg"},     {"ENVUS.CFG", "ENVUS.cfg"},
        {"EXPORT.CFG", "EXPORT.cfg"},     {"FIELDNAMES.CFG", "FIELDNAMES.cfg"},
        {"IMPORT.CFG", "IMPORT.cfg"},     {"LABMETR.CFG", "LABMETR.cfg"},
        {"LABUSA.CFG", "LABUSA.cfg"},     {"Titles.txt", "Titles.cfg"},
        {"Notelist.txt", "Notelist.cfg"},
    };
    for (const auto& [old_name, new_name] : kRenamed)
        MoveRenamed(program, old_name, config, new_name);

    static constexpr std::string_view kOlderStems[] = {
        "ADDRFRMT", "CATEG",      "DeSTEXP", "EMAILHST", "ENVMET", "ENVUS",
        "EXPORT",   "FIELDNAMES", "IMPORT",  "LABMETR",  "LABUSA",
    };
    // When the pass above has moved CATEG.CFG to CATEG.cfg, a CATEG.DAT beside it is refused here
    // and stays in the program folder.
    for (std::string_view stem : kOlderStems) {
        MoveRenamed(program, std::string(stem) + ".DAT", config, std::string(stem) + ".cfg");
    }

    // Layouts whose move was refused (their name is taken) stay where they are:
    // clearing the folder must not delete the only copy.
    std::vector<fs::path> kept;
    std::error_code ec;
    if (fs::is_directory(label_data, ec)) {
        for (std::string_view extension : {".lbt", ".lut"})
            for (const fs::path& file : FilesWithExtension(label_data, extension))
                if (!MoveFileWithoutReplacing(file, layouts / file.filename()))
                    kept.push_back(file);
        const fs::path util_data = platform::ResolveFileCase(label_data / "UtilData.Dat");
        // A missing UtilData.Dat also lands in the list, which does no harm: the list is only
        // compared with files found in the folder.
        if (!MoveFileWithoutReplacing(util_data, config / "UtilData.cfg"))
            kept.push_back(util_data);
    }
    // A refused layout needs no entry in the list here, since the program folder is not cleared.
    for (const fs::path& file : FilesWithExtension(program, ".lyt"))
        MoveFileWithoutReplacing(file, layouts / file.filename());

    for (fs::directory_iterator it(label_data, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code keeps a failed deletion from ending the loop, whose condition
        // reads ec.
        std::error_code ignored;
        if (it->is_directory(ignored)) continue;
        if (std::find(kept.begin(), kept.end(), it->path()) != kept.end()) continue;
        fs::remove(it->path(), ignored);
    }
    // Some systems refuse to remove a folder that is the process's working directory, so that is
    // changed first.
    fs::current_path(program, ec);
    fs::remove(label_data, ec);  // refused while kept files remain
}

}  // namespace lks::shell
