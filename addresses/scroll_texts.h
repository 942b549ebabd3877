#pragma once

// The texts the address table's after-scroll handler shows in the main window.

#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {

// "row# " n " of " m " ", then "(filtered)" while the table is filtered.
std::string RecordCountText(int recNo, int recordCount, bool filtered);
// The base title, " Database: ", the table's file name without folder, ten blanks, and
// "Current Address: " with the first address line, or "Empty Address Table" without one.
std::string DatabaseCaption(std::string_view baseTitle, std::string_view addressFileName,
                            const std::vector<std::string>& currentAddress);

}  // namespace lks::addresses
