#pragma once

#include <string>
#include <string_view>

namespace lks::platform {

// The installed, metric-compatible family that stands in for a font name the program's files
// and forms use ("Arial" gives "Liberation Sans", "Courier New" and "Courier" give "Liberation
// Mono"); any other name is returned unchanged. Names compare without regard to case.
std::string SubstituteFontFamily(std::string_view family);

}  // namespace lks::platform
