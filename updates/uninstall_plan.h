#pragma once

// What uninstalling removes from the user's installation, decided and listed before anything
// is removed: the desktop entries the program made (on the desktop, in the applications menu,
// in the autostart folder) and its icon always; exactly the program's own data folders only
// when the user asks to remove everything. Nothing else under the home folder is touched.

#include <filesystem>
#include <string>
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
    // The program's own data folders (data, configuration, state).
    std::vector<std::filesystem::path> dataFolders;
    // The user's home folder, which is never removed nor any folder above it.
    std::filesystem::path home;
};

struct UninstallPlan {
    std::vector<std::filesystem::path> files;    // removed in both modes
    std::vector<std::filesystem::path> folders;  // removed, with their contents, in remove-all
};

// The plan: each desktop entry of the name that starts the program file (an entry of that
// name that starts another program is left), the icon, and in remove-all mode each data
// folder that exists and is neither the home folder, the root, nor a folder above home.
UninstallPlan PlanUninstall(const UninstallPlaces& places, bool removeAll);

// Removes what the plan lists; links are removed as links, never followed. Returns the
// entries that could not be removed, with the reason.
std::vector<std::string> CarryOut(const UninstallPlan& plan);

}  // namespace lks::updates
