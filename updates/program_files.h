#pragma once

// What the program itself writes in its folders (the data folder, the configuration and state
// folders), folder by folder: the only files an uninstall may take from them. Anything else
// found there is the user's.

#include <span>
#include <string>
#include <string_view>

namespace lks::updates {

// Names known only at run time.
struct RunNames {
    // The program file's name: the copy the updater keeps of the last version goes by it.
    std::string programName;
    // The help pages the program writes into its help folder.
    std::span<const std::string> helpPages;
};

// The name (any case) of a sub-folder the program makes directly in its data folder, as the
// program spells it; empty when the program makes none of that name.
std::string_view ProgramFolderName(std::string_view name);

// Whether the file `name` (any case), lying directly in the program's sub-folder `folder` (as
// ProgramFolderName gives it; empty: the data folder itself), is one the program writes there:
// one of its own file names, or a kind of file it keeps there (tables and their companion
// files in "Data", books in "AddBooks", layouts in "Layouts"...).
bool IsProgramFile(std::string_view folder, std::string_view name, const RunNames& run);

}  // namespace lks::updates
