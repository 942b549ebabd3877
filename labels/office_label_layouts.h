#pragma once

// The office-label layouts: one rich-text document per file in the layouts folder, named
// name + "~" + kind + ".lut", where name is the user's (letters and digits) and kind the
// office-label kind 0..26 in decimal. The file holds the label editor's document only, not
// its assignment to positions.

#include <string>
#include <string_view>
#include <vector>

namespace lks::labels {

inline constexpr int kNoLayoutKind = 1000;

// The file's name (without folder) of a layout.
std::string OfficeLayoutFileName(std::string_view name, int kind);
// The layout folder (ending in "/" or not) joined with the file's name.
std::string OfficeLayoutPath(std::string_view layoutsDir, std::string_view name, int kind);

// The kind a layout file is for: the text between its name's first "~" and ".lut" read as a
// number; kNoLayoutKind when there is none.
int OfficeLayoutKind(std::string_view fileName);

struct OfficeLayoutEntry {
    std::string name;  // the name before "~"
    std::string path;  // the file's full name
};

// The layouts of the kind in the folder, sorted by name: every "*.lut" file (any case) whose
// kind is the given one. A missing folder has none.
std::vector<OfficeLayoutEntry> ListOfficeLayouts(std::string_view layoutsDir, int kind);

}  // namespace lks::labels
