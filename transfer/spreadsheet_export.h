#pragma once

// Writing the address table as a spreadsheet workbook (.xlsx, Office Open XML, through
// libxlsxwriter).
//
// One worksheet named "Addresses":
//   ROW  | COLUMN | MEANING
//   1    | n      | the title row: the name of the field n (the table's, or those chosen)
//   r+1  | n      | field n of record r (from 1) in the table's current order and filter:
//        |        | texts and memos as text (empty ones as blank cells), numbers as numbers,
//        |        | booleans as True or False, dates as date serials shown d/m/yyyy
// The columns are fitted to the longest text they hold (up to a width of 60), the title row
// stays in view while scrolling.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace lks::tabledb {
class TLksTable;
}

namespace lks::transfer {

// The longest text a spreadsheet cell holds.
inline constexpr std::size_t kSpreadsheetCellLimit = 32767;
// The memo length the direct writer keeps, as its options window says.
inline constexpr std::size_t kDirectMemoLimit = 250;

struct SpreadsheetOptions {
    // Memo texts are cut to this many characters.
    std::size_t memoLimit = kSpreadsheetCellLimit;
    // The fields written, in this order; every field of the table when empty.
    std::vector<std::string> fields;
};

// Writes every record of the open table to the file, from the first; the table returns to
// where it was. The record count. Throws std::runtime_error when the file cannot be written.
int WriteSpreadsheet(tabledb::TLksTable& table, const std::filesystem::path& file,
                     const SpreadsheetOptions& options);

}  // namespace lks::transfer
