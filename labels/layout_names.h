#pragma once

// The names of saved layouts (envelope and label layouts): each file is named the user's layout
// name + "~" + units digit + "~" + number + an extension, in the layouts folder.

#include <string>
#include <string_view>
#include <vector>

namespace lks::labels {

// A layout name as the user may type it: letters and digits only, at least one.
bool IsLayoutName(std::string_view name);

// The file name without its folder, up to the first "~".
std::string GetLayoutName(std::string_view fileName);

// The layout file of a name: folder (ending in "/") + name + "~" + units digit + "~" + number
// + extension.
std::string LayoutFileName(std::string_view folder, std::string_view name, bool metric, int number,
                           std::string_view extension);
// Whether a layout file's name says it was saved in the unit system and for the number; a name
// that does not parse belongs to none.
bool LayoutBelongsTo(std::string_view fileName, bool metric, int number);
// The full names of the folder's files with the extension (in any case) saved in the unit
// system for the number, sorted.
std::vector<std::string> ListLayoutFiles(std::string_view folder, std::string_view extension,
                                         bool metric, int number);

}  // namespace lks::labels
