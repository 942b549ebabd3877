#pragma once

// The envelope print log, "EnvPrt.Log" in the program folder: one record per printed envelope,
// kept whole in memory for the run and saved whole as an in-memory table file.
//
// FIELD    | TYPE      | MEANING
// DateTime | date-time | when the envelope was printed
// Line1..8 | string 50 | the address's non-empty lines, in order

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dataset/field_datetime.h"

namespace lks::labels {

inline constexpr const char* kEnvelopeLogFile = "EnvPrt.Log";
inline constexpr int kEnvelopeLogLines = 8;
inline constexpr int kEnvelopeLogLineSize = 50;
// The name that sends an export to the printer instead of a file.
inline constexpr const char* kExportToPrinter = "*PRINTER*";

struct EnvelopeLogEntry {
    dataset::TDateTime printed;
    std::vector<std::string> lines;
    friend bool operator==(const EnvelopeLogEntry&, const EnvelopeLogEntry&) = default;
};

// What the log reads of the settings at each call.
struct EnvelopeLogOptions {
    bool enabled = true;   // OPTIONS "Log Envelope Print Jobs"
    int maxEntries = 100;  // OPTIONS "Max Log Envelope Entries"
};

class EnvelopePrintLogBook {
  public:
    using Clock = std::function<dataset::TDateTime()>;
    explicit EnvelopePrintLogBook(Clock clock);

    // Sets the file to programDir + "EnvPrt.Log" and reads it when it exists. A file that
    // cannot be read leaves the log empty and is moved aside to "EnvPrt.Log.bad" (".bad1"...
    // when taken) at the next save, which fails rather than write over it; LoadError says why.
    void LoadLog(const std::filesystem::path& programDir);
    const std::string& LoadError() const { return loadError_; }
    const std::filesystem::path& FileName() const { return file_; }

    // Appends an entry dated now with the non-empty lines among the first eight, each cut to 50
    // characters; nothing while logging is off.
    void AddLogEntry(std::span<const std::string> lines, const EnvelopeLogOptions& options);
    // Trims the log to the maximum and writes the file atomically; nothing while logging is off.
    // Entries another program (a second session) logged in the file since this log last read
    // or wrote it are taken in first, in time order. Throws when the file cannot be written.
    void SaveLog(const EnvelopeLogOptions& options);
    // Deletes the oldest entries until at most `maxEntries` remain.
    void TrimLog(int maxEntries);

    const std::vector<EnvelopeLogEntry>& Entries() const { return entries_; }
    // The entries oldest first: their time ("dddddd  tt"), their lines and an empty line.
    std::vector<std::string> ExportLines() const;
    // Writes ExportLines to the file, one line each; throws when it cannot be written.
    void ExportToFile(const std::filesystem::path& file) const;

  private:
    void TakeEntriesLoggedMeanwhile();

    Clock clock_;
    std::filesystem::path file_;
    std::vector<EnvelopeLogEntry> entries_;
    std::string loadError_;
    // The entries of the file as this log last read or wrote it.
    std::optional<std::vector<EnvelopeLogEntry>> known_;
};

// A time as the log shows it: the long date, two blanks and the long time
// ("Sunday, December 13, 2026  7:05:09 PM").
std::string FormatLogTime(dataset::TDateTime time);

}  // namespace lks::labels
