#pragma once

// The field-name table: for each of the 35 fields of the address record, its internal name,
// the name users see and the short label of its grid column.
//
// Field-names file ("FieldNames.cfg", or a table's own field-names file): records of 60
// bytes without a header, in address-record order; the program writes exactly 35. Text slots
// are one length byte and Windows-1252 characters; integers are little-endian.
//
//   OFFSET  SIZE  MEANING
//   0       11    internal field name: length byte, up to 10 characters ("LAST" ... "ID")
//   11      21    display name: length byte, up to 20 characters
//   32      24    short label (grid caption): length byte, up to 23 characters
//   56      4     field size, int32
//
// Reading takes at most 35 records. A record whose internal name is not the name of its
// position, and every position the file does not reach, gets its default entry; a length
// byte beyond its slot is clamped. A file of fewer than 28 records is replaced by the
// defaults. Every rewrite is atomic.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::addresses {

struct FieldNameEntry {
    std::string FieldName;
    std::string DisplayName;
    std::string ShortName;
    std::int32_t FieldSize = 0;

    bool operator==(const FieldNameEntry&) const = default;
};

class TFldObj {
  public:
    static constexpr int kEntryCount = 35;
    static constexpr std::size_t kRecordSize = 60;
    static constexpr std::size_t kDisplayNameChars = 20;
    // What the field names dialog stores; the file's slot holds 23.
    static constexpr std::size_t kShortNameChars = 20;
    // A shorter file is replaced by the defaults.
    static constexpr int kMinimumRecords = 28;

    // Messages go to `dialogs`. The entries start empty.
    explicit TFldObj(platform::Dialogs& dialogs);

    // FileName = `configFolder` (ending in "/") + "FieldNames.cfg", then reads it; when that
    // fails or raises, the defaults are set (not saved).
    void Load(const std::string& configFolder);
    // Reads FileName; false only when it cannot be opened. Raises for a damaged file (a cut
    // record).
    bool ReadFile();
    // Rewrites FileName with the 35 entries; when it cannot be made, shows "can't make " +
    // FileName and leaves the file as it was. A damaged file that ReadFile last raised for is
    // first moved aside to its name + ".bad" (".bad1"...), not written over.
    void Save();

    void SetDefaults();
    void SetDefaultFieldNames();
    void SetDefaultSizes();
    void SetDefaultDisplayNames();
    void SetDefaultShortNames();

    // Entry numbers, -1 when none: internal names and display names without regard to case.
    int IndexOfFieldName(std::string_view name) const;
    int IndexOfDisplayName(std::string_view name) const;
    bool DisplayNameExists(std::string_view name) const;
    // Exact matches; empty when none.
    std::string GetDisplayName(std::string_view fieldName) const;
    std::string GetFieldName(std::string_view displayName) const;

    const FieldNameEntry& Entry(int index) const;
    // Store the text cut to 20 characters; a character that the file cannot hold is refused
    // with SlotTextError and nothing changes.
    void SetDisplayName(int index, std::string_view name);
    void SetShortName(int index, std::string_view name);

    int FieldCount() const { return kEntryCount; }
    const std::filesystem::path& FileName() const { return fileName_; }
    void SetFileName(std::filesystem::path fileName) { fileName_ = std::move(fileName); }

    // The file's bytes for the current entries, and the entries a file's bytes give.
    std::string Serialize() const;

    static const FieldNameEntry& DefaultEntry(int index);

  private:
    bool ReadEntries();

    platform::Dialogs& dialogs_;
    std::array<FieldNameEntry, kEntryCount> entries_{};
    std::filesystem::path fileName_;
    std::filesystem::path unloadedFile_;  // the damaged file ReadFile last raised for
};

}  // namespace lks::addresses
