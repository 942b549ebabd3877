#pragma once

// Letter case of the text fields of one address record.

#include <string>
#include <string_view>

namespace lks::dataset {
class TDataSet;
}  // namespace lks::dataset

namespace lks::addresses {

// Any other case keeps the letters as they are (ZIP still goes to upper case).
enum class RecordCase { Lower = 0, Upper = 1, Kept = 2 };

// Lower case, then the first character of every run of letters and digits in
// upper case ("o'brien-SMITH 3rd" gives "O'Brien-Smith 3rd"). UTF-8 in and out.
std::string CapitalizeWords(std::string_view text);

// Puts the current record in edit state and writes every text field except
// TAG in lower or upper case (ASCII letters only), or as it is, then ZIP in
// upper case whatever was asked, and posts.
void SetRecordCase(dataset::TDataSet& table, RecordCase letterCase);

// Puts the current record in edit state, gives every text field the form of
// CapitalizeWords, and posts.
void MixedCaseRecord(dataset::TDataSet& table);

}  // namespace lks::addresses
