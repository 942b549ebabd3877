#pragma once

// The choices of a printer option as `lpoptions -p QUEUE -l` lists them, one option a line:
//   InputSlot/Media Source: *Auto Tray1 Tray2 Manual
// The option's keyword before "/", its choices after ": ", the one in force marked "*".

#include <string>
#include <string_view>
#include <vector>

namespace lks::platform {

struct PrinterOptionChoices {
    std::vector<std::string> choices;
    std::string chosen;  // empty when none is marked
};

// The choices of `option` in the listing; none when the option is not listed.
PrinterOptionChoices ParsePrinterOptionChoices(std::string_view listing, std::string_view option);

}  // namespace lks::platform
