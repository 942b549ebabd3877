#pragma once

// What uninstalling removes from the user's installation, decided and listed before anything
// is removed: the desktop entries the program made (on the desktop, in the applications menu,
// in the autostart folder) and its icon always; the program's data only when the user asks to
// remove everything. A data folder goes whole only when the program made it (its default
// folder, or one that carries the marker file written when the program created it); from any
// other folder (the user's documents, a shared office folder) only the files and sub-folders
// the program makes go, by name, and everything else is listed as left in place. Nothing else
// under the home folder is touched.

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
    // Those of them the program names after itself (its default folders): removed whole.
    std::vector<std::filesystem::path> ownFolders;
    // The user's home folder, which is never removed nor any folder above it.
    std::filesystem::path home;
};

struct UninstallPlan {
    std::vector<std::filesystem::path> files;    // removed in both modes
    std::vector<std::filesystem::path> folders;  // removed, with their contents, in remove-all
    std::vector<std::filesystem::path> kept;     // found in a data folder, not the program's: left
};

// Whether the name (any case) is one the program gives a file or sub-folder of its data folder.
bool IsProgramFileName(std::string_view name);
bool IsProgramFolderName(std::string_view name);

// The plan: each desktop entry of the name that starts the program file (an entry of that
// name that starts another program is left), the icon, and in remove-all mode each data
// folder that exists and is neither the home folder, the root, nor a folder above home: whole
// when it is one of `ownFolders` or carries the marker, else its program files and folders.
UninstallPlan PlanUninstall(const UninstallPlaces& places, bool removeAll);

// Removes what the plan lists; links are removed as links, never followed. Returns the
// entries that could not be removed, with the reason.
std::vector<std::string> CarryOut(const UninstallPlan& plan);

}  // namespace lks::updates
