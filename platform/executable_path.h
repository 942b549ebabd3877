#pragma once

#include <filesystem>
#include <string_view>

namespace lks::platform {

// The full path of the running program file, as the kernel reports it; `argv0` made
// absolute when the kernel does not say.
std::filesystem::path CurrentExecutablePath(std::string_view argv0);

}  // namespace lks::platform
