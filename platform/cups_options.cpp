/*
 * Picks one option out of a printer's option listing in a single forward pass over string views,
 * copying only the choices it returns.
 */
#include "platform/cups_options.h"

namespace lks::platform {

PrinterOptionChoices ParsePrinterOptionChoices(std::string_view listing, std::string_view option) {
    PrinterOptionChoices found;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view{} : listing.substr(end + 1);
        const std::size_t slash = line.find('/');
        const std::size_t colon = line.find(": ");
        // Without a "/" slash is npos, the largest value, so the minimum falls on the colon. For
        // "InputSlot/Media Source: *Auto Tray1" it is 9 and the keyword is "InputSlot".
        const std::size_t keywordEnd = std::min(slash, colon);
        if (colon == std::string_view::npos || line.substr(0, keywordEnd) != option) continue;
        std::string_view rest = line.substr(colon + 2);
        while (!rest.empty()) {
            const std::size_t blank = rest.find(' ');
            std::string_view choice = rest.substr(0, blank);
            rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
            if (choice.empty()) continue;
            const bool marked = choice.front() == '*';
            if (marked) choice.remove_prefix(1);
            if (choice.empty()) continue;
            found.choices.emplace_back(choice);
            // The star is already stripped, so chosen equals one of the entries in choices; a
            // later marked choice would replace an earlier one.
            if (marked) found.chosen = std::string(choice);
        }
        break;
    }
    return found;
}

}  // namespace lks::platform
