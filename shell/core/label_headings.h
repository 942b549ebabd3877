#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/core/globals.h"
#include "shell/core/settings_file.h"

namespace lks::shell {

// A one-line input box: caption, prompt and start text in; the text entered out, or the
// start text when the box is cancelled.
using InputBox = std::function<std::string(std::string_view caption, std::string_view prompt,
                                           std::string_view text)>;

// Ask for "Address Heading" (or "Return Address Heading") with the box captioned and
// prompted "Edit Address Heading" (or "Edit Return Address Heading"), store the answer and
// write both headings.
void EditAddressHeading(const SettingsFile& file, Globals& globals, const InputBox& input_box);
void EditReturnAddressHeading(const SettingsFile& file, Globals& globals,
                              const InputBox& input_box);

}  // namespace lks::shell
