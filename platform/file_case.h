#pragma once

#include <filesystem>
#include <string_view>

namespace lks::platform {

// The program names some files in more than one spelling (".DAT" and ".dat"). This finds
// the file or folder that exists under `path` with a name of another case, component by
// component: a component spelt exactly as it exists is kept, otherwise the entry of its
// folder whose name is equal without regard to case (simple Unicode case folding) is
// taken, the first in byte order when several are. From the first component that matches
// nothing the path keeps the spelling it was given, so a new file gets the name it was
// given. A folder that cannot be read matches nothing.
std::filesystem::path ResolveFileCase(const std::filesystem::path& path);

// Whether two file names are equal without regard to case, as ResolveFileCase compares them.
bool FileNamesMatch(std::string_view a, std::string_view b);

}  // namespace lks::platform
