#pragma once

#include <cstdint>
#include <optional>

#include "platform/color.h"
#include "shell/core/globals.h"

namespace lks::shell {

// Sets the colour-scheme variables by the "ColorScheme" setting: 0 "Blue / Silver",
// 1 "Green", 2 "Blue". Any other value leaves them as they are. The main window then
// colours itself from them.
void SetColorSchemeColors(Globals& globals);

// Text colour of the main window's address-book name label under a scheme; nullopt for a
// scheme that leaves it unchanged.
std::optional<platform::Color> BookNameLabelColor(std::uint8_t scheme);

}  // namespace lks::shell
