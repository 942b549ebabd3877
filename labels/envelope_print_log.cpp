/*
 * Keeps the log of printed envelopes in memory and writes it as a table file, taking in what
 * another session saved meanwhile. LoadLog sets the path, without which SaveLog does nothing;
 * AddLogEntry changes memory only. SaveLog merges, trims, moves a damaged file aside, writes and
 * reads back, in that order. The merge rests on known_, the entries last seen in the file, which
 * stays unset after a failed load so that no merge is tried.
 */
#include "labels/envelope_print_log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>
#include <tuple>

#include "addresses/mem_dataset.h"
#include "dataset/field.h"
#include "platform/atomic_file.h"
#include "platform/file_case.h"
#include "platform/file_move.h"
#include "platform/list_merge.h"

namespace lks::labels {

namespace {

std::string LineField(int number) {
    return "LINE" + std::to_string(number);
}

// Defines the columns that SaveLog fills; it has to run before the table is opened.
void DefineFields(addresses::TMemDataSet& table) {
    table.FieldsDefinition().Clear();
    table.FieldsDefinition().Add("DateTime", dataset::FieldType::DateTime, 0);
    for (int line = 1; line <= kEnvelopeLogLines; ++line)
        table.FieldsDefinition().Add("Line" + std::to_string(line), dataset::FieldType::String,
                                     kEnvelopeLogLineSize);
}

// The weekday of a day count since 1899-12-30 (a Saturday), Sunday first.
int DayOfWeek(double days) {
    // Day 0 gives (0 + 6) % 7 = 6, Saturday. Adding 7 before the second modulo keeps days before
    // the base date in range: -8 gives 5, Friday.
    const long long whole = static_cast<long long>(std::floor(days));
    return static_cast<int>(((whole + 6) % 7 + 7) % 7);
}

// The entries of a log file in file order; throws when it cannot be read.
std::vector<EnvelopeLogEntry> ReadLogEntries(const std::filesystem::path& file) {
    addresses::TMemDataSet table;
    table.LoadFromFile(file);
    std::vector<EnvelopeLogEntry> entries;
    for (table.First(); !table.Eof(); table.Next()) {
        EnvelopeLogEntry entry{table.FieldByName("DATETIME").AsDateTime(), {}};
        for (int line = 1; line <= kEnvelopeLogLines; ++line) {
            const dataset::TField* field = table.FindField(LineField(line));
            // A table lacking one of the line columns is still read, with that line left out.
            if (field == nullptr) continue;
            std::string text = field->AsString();
            if (!text.empty()) entry.lines.push_back(std::move(text));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Orders by time and then by lines, so envelopes logged at the same moment with different
// addresses stay separate in the merge.
struct EntryLess {
    bool operator()(const EnvelopeLogEntry& a, const EnvelopeLogEntry& b) const {
        return std::tie(a.printed, a.lines) < std::tie(b.printed, b.lines);
    }
};

}  // namespace

EnvelopePrintLogBook::EnvelopePrintLogBook(Clock clock) : clock_(std::move(clock)) {}

void EnvelopePrintLogBook::LoadLog(const std::filesystem::path& programDir) {
    file_ = programDir / kEnvelopeLogFile;
    entries_.clear();
    loadError_.clear();
    std::error_code error;
    const std::filesystem::path found = platform::ResolveFileCase(file_);
    known_.reset();
    if (!std::filesystem::exists(found, error)) {
        // No file means a known, empty log, unlike an unreadable one: entries found there at the
        // next save are then all taken as new.
        known_.emplace();
        return;
    }
    try {
        entries_ = ReadLogEntries(found);
        known_ = entries_;
    } catch (const std::exception& e) {
        entries_.clear();
        loadError_ = e.what();
    }
}

// Compares three lists: the file as last seen, the file now and the log in memory. Counting copies
// instead of testing presence keeps two identical entries apart.
void EnvelopePrintLogBook::TakeEntriesLoggedMeanwhile() {
    std::error_code error;
    const std::filesystem::path found = platform::ResolveFileCase(file_);
    if (!known_ || !std::filesystem::exists(found, error)) return;
    std::vector<EnvelopeLogEntry> onDisk;
    try {
        onDisk = ReadLogEntries(found);
    } catch (const std::exception&) {
        return;  // written over as before: there is nothing to keep
    }
    if (onDisk == *known_) return;
    platform::ListMerge<EnvelopeLogEntry, EntryLess> merge;
    for (const EnvelopeLogEntry& entry : *known_) merge.CountKnown(entry);
    for (const EnvelopeLogEntry& entry : onDisk) merge.CountOnDisk(entry);
    for (const EnvelopeLogEntry& entry : entries_) merge.CountHere(entry);
    merge.ForEachChange([&](const EnvelopeLogEntry& entry, int copies) {
        // A positive count adds that many copies to memory and a negative one removes them.
        for (; copies > 0; --copies) entries_.push_back(entry);
        for (; copies < 0; ++copies)
            entries_.erase(std::find(entries_.begin(), entries_.end(), entry));
    });
    // Merged entries were appended at the end, so the order by time is restored.
    std::stable_sort(
        entries_.begin(), entries_.end(),
        [](const EnvelopeLogEntry& a, const EnvelopeLogEntry& b) { return a.printed < b.printed; });
}

void EnvelopePrintLogBook::AddLogEntry(std::span<const std::string> lines,
                                       const EnvelopeLogOptions& options) {
    if (!options.enabled) return;
    EnvelopeLogEntry entry{clock_(), {}};
    // The limit of eight applies before empty lines are dropped, so a ninth line never moves up.
    // "A", "" and "B" are logged as "A" and "B".
    for (std::size_t i = 0; i < lines.size() && i < kEnvelopeLogLines; ++i)
        if (!lines[i].empty()) entry.lines.push_back(lines[i].substr(0, kEnvelopeLogLineSize));
    entries_.push_back(std::move(entry));
}

void EnvelopePrintLogBook::TrimLog(int maxEntries) {
    // A negative maximum counts as 0 and empties the log.
    const auto keep = static_cast<std::size_t>(std::max(maxEntries, 0));
    if (entries_.size() <= keep) return;
    // The oldest must stand at the front before the cut: with 103 entries and a maximum of 100,
    // the first three go.
    std::stable_sort(
        entries_.begin(), entries_.end(),
        [](const EnvelopeLogEntry& a, const EnvelopeLogEntry& b) { return a.printed < b.printed; });
    entries_.erase(entries_.begin(), entries_.end() - static_cast<std::ptrdiff_t>(keep));
}

void EnvelopePrintLogBook::SaveLog(const EnvelopeLogOptions& options) {
    if (!options.enabled || file_.empty()) return;
    // Merging comes before trimming, so that entries from the other session count towards the
    // maximum.
    TakeEntriesLoggedMeanwhile();
    TrimLog(options.maxEntries);
    if (!loadError_.empty()) {
        // The unreadable file is kept beside the new one, never written over.
        if (!platform::SetDamagedFileAside(file_))
            throw addresses::EMemFileError("Cannot create file " + file_.string());
        // Cleared once the damaged file is out of the way, so the next save does not move the new
        // file aside.
        loadError_.clear();
    }
    addresses::TMemDataSet table;
    DefineFields(table);
    table.Open();
    for (const EnvelopeLogEntry& entry : entries_) {
        table.Append();
        table.FieldByName("DATETIME").SetAsDateTime(entry.printed);
        for (std::size_t i = 0; i < entry.lines.size(); ++i)
            table.FieldByName(LineField(static_cast<int>(i) + 1)).SetAsString(entry.lines[i]);
        table.Post();
    }
    table.SaveToFile(file_);
    // What the file holds now, as the next save will compare it.
    try {
        // Reading back gives the entries exactly as the file stores them, so the next comparison
        // does not take a change made by storing for another session's work. If reading fails, the
        // entries in memory stay and serve as the baseline.
        entries_ = ReadLogEntries(platform::ResolveFileCase(file_));
    } catch (const std::exception&) {
    }
    known_ = entries_;
}

std::vector<std::string> EnvelopePrintLogBook::ExportLines() const {
    std::vector<std::string> text;
    for (const EnvelopeLogEntry& entry : entries_) {
        text.push_back(FormatLogTime(entry.printed));
        text.insert(text.end(), entry.lines.begin(), entry.lines.end());
        text.emplace_back();
    }
    return text;
}

void EnvelopePrintLogBook::ExportToFile(const std::filesystem::path& file) const {
    std::string contents;
    // Lines end in CR LF, the last one included.
    for (const std::string& line : ExportLines()) contents += line + "\r\n";
    try {
        platform::WriteFileAtomicallyOwnerOnly(file, contents);
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot create file " + file.string());
    }
}

std::string FormatLogTime(dataset::TDateTime time) {
    static constexpr std::array<const char*, 7> kDays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
    static constexpr std::array<const char*, 12> kMonths{
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    dataset::DecodeDate(time, year, month, day);
    dataset::DecodeTime(time, hour, minute, second, msec);
    // Hours 0 and 12 both show as 12, and 13 shows as 1; AM or PM is chosen from the 24-hour
    // value.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%d:%02d:%02d %s", hour12, minute, second,
                  hour < 12 ? "AM" : "PM");
    // The month counts from 1 and the name table from 0.
    return std::string(kDays.at(static_cast<std::size_t>(DayOfWeek(time.Value)))) + ", " +
           kMonths.at(static_cast<std::size_t>(month - 1)) + " " + std::to_string(day) + ", " +
           std::to_string(year) + "  " + clock;
}

}  // namespace lks::labels
