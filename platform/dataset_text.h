#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {

// Case-insensitive equality of names (field, index and dataset names) by the locale's rules.
bool SameText(std::string_view a, std::string_view b);

// Splits a ";"-separated list of names ("LAST;FIRST"); blanks around names are dropped and
// empty items are skipped.
std::vector<std::string> SplitNames(std::string_view list);

}  // namespace lks::platform
