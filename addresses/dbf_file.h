#pragma once

// A dBase table file (".dbf", dBase III and later), read only. The file is
// read whole and never written: an index file the header names is ignored.
//
// Header, little-endian:
//   OFFSET | SIZE | MEANING
//   0      | 1    | version (bits 0-2: 3 for dBase III and later; bit 7: a memo file)
//   1      | 3    | date of the last change: year - 1900, month, day
//   4      | 4    | number of records (uint32)
//   8      | 2    | header length in bytes, the field list and its 0x0D included (uint16)
//   10     | 2    | record length in bytes, the deletion flag included (uint16)
//   12     | 16   | reserved
//   28     | 1    | 1 when a production index (.mdx) belongs to the table
//   29     | 1    | language driver
//   30     | 2    | reserved
//   32     | 32n  | field descriptors, ended by the byte 0x0D
// Field descriptor:
//   0      | 11   | name, ASCII, NUL-padded
//   11     | 1    | type: 'C' text, 'D' date YYYYMMDD, 'N'/'F' number as text,
//          |      | 'L' logical, 'M' memo block number (others are kept as text)
//   12     | 4    | reserved
//   16     | 1    | length in bytes
//   17     | 1    | decimal places
//   18     | 14   | reserved
// Records follow the header: one flag byte (' ' present, '*' deleted), then
// each field's bytes in descriptor order. Text is in the Windows-1252 code page.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {

// The file cannot be read or is not a dBase table; the text names the file and why.
class DbfFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct DbfField {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    std::size_t offset = 0;  // in the record, after the deletion flag
};

struct DbfDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

class DbfFile {
  public:
    // Reads the file; every length and offset is checked against its real size.
    static DbfFile Load(const std::filesystem::path& path);
    static DbfFile Parse(std::string bytes, std::string_view name);

    const std::vector<DbfField>& Fields() const { return fields_; }
    // The field's index by name (letter case does not count); -1 for none.
    int FieldIndex(std::string_view name) const;
    // Records in the file, deleted ones included.
    int RecordCount() const { return recordCount_; }
    bool Deleted(int record) const;
    // The field's bytes with trailing blanks removed, as UTF-8.
    std::string Text(int record, int field) const;
    // A date field's value; none when empty or not a valid date.
    std::optional<DbfDate> Date(int record, int field) const;
    // A number field's integer part; none when empty or not a number.
    std::optional<std::int64_t> Integer(int record, int field) const;

  private:
    std::string_view Raw(int record, int field) const;

    std::string bytes_;
    std::vector<DbfField> fields_;
    int recordCount_ = 0;
    std::size_t headerLength_ = 0;
    std::size_t recordLength_ = 0;
};

}  // namespace lks::addresses
