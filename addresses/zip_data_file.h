#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace lks::addresses {

// One ZIP code of the installed data.
struct TZipDataRow {
    std::string Zip;
    std::string City;
    std::string State;
};

// Writes one ZIP data file (an in-memory table file): the text fields ZIP (10), CITY (40) and
// STATE (2), the records in the order given, and the index "@ORDERBY_ZIP" so that a loaded
// table finds a ZIP by binary search. The file is replaced atomically.
void WriteZipDataFile(const std::filesystem::path& file, std::span<const TZipDataRow> rows);

// Writes the ten data files of the ZIP lookup into `folder` ("0-1.mem" to "9-10.mem"), each
// with the rows whose ZIP starts with its digit, sorted by ZIP. Rows whose ZIP does not start
// with a digit are left out. Returns the number of rows written.
std::size_t WriteZipDataFiles(const std::filesystem::path& folder,
                              std::span<const TZipDataRow> rows);

}  // namespace lks::addresses
