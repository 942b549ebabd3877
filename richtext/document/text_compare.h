#pragma once

#include <string_view>

namespace lks::richtext {

// Compares two UTF-8 names without regard to case (full Unicode case folding).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace lks::richtext
