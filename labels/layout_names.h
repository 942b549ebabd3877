#pragma once

// The names of saved layouts (envelope and label layouts): each file is named the user's layout
// name + "~" + units digit + "~" + number + an extension, in the layouts folder.

#include <string>
#include <string_view>

namespace lks::labels {

// A layout name as the user may type it: letters and digits only, at least one.
bool IsLayoutName(std::string_view name);

// The file name without its folder, up to the first "~".
std::string GetLayoutName(std::string_view fileName);

}  // namespace lks::labels
