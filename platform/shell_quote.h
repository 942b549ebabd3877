#pragma once

// Commands the program shows for the user to paste into a terminal: each word quoted so that
// a POSIX shell gives back exactly that word, whatever blanks, quotes or signs it holds.

#include <string>
#include <string_view>

namespace lks::platform {

// The word as a shell reads it back unchanged: as it stands when it holds only letters,
// digits and "_@%+=:,./-", otherwise in single quotes (a quote inside as '\'').
std::string QuotedForShell(std::string_view word);

}  // namespace lks::platform
