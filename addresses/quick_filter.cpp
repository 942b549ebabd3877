/*
 * Keeps or leaves out records whose field matches one of up to five values, and stores such a
 * choice as a text file. QuickFilterFile only converts between file bytes and plain members, so a
 * caller has to pass the parsed values on to TQuickFilterObj. There Activate resets all entries
 * and switches one on, and Matches judges a record from the active entries and the exclude flag.
 * Without an active entry every record passes.
 */
#include "addresses/quick_filter.h"

#include "addresses/field_names.h"
#include "addresses/short_string_slot.h"
#include "dataset/dataset.h"
#include "platform/text_case.h"
#include "platform/windows1252.h"

#include <charconv>
#include <vector>

namespace lks::addresses {

namespace {

constexpr std::size_t kLineCount = 9;
constexpr std::string_view kLineEnd = "\r\n";
// What an empty date picker's text looks like.
constexpr std::string_view kEmptyDate = " / / ";

// These 30 names are separate from the 35 entries of TQuickFilterObj, which take theirs from the
// field-name object; a position here is not an index for Entry.
constexpr std::array<std::string_view, 30> kEntryFields = {
    "CATEGORY",  "LAST",  "FIRST", "TITLE",   "DEPT",     "ORG",     "ADDRESS1", "ADDRESS2",
    "ADDRESS3",  "CITY",  "STATE", "ZIP",     "COUNTRY",  "PHONE1",  "PHONE2",   "PHONE3",
    "FAX",       "FAX2",  "EMAIL", "WEBSITE", "KEYWORDS", "ENTDATE", "LASTUSED", "MISCDATE",
    "MISCDATE2", "DATA1", "DATA2", "DATA3",   "NOTE",     "NOTE2"};

// Uses the search only for its exception: a character outside Windows-1252 is still valid UTF-8,
// so the result is ignored.
bool IsValidUtf8(std::string_view bytes) {
    try {
        platform::FindUnmappableInWindows1252(bytes);
        return true;
    } catch (const platform::InvalidUtf8&) {
        return false;
    }
}

// Lines as a text list reads them: ended by CR LF, LF or CR; no empty line after the last end.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one end; without this step "A\r\nB" would give an empty line between the
        // two.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

std::optional<int> Number(std::string_view line) {
    int value = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    // The whole line must be a number: "", "1x", " 1" and a value too large for int all give
    // nothing.
    if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
    return value;
}

}  // namespace

std::span<const std::string_view> QuickFilterFields() {
    return kEntryFields;
}

std::string QuickFilterFile::Format() const {
    std::string text;
    auto line = [&](std::string_view utf8) {
        text += platform::Utf8ToWindows1252(utf8);
        text += kLineEnd;
    };
    line(kQuickFilterHeader);
    line(FieldName);
    // A missing number is written as 0, include, and on the next line as 1, starts with.
    line(std::to_string(IncludeOrExclude.value_or(0)));
    line(std::to_string(MatchCriteria.value_or(1)));
    for (const std::string& value : Values)
        line(FitSlotText(value, kValueChars, "A quick filter value"));
    return text;
}

QuickFilterFile QuickFilterFile::Parse(std::string_view bytes) {
    const std::string text =
        IsValidUtf8(bytes) ? std::string(bytes) : platform::Windows1252ToUtf8(bytes);
    const std::vector<std::string_view> lines = SplitLines(text);
    // Empty values count as lines as long as each is ended. A file whose last value is empty and
    // lacks its line end has only eight lines and is refused; lines after the ninth are ignored.
    if (lines.empty() || lines[0] != kQuickFilterHeader || lines.size() < kLineCount)
        throw InvalidQuickFilterFile();
    QuickFilterFile file;
    file.FieldName = std::string(lines[1]);
    file.IncludeOrExclude = Number(lines[2]);
    file.MatchCriteria = Number(lines[3]);
    for (std::size_t i = 0; i < file.Values.size(); ++i) file.Values[i] = std::string(lines[4 + i]);
    return file;
}

// Keeps a reference because every Reset reads the names again, so the field-name object must
// outlive this one.
TQuickFilterObj::TQuickFilterObj(const TFldObj& fieldNames) : fieldNames_(fieldNames) {
    Reset();
}

void TQuickFilterObj::Reset() {
    exclude_ = false;
    for (int i = 0; i < kEntryCount; ++i) {
        QuickFilterEntry& entry = entries_[static_cast<std::size_t>(i)];
        entry = QuickFilterEntry{};
        entry.FieldName = FirstChars(fieldNames_.Entry(i).FieldName, TFilterObj::kValueChars);
    }
}

bool TQuickFilterObj::Activate(std::string_view fieldName, const std::array<std::string, 5>& values,
                               std::uint8_t mode, bool exclude) {
    // Resetting first leaves at most one entry active. For an unknown field none is, and the
    // former filter is gone.
    Reset();
    for (QuickFilterEntry& entry : entries_) {
        if (!platform::EqualsIgnoringAsciiCase(entry.FieldName, fieldName)) continue;
        entry.Active = true;
        entry.Values = values;
        entry.Mode = mode;
        exclude_ = exclude;
        return true;
    }
    return false;
}

const QuickFilterEntry& TQuickFilterObj::Entry(int index) const {
    return entries_.at(static_cast<std::size_t>(index));
}

// The outcome starts true; each active entry sets it from its values in order (empty values
// and empty dates skipped): a value that matches makes it true and ends the entry, one that
// does not makes it false. A date that cannot be read counts as no match. Excluding inverts.
bool TQuickFilterObj::Matches(const RecordFieldTexts& record,
                              const dataset::TFormatSettings& dates) const {
    bool outcome = true;
    for (const QuickFilterEntry& entry : entries_) {
        if (!entry.Active) continue;
        const bool isDate = IsDateField(entry.FieldName);
        std::optional<std::string> text;
        for (const std::string& value : entry.Values) {
            if (value.empty() || value == kEmptyDate) continue;
            // The field is read once per entry, and not at all when its values are blank.
            if (!text) text = record.FieldText(entry.FieldName);
            if (isDate) {
                dataset::TDateTime wanted, date;
                if (!dataset::TryStrToDate(value, dates, wanted) ||
                    !dataset::TryStrToDate(*text, dates, date)) {
                    outcome = false;
                    break;
                }
                outcome = wanted == date;
            } else {
                outcome = MatchText(value, *text, entry.Mode);
            }
            // Leaves only this entry's values. With "Smith" and "Jones" in exact mode, a record
            // holding "Jones" goes to false, then to true and stops here; it passes, or fails when
            // excluding.
            if (outcome) break;
        }
    }
    return outcome != exclude_;
}

bool TQuickFilterObj::Matches(dataset::TDataSet& dataSet) const {
    return Matches(DataSetFieldTexts(dataSet), dataSet.FormatSettings());
}

}  // namespace lks::addresses
