#pragma once

#include <string>
#include <string_view>

namespace lks::platform {

// A path shortened for display to at most about `maximum` characters (UTF-16 units; a maximum
// above 255 counts as 255). A path that fits, or has no "/", is returned unchanged. Otherwise
// the tail from the last "/" is kept whole: alone when it takes `maximum` characters or more,
// else after as many leading characters as leave room for it and "...".
std::string ShortenPathText(std::string_view path, int maximum);

// Whether a name the user gave can name a file inside the folder it is meant for: not empty,
// not "." or "..", and without "/" or a NUL (a pasted name can hold any character).
bool NamesFileInItsFolder(std::string_view name);

}  // namespace lks::platform
