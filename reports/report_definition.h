#pragma once

// A user-defined column report: up to twenty columns, each an address field under a heading
// of the user's choice. Its file (".rpc" in the reports folder) is one fixed record, no
// header; texts are a length byte and up to 30 Windows-1252 characters, zero-filled:
//
// OFFSET        | SIZE | MEANING
// 0             | 31   | reserved text slot; written as zeros, never read
// 31 + 62 * i   | 31   | column i (0..19): internal field name (length 0: column empty)
// 62 + 62 * i   | 31   | column i: heading
//
// 1271 bytes in all. Used columns are packed from column 0; the first column without a
// field name ends the definition.

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {
class TFldObj;
}

namespace lks::reports {

// A definition file shorter than one record.
class ReportFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TRptObj {
  public:
    static constexpr int kColumns = 20;
    static constexpr std::size_t kSlotSize = 31;
    static constexpr std::size_t kTextChars = kSlotSize - 1;
    static constexpr std::size_t kRecordSize = kSlotSize + kColumns * 2 * kSlotSize;
    static constexpr const char* kExtension = ".rpc";

    struct Column {
        std::string FieldName;  // internal name, UTF-8
        std::string Heading;
        bool operator==(const Column&) const = default;
    };

    // Creates or overwrites the file with the record; false when it cannot be written.
    bool SaveToFile(const std::filesystem::path& path) const;
    // Reads the file's first record; false (the object unchanged) when it cannot be opened.
    // Throws ReportFileError for a file shorter than one record.
    bool LoadFromFile(const std::filesystem::path& path);

    // The record's bytes, and the definition a record's bytes give.
    std::string Serialize() const;
    void Deserialize(std::span<const unsigned char> record);

    void Clear();
    // The index of the first column without a field name; kColumns when all are used.
    int GetColumnCount() const;
    const Column& ColumnAt(int index) const;
    // Fills the first empty column, both texts cut to 30 characters; false when all twenty
    // are used. Throws addresses::SlotTextError for a character the file cannot hold.
    bool AddColumn(std::string_view fieldName, std::string_view heading);
    // Columns after index move up one place; the last becomes empty.
    void DeleteColumn(int index);
    // Rebuilds the columns in the order of the display names: each name's field keeps the
    // heading it had; names whose field has no column are skipped.
    void RemapColumns(std::span<const std::string> displayNames, const addresses::TFldObj& names);
    // The headings that are not empty, in column order.
    std::vector<std::string> GetHeadings() const;

    bool operator==(const TRptObj&) const = default;

  private:
    std::array<Column, kColumns> columns_{};
};

}  // namespace lks::reports
