// A printer option's choices read from the listing `lpoptions -l` prints.
#include "platform/cups_options.h"

#include <gtest/gtest.h>

namespace lks::platform {
namespace {

TEST(PrinterOptionChoices, ReadFromTheListing) {
    // A line holds a keyword, a slash with a label, a colon and the choices. Labels may contain
    // spaces, so the choices can only start after the colon.
    constexpr std::string_view listing =
        "PageSize/Media Size: *Letter Legal A4 Env10\n"
        "InputSlot/Media Source: Auto *Tray2 Manual\n"
        "Duplex/2-Sided Printing: *None DuplexNoTumble\n";
    struct Case {
        std::string_view option;
        std::vector<std::string> choices;
        std::string chosen;
    };
    // The star marks the chosen entry and is not part of its name. An option that is not listed
    // gives no choices and an empty chosen text.
    const Case cases[] = {
        {"InputSlot", {"Auto", "Tray2", "Manual"}, "Tray2"},
        {"PageSize", {"Letter", "Legal", "A4", "Env10"}, "Letter"},
        {"Input", {}, ""},  // the keyword must match whole
        {"ColorModel", {}, ""},
    };
    for (const Case& c : cases) {
        const PrinterOptionChoices found = ParsePrinterOptionChoices(listing, c.option);
        EXPECT_EQ(found.choices, c.choices) << c.option;
        EXPECT_EQ(found.chosen, c.chosen) << c.option;
    }
    EXPECT_TRUE(ParsePrinterOptionChoices("", "InputSlot").choices.empty());
    // No label, a double space and no final newline must still parse.
    EXPECT_EQ(ParsePrinterOptionChoices("InputSlot: A  *B", "InputSlot").choices,
              (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace lks::platform
