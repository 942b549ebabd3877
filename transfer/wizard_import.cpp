/*
 * Copies the rows of a record source into a target table and keeps count. RunWizardImport matches
 * columns to fields by title, begins a run on the target, lets ImportRows append the records and
 * ends the run, with false after a failure or too many errors. A refused value costs one error and
 * the record goes on, whereas an exception from elsewhere in the loop, such as Post, stops the
 * import and ends up in stats.failure.
 */
#include "transfer/wizard_import.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace lks::transfer {

namespace {

bool SameTitle(std::string_view a, std::string_view b) {
    // The size test must come first, since this form of std::equal reads as many characters of b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// A date in the fixed form d/m/yyyy, or as yyyy-mm-dd.
std::optional<SourceValue> FixedDate(std::string_view text) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    char separator = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (count == 3) return std::nullopt;
        const char* first = text.data() + i;
        // from_chars skips no leading blanks, so " 1/2/2020" is not taken as a date.
        const auto [end, error] = std::from_chars(first, text.data() + text.size(), parts[count]);
        if (error != std::errc() || end == first) return std::nullopt;
        ++count;
        i = static_cast<std::size_t>(end - text.data());
        if (i == text.size()) break;
        if (separator == 0) separator = text[i];
        // The first separator fixes the kind and the next must be the same: 3/4-2020 is refused.
        if (text[i] != separator || (separator != '/' && separator != '-')) return std::nullopt;
        ++i;
    }
    if (count != 3) return std::nullopt;
    SourceValue value{std::string(text), true};
    // The separator tells the order: 2024-03-05 and 5/3/2024 both mean 5 March 2024.
    if (separator == '-')
        std::tie(value.year, value.month, value.day) = std::tie(parts[0], parts[1], parts[2]);
    else
        std::tie(value.day, value.month, value.year) = std::tie(parts[0], parts[1], parts[2]);
    return value;
}

void ImportRows(RecordSource& source, const std::vector<std::string>& fields, ImportTarget& target,
                const std::function<void(const WizardImportStats&)>& progress,
                WizardImportStats& stats, int& dropped) {
    std::vector<SourceValue> row;
    while (source.Next(row)) {
        ++stats.read;
        target.Append();
        RecordValues values;
        // A row may be shorter or longer than the column list; only positions present in both are
        // used.
        for (std::size_t c = 0; c < fields.size() && c < row.size(); ++c) {
            if (fields[c].empty()) continue;
            SourceValue value = row[c];
            try {
                // Text for a date field is converted first. A blank one is passed over, counting
                // as neither taken nor refused.
                if (!value.isDate && target.IsDateField(fields[c])) {
                    // Dates come in the fixed form, whatever the program's own date format.
                    if (value.text.find_first_not_of(' ') == std::string::npos) continue;
                    const auto date = FixedDate(value.text);
                    if (!date) throw std::runtime_error("Not a date: " + value.text);
                    value = *date;
                }
                if (value.isDate)
                    target.SetDate(fields[c], value.year, value.month, value.day);
                else
                    target.SetText(fields[c], value.text);
                values.Taken();
            } catch (const std::exception&) {
                ++stats.errors;
                values.Refused();
            }
        }
        if (values.AllRefused()) {
            target.Cancel();
            ++dropped;
        } else {
            target.Post();
            ++stats.added;
        }
        stats.skipped = source.Skipped() + dropped;
        if (progress) progress(stats);
        // Tested once the record is posted or cancelled, so stopping does not leave it half
        // entered.
        if (stats.errors > kImportErrorLimit) {
            stats.aborted = true;
            return;
        }
    }
    // Needed once more after the loop, for records the source skipped after the last row it
    // delivered.
    stats.skipped = source.Skipped() + dropped;
}

}  // namespace

std::vector<std::string> MatchColumns(const std::vector<std::string>& columns,
                                      const FieldTitles& titles) {
    std::vector<std::string> fields;
    for (const std::string& column : columns) {
        const auto found = std::find_if(titles.begin(), titles.end(), [&](const auto& title) {
            return SameTitle(title.first, column);
        });
        // An unmatched column gets an empty entry instead of none, so that index c means the same
        // column here and in a row.
        fields.push_back(found == titles.end() ? std::string() : found->second);
    }
    return fields;
}

WizardImportStats RunWizardImport(RecordSource& source, const FieldTitles& titles,
                                  ImportTarget& target,
                                  const std::function<void(const WizardImportStats&)>& progress) {
    const std::vector<std::string> fields = MatchColumns(source.Columns(), titles);
    // Also true when there are no columns. Thrown before BeginRun, so there is no run to end.
    if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); }))
        throw std::runtime_error("None of the columns of the file is a field of the address table");
    WizardImportStats stats;
    int dropped = 0;  // records whose every value was refused
    target.BeginRun();
    try {
        // The counts are passed by reference, so those reached before an exception are still
        // reported.
        ImportRows(source, fields, target, progress, stats, dropped);
    } catch (const std::exception& error) {
        stats.failure = error.what();
        stats.skipped = source.Skipped() + dropped;
        target.EndRun(false);
        return stats;
    }
    target.EndRun(!stats.aborted);
    return stats;
}

std::string WizardImportText(const WizardImportStats& stats) {
    std::string text = "Records read: " + std::to_string(stats.read) +
                       "\r\nRecords added: " + std::to_string(stats.added) +
                       "\r\nErrors: " + std::to_string(stats.errors);
    if (stats.skipped > 0) text += "\r\nSkipped: " + std::to_string(stats.skipped);
    // RunWizardImport sets at most one of `aborted` and `failure`: the first comes with a normal
    // return from ImportRows, the second with an exception.
    if (stats.aborted)
        text += "\r\nThe import was stopped after more than " + std::to_string(kImportErrorLimit) +
                " errors.";
    if (!stats.failure.empty()) text += "\r\nThe import was stopped: " + stats.failure;
    return text;
}

}  // namespace lks::transfer
