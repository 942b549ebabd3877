#pragma once

// What uninstalling removes from the user's installation, decided and listed before anything
// is removed: the desktop entries the program made (on the desktop, in the applications menu,
// in the autostart folder) and its icon always; the program's data only when the user asks to
// remove everything. From a data folder, whoever made it, only the files the program writes
// go (program_files.h); a folder goes only once nothing else is left in it, and everything
// else is listed as left in place. Nothing else under the home folder is touched.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lks::updates {

struct UninstallPlaces {
    // The program file the desktop entries start.
    std::filesystem::path programFile;
    // The entries' name: name + ".desktop".
    std::string entryName;
    // The folders desktop entries were made in (desktop, applications, autostart).
    std::vector<std::filesystem::path> entryFolders;
    // The program's icon file; empty: none.
    std::filesystem::path iconFile;
    // The folders the program keeps its data in (data, configuration, state).
    std::vector<std::filesystem::path> dataFolders;
    // The names of the help pages the program writes into its help folder.
    std::vector<std::string> helpPages;
    // The user's home folder, which is never removed nor any folder above it.
    std::filesystem::path home;
};

struct UninstallPlan {
    // Removed in both modes; in remove-all also the program's files of the data folders.
    std::vector<std::filesystem::path> files;
    // Remove-all: the folders nothing is left in once the files have gone, inner ones first.
    std::vector<std::filesystem::path> folders;
    // Found in a data folder, not made by the program: left where they are.
    std::vector<std::filesystem::path> kept;
};

// The plan: each desktop entry of the name that starts the program file (an entry of that
// name that starts another program is left), the icon, and in remove-all mode, from each data
// folder that exists and is neither the home folder, the root, nor a folder above home, the
// files the program writes, in it and in the sub-folders the program makes there (any case).
// A sub-folder the program does not make is the user's and is kept whole; links are never
// followed.
UninstallPlan PlanUninstall(const UninstallPlaces& places, bool removeAll);

// Removes what the plan lists, the files first; links are removed as links, never followed,
// and a folder only while it is empty. Returns the entries that could not be removed, with the
// reason.
std::vector<std::string> CarryOut(const UninstallPlan& plan);

}  // namespace lks::updates
