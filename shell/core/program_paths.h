#pragma once

#include <string>
#include <string_view>

#include "shell/core/globals.h"

namespace lks::shell {

// The first paths of start-up: ProgramDir (the data folder) and the folders that the
// folder-redirection file and the version-1 test need, plus the start-up password file in
// the configuration folder that stands for the Windows folder.
void SetProgramDirPaths(Globals& globals, std::string_view program_dir,
                        std::string_view windows_dir);

// The remaining folders and file names with their defaults and the built-in values of a few
// settings. LayoutsDir, TemplateDir and FiltersDir keep the paths they already hold (the
// folder-redirection file may have moved them). `search_path` is the PATH list in which
// the logo editor is looked for.
void SetDefaultPathsAndSettings(Globals& globals, std::string_view search_path);

// The program file of that name in the first folder of `search_path` (a PATH list) that holds
// an executable one, as a full name; empty when none does. An empty list holds none: the
// program is looked for only where it was told to look.
std::string FindProgramOnPath(std::string_view name, std::string_view search_path);

// The first picture editor found on the search path, as a full name; empty when none is.
std::string FindPaintProgram(std::string_view search_path);

// The folders made at start-up when missing, each with its missing parents: first the
// four redirectable ones, before the folder-redirection file is read...
void CreateConfigurationFolders(const Globals& globals);
// ...then, once every path is set, the data folders.
void CreateDataFolders(const Globals& globals);

}  // namespace lks::shell
