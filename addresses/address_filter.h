#pragma once

// The address filter: one condition per address field (a value or a range, matched exactly,
// as a beginning or anywhere, optionally inverted), all combined so that a record must meet
// every active condition or any one of them.
//
// Filter file (".flt"): 35 criterion records of 247 bytes, one after the other, no header
// (8,645 bytes). Text slots are one length byte and Windows-1252 characters; the bytes after
// the text have no meaning (written as zeros).
//
//   OFFSET  SIZE  MEANING
//   0       81    field name: length byte (0 to 80) and 80 characters ("LAST", "FIRST"...)
//   81      81    start value: length byte and 80 characters
//   162     81    end value: length byte and 80 characters
//   243     1     active: 1 when the criterion takes part (any non-zero byte counts)
//   244     1     spare, written as 0
//   245     1     exclude: 1 when the condition is inverted
//   246     1     match mode: 0 exact match, 1 starts with, 2 contains
//
// Reading takes the whole records the file holds, at most 35; a length byte beyond its slot
// is clamped. Every write replaces the file atomically.

#include "dataset/field_datetime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform

namespace lks::dataset {
class TDataSet;
}  // namespace lks::dataset

namespace lks::addresses {

class TFldObj;

// What the filter dialogs remember while the program runs.
struct FilterHistory {
    // The name under which filter criteria were last saved or loaded.
    std::string LastFilterName;
    // The name under which a quick filter was last saved.
    std::string LastQuickFilterName;
    // The quick filter's last five values.
    std::array<std::string, 5> LastQuickSearchValues;
    // The internal name of the field quick search last searched by.
    std::string QuickSearchField;
};

enum class MatchMode : std::uint8_t { Exact = 0, StartsWith = 1, Contains = 2 };

// The texts of one address record by internal field name; empty for a field that cannot be
// read.
class RecordFieldTexts {
  public:
    virtual ~RecordFieldTexts() = default;
    virtual std::string FieldText(std::string_view fieldName) const = 0;
};

// The current record of a dataset (the address table). Never raises: a field the dataset
// does not have, or one that cannot be read, gives an empty text.
class DataSetFieldTexts : public RecordFieldTexts {
  public:
    explicit DataSetFieldTexts(dataset::TDataSet& dataSet) : dataSet_(dataSet) {}
    std::string FieldText(std::string_view fieldName) const override;

  private:
    dataset::TDataSet& dataSet_;
};

// The text of a field of the dataset's current record; empty on any error.
std::string GetFieldText(dataset::TDataSet& dataSet, std::string_view fieldName);

// ENTDATE, LASTUSED, MISCDATE and MISCDATE2 (without regard to case).
bool IsDateField(std::string_view fieldName);

struct FilterCriterion {
    std::string FieldName;
    std::string StartValue;
    std::string EndValue;
    bool Active = false;
    bool Exclude = false;
    // The byte as stored; a value other than 0 to 2 matches nothing.
    std::uint8_t Mode = static_cast<std::uint8_t>(MatchMode::StartsWith);

    bool operator==(const FilterCriterion&) const = default;
};

// What one criterion says of a record's value: true when the record meets the condition
// (exclude applied). A date criterion whose start, end or value is not a date in the short
// date format is not met (so an excluded one is).
bool CriterionMet(const FilterCriterion& criterion, std::string_view value,
                  const dataset::TFormatSettings& dates);

// Both texts upper-cased (a to z only); exact: equal; starts with: the value begins with the
// pattern; contains: the pattern is somewhere in the value.
bool MatchText(std::string_view pattern, std::string_view value, std::uint8_t mode);

// The values a criterion takes from the two inputs of its dialog: the smaller becomes the
// start (dates compared as dates, other texts without regard to case unless caseSensitive),
// each cut to 80 characters. False when a date input is not a date.
bool OrderCriterionValues(std::string_view fieldName, std::string_view first,
                          std::string_view second, bool caseSensitive,
                          const dataset::TFormatSettings& dates, std::string& start,
                          std::string& end);

// The filter file of a name typed by the user: the folder + the name with its extension
// replaced by `extension` (".flt", ".qfl"). Nothing for a name that is empty or is not a plain
// file name (a folder part, "." or "..").
std::optional<std::filesystem::path> FilterFilePath(const std::string& folder,
                                                    std::string_view name,
                                                    std::string_view extension);

class TFilterObj {
  public:
    static constexpr int kCriterionCount = 35;
    static constexpr std::size_t kRecordSize = 247;
    static constexpr std::size_t kFileSize = kRecordSize * kCriterionCount;
    static constexpr std::size_t kValueChars = 80;

    // Messages go to `dialogs`; field names come from `fieldNames`. Starts reset, matching
    // all.
    TFilterObj(const TFldObj& fieldNames, platform::Dialogs& dialogs);

    // Match-all := `matchAllWhenFiltering`; every criterion its field's internal name, empty
    // values, inactive, starts-with, not excluded.
    void Reset(bool matchAllWhenFiltering);
    // The same for one criterion; the match-all flag stays.
    void ResetCriterion(int index);
    bool IsEmpty() const;

    bool MatchAll() const { return matchAll_; }
    void SetMatchAll(bool value) { matchAll_ = value; }
    const FilterCriterion& Criterion(int index) const;
    FilterCriterion& Criterion(int index);
    // The criterion of a field (internal name, without regard to case); -1 when none.
    int IndexOfField(std::string_view fieldName) const;

    // Writes the 35 records; when the file cannot be made shows "can't make " + the path and
    // returns false, the old file left as it was.
    bool SaveToFile(const std::filesystem::path& path) const;
    // False, changing nothing, when the file cannot be read. Otherwise resets (keeping the
    // match-all flag) and reads the criteria the file holds.
    bool LoadFromFile(const std::filesystem::path& path);

    // The file's bytes, and the criteria of a file's bytes (whole records, at most 35; the
    // others reset).
    std::string Serialize() const;
    void Deserialize(std::string_view bytes);

    // Whether the record passes: criteria in field order, active ones only; match-all: every
    // condition met; match-any: one met, or none active.
    bool Matches(const RecordFieldTexts& record, const dataset::TFormatSettings& dates) const;
    // The same on the dataset's current record, in its short date format.
    bool MatchesCurrentRecord(dataset::TDataSet& dataSet) const;

  private:
    const TFldObj& fieldNames_;
    platform::Dialogs& dialogs_;
    bool matchAll_ = true;
    std::array<FilterCriterion, kCriterionCount> criteria_{};
};

}  // namespace lks::addresses
