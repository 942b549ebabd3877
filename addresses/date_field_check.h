#pragma once

// The date fields of address records put in order, as the record form's date edits keep
// them: a stored value that is no calendar date is emptied, and a date whose year has only
// one or two digits (kept from a two-digit year) takes the century the program reads
// two-digit years in.

#include "dataset/field_datetime.h"

#include <optional>
#include <string_view>

namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

inline constexpr std::string_view kScanningDateFieldsText = "Scanning Date Fields..";

// The date a stored date value stands for; none when it is no date at all (outside
// 0001-01-01 to 9999-12-31). A year below 100 becomes 20xx below 50, else 19xx.
std::optional<dataset::TDateTime> CheckedDate(dataset::TDateTime stored);

// Puts the date fields of the table's current record in order; the record is edited and
// posted only when one of them changes. True when the record changed.
bool CheckRecordDates(tabledb::TLksTable& table);

}  // namespace lks::addresses
