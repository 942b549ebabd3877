/*
 * Builds the row counter and the window caption from the values passed in, keeping no state.
 */
#include "addresses/scroll_texts.h"

#include <filesystem>

namespace lks::addresses {

std::string RecordCountText(int recNo, int recordCount, bool filtered) {
    // The blank after the count stays even when no filter note follows.
    std::string text = "row# " + std::to_string(recNo) + " of " + std::to_string(recordCount) + " ";
    if (filtered) text += "(filtered)";
    return text;
}

std::string DatabaseCaption(std::string_view baseTitle, std::string_view addressFileName,
                            const std::vector<std::string>& currentAddress) {
    std::string caption = std::string(baseTitle) + " Database: " +
                          std::filesystem::path(addressFileName).filename().string() +
                          std::string(10, ' ');
    // Tested before front(), which is undefined on an empty vector; further address lines are
    // ignored.
    if (currentAddress.empty())
        caption += "Empty Address Table";
    else
        caption += "Current Address: " + currentAddress.front();
    return caption;
}

}  // namespace lks::addresses
