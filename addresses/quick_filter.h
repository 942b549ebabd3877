#pragma once

// The quick filter: one field, up to five values, matched exactly, as a beginning or
// anywhere; the records that match any value are kept, or left out when excluding.
//
// Quick-filter file (".qfl"): nine lines of text, each ended by carriage return and line
// feed, written in Windows-1252 (read as UTF-8 when the file is valid UTF-8):
//
//   LINE  MEANING
//   1     "Larkspur Quick Filter Configuration"
//   2     the field's internal name ("LAST")
//   3     0 include, 1 exclude (decimal)
//   4     match mode 0 exact, 1 starts with, 2 contains (decimal)
//   5-9   the five values, an empty line for each value not given (at most 255 characters)

#include "addresses/address_filter.h"

#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::addresses {

class TFldObj;

inline constexpr std::string_view kQuickFilterHeader = "Larkspur Quick Filter Configuration";
inline constexpr std::string_view kInvalidQuickFilterFile =
    "Invalid Quick Filter Configuration File";

// A quick-filter file that cannot be used: its first line is not the header, or it has
// fewer than nine lines. what() is "Invalid Quick Filter Configuration File".
class InvalidQuickFilterFile : public std::runtime_error {
  public:
    InvalidQuickFilterFile() : std::runtime_error(std::string(kInvalidQuickFilterFile)) {}
};

struct QuickFilterFile {
    static constexpr std::size_t kValueChars = 255;

    std::string FieldName;
    // Lines 3 and 4; nothing for a line that is not a number.
    std::optional<int> IncludeOrExclude;
    std::optional<int> MatchCriteria;
    std::array<std::string, 5> Values;

    // The file's bytes; values are cut to 255 characters. Raises SlotTextError for a
    // character that Windows-1252 cannot hold.
    std::string Format() const;
    // Raises InvalidQuickFilterFile.
    static QuickFilterFile Parse(std::string_view bytes);
};

struct QuickFilterEntry {
    std::string FieldName;
    std::array<std::string, 5> Values;
    bool Active = false;
    std::uint8_t Mode = static_cast<std::uint8_t>(MatchMode::StartsWith);
};

// The quick filter's entries of the field list, in the form's order (CATEGORY, LAST...).
std::span<const std::string_view> QuickFilterFields();

class TQuickFilterObj {
  public:
    static constexpr int kEntryCount = 35;

    explicit TQuickFilterObj(const TFldObj& fieldNames);

    // Every entry its field's internal name, five empty values, inactive, starts-with; not
    // excluding.
    void Reset();
    // What the quick-filter command does with the form's choices: resets, then makes the
    // field's entry active with the values and the mode. False for an unknown field.
    bool Activate(std::string_view fieldName, const std::array<std::string, 5>& values,
                  std::uint8_t mode, bool exclude);

    bool Exclude() const { return exclude_; }
    const QuickFilterEntry& Entry(int index) const;

    // Whether the record passes (see the algorithm in the source).
    bool Matches(const RecordFieldTexts& record, const dataset::TFormatSettings& dates) const;
    bool Matches(dataset::TDataSet& dataSet) const;

  private:
    const TFldObj& fieldNames_;
    bool exclude_ = false;
    std::array<QuickFilterEntry, kEntryCount> entries_{};
};

}  // namespace lks::addresses
