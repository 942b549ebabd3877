/*
 * Corrects the date fields of a table's current record. CheckRecordDates first collects the
 * changes that CheckedDate calls for, then applies them in one edit and post, so a record already
 * in order never enters edit mode.
 */
#include "addresses/date_field_check.h"

#include "dataset/field.h"
#include "dataset/field_type.h"
#include "tabledb/table.h"

#include <vector>

namespace lks::addresses {

namespace {

using dataset::TDateTime;

constexpr int kTwoDigitYears = 100;
constexpr int kCenturyPivot = 50;

}  // namespace

std::optional<TDateTime> CheckedDate(TDateTime stored) {
    const double first = dataset::EncodeDate(1, 1, 1).Value;
    // One day past the last date, so a value with a time of day on 9999-12-31 still passes.
    const double afterLast = dataset::EncodeDate(9999, 12, 31).Value + 1;
    // Not a number fails both comparisons.
    if (!(stored.Value >= first && stored.Value < afterLast)) return std::nullopt;
    int year = 0, month = 0, day = 0;
    dataset::DecodeDate(stored, year, month, day);
    // Encoding the date again drops any time of day, so a stored value that carries one counts as
    // changed.
    const TDateTime date = dataset::EncodeDate(year, month, day);
    TDateTime widened;
    // Year 24 becomes 2024, 49 becomes 2049 and 50 becomes 1950.
    if (year >= kTwoDigitYears ||
        !dataset::TryEncodeDate(year + (year < kCenturyPivot ? 2000 : 1900), month, day, widened))
        return date;
    return widened;
}

bool CheckRecordDates(tabledb::TLksTable& table) {
    struct Change {
        dataset::TField* field;
        std::optional<TDateTime> value;
    };
    std::vector<Change> changes;
    for (int i = 0; i < table.FieldCount(); ++i) {
        dataset::TField& field = table.Fields(i);
        if (field.DataType() != dataset::FieldType::Date || field.IsNull()) continue;
        const TDateTime stored = field.AsDateTime();
        const std::optional<TDateTime> checked = CheckedDate(stored);
        if (checked && *checked == stored) continue;
        changes.push_back({&field, checked});
    }
    if (changes.empty()) return false;
    table.Edit();
    try {
        for (const Change& change : changes) {
            if (change.value)
                change.field->SetAsDateTime(*change.value);
            else
                change.field->Clear();
        }
        table.Post();
    } catch (...) {
        // Takes the record out of edit mode before the error goes on.
        table.Cancel();
        throw;
    }
    return true;
}

}  // namespace lks::addresses
