#pragma once

// Imports into the address table take a first row that only names the target fields (an
// export's title row) as a header and drop it. Only that row goes: a value in any other row
// that happens to equal its field's name ("City" in CITY) is data and is kept.

#include <span>
#include <string>
#include <string_view>

namespace lks::addresses {

// Whether the row's values are its target fields' names: every non-empty value equals its
// field's name without regard to case, and at least one is non-empty.
bool IsImportHeaderRow(std::span<const std::string> fieldNames,
                       std::span<const std::string> values);

// Passes the rows of one import, dropping the first when it is a header row.
class ImportHeaderFilter {
  public:
    // Whether the row is imported.
    bool Accept(std::span<const std::string> fieldNames, std::span<const std::string> values);

  private:
    bool firstRowSeen_ = false;
};

}  // namespace lks::addresses
