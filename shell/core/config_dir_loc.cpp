/*
 * Loads and saves four folder paths as lines of text. Reading and writing both walk the list from
 * RedirectedFolders, which keeps the line order the same in both directions.
 */
#include "shell/core/config_dir_loc.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/folders.h"

namespace lks::shell {

namespace {

namespace fs = std::filesystem;

// This order is the file format: changing it would give the lines of existing files to the wrong
// folders.
std::array<std::string Globals::*, 4> RedirectedFolders() {
    return {&Globals::ConfigDir, &Globals::LayoutsDir, &Globals::TemplateDir, &Globals::FiltersDir};
}

}  // namespace

bool ReadConfigDirLoc(Globals& globals) {
    std::error_code ec;
    if (!fs::is_regular_file(globals.ConfigDirLocFile, ec)) return false;
    std::ifstream in(globals.ConfigDirLocFile, std::ios::binary);
    for (std::string Globals::*folder : RedirectedFolders()) {
        std::string line;
        if (!std::getline(in, line)) break;
        // The file is opened in binary mode, so a line ending in CR LF keeps its CR, which would
        // make the folder name wrong.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || !fs::is_directory(line, ec)) continue;
        globals.*folder = platform::WithTrailingSlash(line);
    }
    return true;
}

void WriteConfigDirLoc(const Globals& globals) {
    std::string text;
    for (std::string Globals::*folder : RedirectedFolders()) text += globals.*folder + "\n";
    platform::WriteFileAtomicallyOwnerOnly(globals.ConfigDirLocFile, text);
}

}  // namespace lks::shell
