#pragma once

// Writing an export as a Lotus 1-2-3 worksheet (".wks", the format of release 1A, which every
// later release and other spreadsheet programs read): the title row, then a row per record.
//
// The file is a run of records, little-endian:
//   OFFSET | SIZE | MEANING
//   0      | 2    | record type (uint16)
//   2      | 2    | length n of the record's data (uint16)
//   4      | n    | data
// Records written, in this order:
//   type 0x0000 BOF, 2 bytes: the file version 0x0404
//   type 0x0006 RANGE, 8 bytes: first column, first row, last column, last row (uint16 each)
//   type 0x000E NUMBER, 13 bytes: format byte, column (uint16), row (uint16), IEEE double
//   type 0x000F LABEL, 6 + text bytes: format byte, column (uint16), row (uint16), the label
//               prefix "'" (left aligned) and the text, ended by a NUL
//   type 0x0001 EOF, no data
// Columns and rows count from 0; the format byte 0xFF is the sheet's default format.
// Numbers (integer and number columns) are written as NUMBER cells, every other value as a
// LABEL in its fixed form (dates d/m/yyyy, booleans True and False); an empty value writes no
// cell. Label texts are in the PC's code page 437, a character it does not have written as
// "?", line breaks as blanks, cut to 240 bytes. A sheet holds at most 256 columns and 8192
// rows: more fail with a message, nothing written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/export_table.h"

namespace lks::transfer {

inline constexpr int kWorksheetMaxColumns = 256;
inline constexpr int kWorksheetMaxRows = 8192;
inline constexpr std::size_t kWorksheetMaxLabel = 240;

// One record: its type, its data's length and the data.
std::string LotusRecord(std::uint16_t type, std::string_view data);
// Pieces of a record's data, little-endian.
void AppendWorksheetWord(std::string& out, std::uint16_t value);
void AppendWorksheetDouble(std::string& out, double value);
// The value's text as a worksheet label holds it: code page 437, line breaks as blanks, cut.
std::string WorksheetLabelText(std::string_view utf8);
// The number a cell of an integer or number column holds; false when the text is none.
bool WorksheetNumber(const ExportColumn& column, const ExportValue& value, double& number);

// The cells of a sheet: the title row (row 0), then each record's values.
struct SheetCells {
    std::function<void(int column, int row, std::string_view label)> label;
    std::function<void(int column, int row, double number)> number;
};
// Gives the export's cells in row order, an empty value no cell; the record count. Throws
// std::runtime_error when the columns or the rows exceed a sheet.
int WalkSheetCells(const std::vector<ExportColumn>& columns, const RowSource& rows,
                   const SheetCells& cells);

// Writes the worksheet; the record count. Throws std::runtime_error when the file cannot be
// written or the export does not fit a sheet.
int WriteLotusExport(const std::filesystem::path& file, const std::vector<ExportColumn>& columns,
                     const RowSource& rows);

}  // namespace lks::transfer
