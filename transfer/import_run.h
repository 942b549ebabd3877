#pragma once

// The import run: one address record per source record, through a mapping.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/import_setup.h"
#include "transfer/text_layout.h"

namespace lks::transfer {

// Where imported records go.
class ImportTarget {
  public:
    virtual ~ImportTarget() = default;
    virtual void Append() = 0;
    // Throws when the field refuses the text.
    virtual void SetText(std::string_view field, std::string_view text) = 0;
    // Whether the field holds dates.
    virtual bool IsDateField(std::string_view /*field*/) { return false; }
    // Throws when the field refuses the date; by default the date as text, d/m/yyyy.
    virtual void SetDate(std::string_view field, int year, int month, int day) {
        SetText(field,
                std::to_string(day) + "/" + std::to_string(month) + "/" + std::to_string(year));
    }
    // ENTDATE and LASTUSED today, ID -10000: the marks of an imported record.
    virtual void MarkImported() = 0;
    virtual void Post() = 0;
    // Drops the record appended last, unposted.
    virtual void Cancel() = 0;
    // The run's records form one batch: BeginRun comes before the first record, EndRun after
    // the last; `completed` is false when the run ends with an error, after which the records
    // posted so far stay.
    virtual void BeginRun() {}
    virtual void EndRun(bool /*completed*/) {}
};

// What became of one source record's values. A record whose every value was refused is not
// added: a blank record would stand for nobody.
class RecordValues {
  public:
    void Taken() { taken_ = true; }
    void Refused() { refused_ = true; }
    bool AnyTaken() const { return taken_; }
    bool AllRefused() const { return refused_ && !taken_; }

  private:
    bool taken_ = false;
    bool refused_ = false;
};

struct ImportOptions {
    bool skipHeader = false;
    bool skipBlankLines = false;
};

// A value the table did not take: the line of the source its record starts on (from 1), the
// target field and why (the table's own words).
struct RefusedValue {
    int line = 0;
    std::string field;
    std::string reason;
};

struct ImportReport {
    int imported = 0;
    int refusedValues = 0;
    int skippedLines = 0;
    // Each refused value, in the order met.
    std::vector<RefusedValue> refused;
    // Why the run stopped before the end of the file (a malformed record); empty when it read
    // the whole file.
    std::string stopped;
};

// The refused values the closing message lists one by one; the rest are counted.
inline constexpr std::size_t kListedRefusals = 20;

// The closing message: why the run stopped when it did, then n + " records imported", with the
// refused values and skipped lines when there were any; each refused value with its line, field
// and reason.
std::string ImportReportText(const ImportReport& report);

// Reads every record of the stream; a field that is not UTF-8 is read as Windows-1252; `progress`
// (may be empty) gets the count after each. A record whose every value was refused is not added
// (its refused values are reported and its line counts as skipped). A failure of Append or Post
// ends the run with its exception; what was posted stays. A quoted field left open at the end of
// the file stops the run before its record: `stopped` says so, and the record's lines count as
// skipped.
ImportReport RunImport(std::istream& source, const TextLayout& layout, const ImportMapping& mapping,
                       const ImportOptions& options, ImportTarget& target,
                       const std::function<void(int)>& progress = {});

}  // namespace lks::transfer
