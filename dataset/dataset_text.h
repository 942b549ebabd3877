#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lks::dataset {

// Splits a ";"-separated list of names ("LAST;FIRST"); blanks around names are dropped and
// empty items are skipped.
std::vector<std::string> SplitNames(std::string_view list);

}  // namespace lks::dataset
