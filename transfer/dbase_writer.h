#pragma once

// Writing an export as a dBase III table (".dbf"), with a memo file (".dbt") beside it when
// a column is a memo. The reading side is addresses/dbf_file.h.
//
// Table file, little-endian:
//   OFFSET | SIZE | MEANING
//   0      | 1    | 0x03, or 0x83 with a memo file
//   1      | 3    | date of writing: year - 1900, month, day
//   4      | 4    | number of records (uint32)
//   8      | 2    | header length: 32 + 32 per field + 1 (uint16)
//   10     | 2    | record length: 1 + the field lengths (uint16)
//   12     | 17   | zero
//   29     | 1    | 0x03: Windows-1252 text
//   30     | 2    | zero
//   32     | 32n  | field descriptors, then 0x0D
// Field descriptor:
//   0      | 11   | name: at most 10 ASCII characters, upper case, NUL-padded, unique
//   11     | 1    | 'C' text (1-254), 'N' number, 'D' date YYYYMMDD, 'L' T or F, 'M' memo
//   12     | 4    | zero
//   16     | 1    | length
//   17     | 1    | decimal places
//   18     | 14   | zero
// Records: a blank (not deleted), then each field left-aligned text padded with blanks,
// numbers right-aligned; after the last record 0x1A.
//
// Memo file: blocks of 512 bytes. Block 0 holds the next free block number (uint32) at
// offset 0. A memo is its Windows-1252 text from the start of a block, ended by 0x1A 0x1A and
// padded to whole blocks; the memo field holds its first block number, right-aligned.
//
// Characters Windows-1252 does not have are written as "?"; a text longer than its field is
// cut to it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/export_table.h"

namespace lks::transfer {

inline constexpr std::size_t kDbaseMemoBlock = 512;
inline constexpr int kDbaseMaxText = 254;

// The column names as dBase field names: cut to 10 characters, upper case, made unique.
std::vector<std::string> DbaseFieldNames(const std::vector<ExportColumn>& columns);

// Writes the table (and its memo file); the record count. Throws std::runtime_error when a
// file cannot be written.
int WriteDbaseExport(const std::filesystem::path& file, const std::vector<ExportColumn>& columns,
                     const RowSource& rows);

// The text as Windows-1252, "?" for each character it does not have.
std::string ToWindows1252Lossy(std::string_view utf8);

}  // namespace lks::transfer
