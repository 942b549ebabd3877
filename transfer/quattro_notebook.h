#pragma once

// Writing an export as a Quattro Pro notebook (".wb2"): the title row, then a row per record,
// on the notebook's first page.
//
// Records as a Lotus worksheet frames them (lotus_worksheet.h): type, length, data,
// little-endian. Records written, in this order:
//   type 0x0000 BOF, 2 bytes: the file version 0x1002
//   type 0x00CA BEGIN PAGE, no data: the cells that follow lie on the page
//   type 0x000E FLOAT, 14 bytes: column (uint8), page (uint8, 0), row (uint16), attribute
//               (uint16, 0), IEEE double
//   type 0x000F LABEL, 7 + text bytes: column (uint8), page (uint8, 0), row (uint16),
//               attribute (uint16, 0), the label prefix "'" and the text, ended by a NUL
//   type 0x00CB END PAGE, no data
//   type 0x0001 EOF, no data
// Cells are chosen and texts written as in a Lotus worksheet (code page 437, 240 bytes);
// the same limits of 256 columns and 8192 rows hold.

#include <filesystem>
#include <vector>

#include "transfer/export_table.h"

namespace lks::transfer {

// Writes the notebook; the record count. Throws std::runtime_error when the file cannot be
// written or the export does not fit a page.
int WriteQuattroExport(const std::filesystem::path& file, const std::vector<ExportColumn>& columns,
                       const RowSource& rows);

}  // namespace lks::transfer
