/*
 * Lets the user edit a label heading, starting from its current text. The answer goes into the
 * shared globals before SetIniLabelHeadings runs, because that call is handed the globals and
 * would otherwise get the old heading.
 */
#include "shell/core/label_headings.h"

#include "shell/core/settings_writers.h"

namespace lks::shell {

void EditAddressHeading(const SettingsFile& file, Globals& globals, const InputBox& input_box) {
    constexpr std::string_view kTitle = "Edit Address Heading";
    globals.AddressHeading = input_box(kTitle, kTitle, globals.AddressHeading);
    SetIniLabelHeadings(file, globals);
}

void EditReturnAddressHeading(const SettingsFile& file, Globals& globals,
                              const InputBox& input_box) {
    constexpr std::string_view kTitle = "Edit Return Address Heading";
    globals.ReturnAddressHeading = input_box(kTitle, kTitle, globals.ReturnAddressHeading);
    SetIniLabelHeadings(file, globals);
}

}  // namespace lks::shell
