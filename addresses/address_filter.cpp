/*
 * Decides whether an address record passes a set of field conditions, and converts those
 * conditions to and from the fixed-size records of a filter file. TFilterObj::Matches walks the
 * criteria in order, fetches the text for each active one through a RecordFieldTexts and has
 * CriterionMet judge it, which turns to MatchText where a range alone does not settle the answer.
 * OrderCriterionValues puts two inputs in order beforehand, because CriterionMet expects the
 * smaller bound as the start. The match-all flag lives only in memory: Serialize does not write it
 * and Deserialize leaves it alone.
 */
#include "addresses/address_filter.h"

#include "addresses/config_store_file.h"
#include "addresses/field_names.h"
#include "addresses/short_string_slot.h"
#include "dataset/dataset.h"
#include "platform/path_text.h"
#include "platform/text_case.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>

namespace lks::addresses {

namespace {

// A slot is one length byte plus 80 characters, so three slots fill bytes 0 to 242 and four single
// bytes end the record at 246. Changing an offset changes the file layout.
constexpr std::size_t kSlotSize = 81;
constexpr std::size_t kFieldNameAt = 0;
constexpr std::size_t kStartAt = 81;
constexpr std::size_t kEndAt = 162;
constexpr std::size_t kActiveAt = 243;
constexpr std::size_t kSpareAt = 244;
constexpr std::size_t kExcludeAt = 245;
constexpr std::size_t kModeAt = 246;

constexpr std::array<std::string_view, 4> kDateFields = {"ENTDATE", "LASTUSED", "MISCDATE",
                                                         "MISCDATE2"};

// There is no bounds check: `at` + 81 must lie within the record, and the span is valid only while
// the record's buffer is not reallocated.
std::span<unsigned char> Slot(std::string& record, std::size_t at) {
    return {reinterpret_cast<unsigned char*>(record.data()) + at, kSlotSize};
}

std::span<const unsigned char> Slot(std::string_view record, std::size_t at) {
    return {reinterpret_cast<const unsigned char*>(record.data()) + at, kSlotSize};
}

// The text as the file can hold it: at most 80 characters of Windows-1252.
std::string SlotValue(std::string_view text) {
    return FitSlotText(text, TFilterObj::kValueChars, "A filter value");
}

bool ReadDate(std::string_view text, const dataset::TFormatSettings& dates,
              dataset::TDateTime& out) {
    return dataset::TryStrToDate(text, dates, out);
}

}  // namespace

std::string GetFieldText(dataset::TDataSet& dataSet, std::string_view fieldName) {
    try {
        // The address fields' names are ASCII: compared plainly first, which filters on
        // every record can afford.
        const dataset::TField* field = nullptr;
        for (int i = 0; i < dataSet.FieldCount() && field == nullptr; ++i)
            if (platform::EqualsIgnoringAsciiCase(dataSet.Fields(i).FieldName(), fieldName))
                field = &dataSet.Fields(i);
        // FindField gets its turn only when no name matched plainly; a null result then becomes an
        // empty text.
        if (field == nullptr) field = dataSet.FindField(fieldName);
        return field == nullptr ? std::string() : field->AsString();
    } catch (const std::exception&) {
        // A filter run goes on with an empty text instead of stopping at one unreadable field.
        return {};
    }
}

std::string DataSetFieldTexts::FieldText(std::string_view fieldName) const {
    return GetFieldText(dataSet_, fieldName);
}

// A match here switches both CriterionMet and OrderCriterionValues from text to date comparison,
// so the two agree on which bound is the smaller.
bool IsDateField(std::string_view fieldName) {
    return std::any_of(kDateFields.begin(), kDateFields.end(), [&](std::string_view name) {
        return platform::EqualsIgnoringAsciiCase(name, fieldName);
    });
}

bool MatchText(std::string_view pattern, std::string_view value, std::uint8_t mode) {
    // Only ASCII letters are folded, so an accented letter matches only in the same case. An empty
    // pattern is met by any value in the starts-with and contains modes, but in exact mode only by
    // an empty value.
    const std::string p = platform::AsciiUpperCase(pattern);
    const std::string v = platform::AsciiUpperCase(value);
    // MatchMode has a fixed underlying type, so casting any byte to it is well defined; a byte
    // above 2 fits no case and ends at the final false.
    switch (static_cast<MatchMode>(mode)) {
        case MatchMode::Exact:
            return v == p;
        case MatchMode::StartsWith:
            return v.starts_with(p);
        case MatchMode::Contains:
            return v.find(p) != std::string::npos;
    }
    return false;
}

bool CriterionMet(const FilterCriterion& criterion, std::string_view value,
                  const dataset::TFormatSettings& dates) {
    bool outcome = false;
    if (IsDateField(criterion.FieldName)) {
        // Both bounds are inclusive, and Mode plays no part for dates.
        dataset::TDateTime start, end, date;
        // A date that cannot be read fails this condition only.
        outcome = ReadDate(criterion.StartValue, dates, start) &&
                  ReadDate(criterion.EndValue, dates, end) && ReadDate(value, dates, date) &&
                  start <= date && date <= end;
    } else {
        // Equal bounds act as a single pattern judged by Mode. Otherwise the value is placed by
        // character order, so "10" comes before "9". A value past the end can still be met through
        // Mode: with "A" to "C" and starts-with, "Carter" sorts after "C" but begins with it and
        // is met, while in exact mode it is not.
        const std::string start = platform::AsciiUpperCase(criterion.StartValue);
        const std::string end = platform::AsciiUpperCase(criterion.EndValue);
        const std::string text = platform::AsciiUpperCase(value);
        if (start == end)
            outcome = MatchText(start, text, criterion.Mode);
        else if (text < start)
            outcome = false;
        else if (text <= end)
            outcome = true;
        else
            outcome = MatchText(end, text, criterion.Mode);
    }
    return criterion.Exclude ? !outcome : outcome;
}

bool OrderCriterionValues(std::string_view fieldName, std::string_view first,
                          std::string_view second, bool caseSensitive,
                          const dataset::TFormatSettings& dates, std::string& start,
                          std::string& end) {
    bool swap = false;
    if (IsDateField(fieldName)) {
        dataset::TDateTime a, b;
        // Returning before the assignments leaves `start` and `end` as the caller had them.
        if (!ReadDate(first, dates, a) || !ReadDate(second, dates, b)) return false;
        swap = b < a;
    } else if (caseSensitive) {
        swap = second < first;
    } else {
        swap = platform::AsciiUpperCase(second) < platform::AsciiUpperCase(first);
    }
    // The order was decided on the full texts; the cut comes only now. The inputs must not view
    // the strings behind `start` and `end`, because `start` is overwritten before the other input
    // is read.
    start = SlotValue(swap ? second : first);
    end = SlotValue(swap ? first : second);
    return true;
}

std::optional<std::filesystem::path> FilterFilePath(const std::string& folder,
                                                    std::string_view name,
                                                    std::string_view extension) {
    if (!platform::NamesFileInItsFolder(name)) return std::nullopt;
    std::filesystem::path file{std::string(name)};
    // Whatever follows the last dot is replaced, not extended: "Smith.old" with ".flt" becomes
    // "Smith.flt", the same file that "Smith" gives.
    file.replace_extension(std::string(extension));
    return std::filesystem::path(folder) / file;
}

// Both references are kept, so the field names and the dialogs must outlive this object.
TFilterObj::TFilterObj(const TFldObj& fieldNames, platform::Dialogs& dialogs)
    : fieldNames_(fieldNames), dialogs_(dialogs) {
    Reset(true);
}

void TFilterObj::Reset(bool matchAllWhenFiltering) {
    matchAll_ = matchAllWhenFiltering;
    for (int i = 0; i < kCriterionCount; ++i) ResetCriterion(i);
}

void TFilterObj::ResetCriterion(int index) {
    FilterCriterion& criterion = Criterion(index);
    // Assigning a default-built criterion brings back the defaults declared in FilterCriterion;
    // the name then comes from the entry with the same index, cut to what a slot can hold.
    criterion = FilterCriterion{};
    criterion.FieldName = FirstChars(fieldNames_.Entry(index).FieldName, kValueChars);
}

bool TFilterObj::IsEmpty() const {
    return std::none_of(criteria_.begin(), criteria_.end(),
                        [](const FilterCriterion& c) { return c.Active; });
}

const FilterCriterion& TFilterObj::Criterion(int index) const {
    // at() does the range check: a negative index becomes a huge unsigned one and raises
    // std::out_of_range too.
    return criteria_.at(static_cast<std::size_t>(index));
}

FilterCriterion& TFilterObj::Criterion(int index) {
    return criteria_.at(static_cast<std::size_t>(index));
}

// Deserialize takes field names from the file, so a field's position has to be searched for; the
// first of several equal names wins.
int TFilterObj::IndexOfField(std::string_view fieldName) const {
    for (int i = 0; i < kCriterionCount; ++i)
        if (platform::EqualsIgnoringAsciiCase(criteria_[static_cast<std::size_t>(i)].FieldName,
                                              fieldName))
            return i;
    return -1;
}

std::string TFilterObj::Serialize() const {
    std::string bytes(kFileSize, '\0');
    for (std::size_t i = 0; i < criteria_.size(); ++i) {
        const FilterCriterion& c = criteria_[i];
        std::string record(kRecordSize, '\0');
        WriteSlotText(Slot(record, kFieldNameAt), SlotValue(c.FieldName));
        WriteSlotText(Slot(record, kStartAt), SlotValue(c.StartValue));
        WriteSlotText(Slot(record, kEndAt), SlotValue(c.EndValue));
        record[kActiveAt] = c.Active ? 1 : 0;
        record[kSpareAt] = 0;
        record[kExcludeAt] = c.Exclude ? 1 : 0;
        // The raw byte is written, so a mode outside 0 to 2 survives loading and saving.
        record[kModeAt] = static_cast<char>(c.Mode);
        bytes.replace(i * kRecordSize, kRecordSize, record);
    }
    return bytes;
}

void TFilterObj::Deserialize(std::string_view bytes) {
    // Resetting first gives defaults to the criteria the file does not reach. With 500 bytes, 500
    // / 247 gives two whole records; the 6 bytes left over are ignored and criteria 2 to 34 stay
    // reset.
    for (int i = 0; i < kCriterionCount; ++i) ResetCriterion(i);
    const std::size_t records = std::min<std::size_t>(bytes.size() / kRecordSize,
                                                      static_cast<std::size_t>(kCriterionCount));
    for (std::size_t i = 0; i < records; ++i) {
        const std::string_view record = bytes.substr(i * kRecordSize, kRecordSize);
        FilterCriterion& c = criteria_[i];
        c.FieldName = ReadSlotText(Slot(record, kFieldNameAt));
        c.StartValue = ReadSlotText(Slot(record, kStartAt));
        c.EndValue = ReadSlotText(Slot(record, kEndAt));
        c.Active = record[kActiveAt] != 0;
        c.Exclude = record[kExcludeAt] != 0;
        c.Mode = static_cast<std::uint8_t>(record[kModeAt]);
    }
}

bool TFilterObj::SaveToFile(const std::filesystem::path& path) const {
    return WriteConfigStore(path, Serialize(), dialogs_);
}

bool TFilterObj::LoadFromFile(const std::filesystem::path& path) {
    // A read error and an absent result both return before Deserialize runs, which is what leaves
    // the current criteria untouched.
    std::optional<std::string> bytes;
    try {
        bytes = ReadConfigStore(path);
    } catch (const ConfigStoreReadError&) {
        return false;
    }
    if (!bytes) return false;
    Deserialize(*bytes);
    return true;
}

bool TFilterObj::Matches(const RecordFieldTexts& record,
                         const dataset::TFormatSettings& dates) const {
    bool anyActive = false;
    for (const FilterCriterion& criterion : criteria_) {
        // Skipping before FieldText is called means an inactive criterion costs no field lookup.
        if (!criterion.Active) continue;
        anyActive = true;
        const bool met = CriterionMet(criterion, record.FieldText(criterion.FieldName), dates);
        if (matchAll_ && !met) return false;
        if (!matchAll_ && met) return true;
    }
    // Under match-all, getting here means no condition failed. Under match-any it means none was
    // met, so the record passes only if no criterion was active.
    return matchAll_ || !anyActive;
}

bool TFilterObj::MatchesCurrentRecord(dataset::TDataSet& dataSet) const {
    // The temporary adapter lives until Matches returns, which is as long as its reference is
    // needed.
    return Matches(DataSetFieldTexts(dataSet), dataSet.FormatSettings());
}

}  // namespace lks::addresses
