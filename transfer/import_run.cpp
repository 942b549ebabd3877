/*
 * Copies text records into an import target one at a time and words the outcome. RunImport
 * brackets the loop of ImportRecords with BeginRun and EndRun; within it a record that is not
 * skipped goes through Append, SetText for its mapped columns, then Post, or Cancel when all its
 * values were refused. Refused values and an unclosed quote are noted in the shared ImportReport,
 * while other failures leave as exceptions.
 */
#include "transfer/import_run.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/utf16.h"
#include "platform/windows1252.h"

namespace lks::transfer {

std::string ImportReportText(const ImportReport& report) {
    std::string text = report.stopped.empty() ? std::string() : report.stopped + "\r\n\r\n";
    text += std::to_string(report.imported) + " records imported";
    if (report.refusedValues > 0)
        text += "\r\n" + std::to_string(report.refusedValues) +
                (report.refusedValues == 1 ? " value was" : " values were") +
                " refused by the address table";
    for (std::size_t i = 0; i < report.refused.size() && i < kListedRefusals; ++i) {
        const RefusedValue& value = report.refused[i];
        text +=
            "\r\n  line " + std::to_string(value.line) + ", " + value.field + ": " + value.reason;
    }
    // The total includes the refusals listed above, so 23 refusals show 20 lines and then "... and
    // 3 more".
    if (report.refused.size() > kListedRefusals)
        text +=
            "\r\n  ... and " + std::to_string(report.refused.size() - kListedRefusals) + " more";
    if (report.skippedLines > 0)
        text += "\r\n" + std::to_string(report.skippedLines) +
                (report.skippedLines == 1 ? " line was" : " lines were") + " skipped";
    return text;
}

namespace {

// The line ends inside a record (a quoted value over several lines): CR LF, LF or CR alone.
int LineBreaksIn(std::string_view record) {
    int breaks = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i] == '\n') {
            ++breaks;
        } else if (record[i] == '\r') {
            ++breaks;
            // Steps over the LF of a CR LF pair so that it counts once: "a\r\nb\rc" has 2 breaks.
            if (i + 1 < record.size() && record[i + 1] == '\n') ++i;
        }
    }
    return breaks;
}

// The next record of the source into `record`; false at its end, and at a quote left open,
// which stops the import with its message.
bool ReadRecord(RecordReader& reader, std::string& record, ImportReport& report) {
    try {
        std::optional<std::string> next = reader.Next();
        if (!next) return false;
        record = std::move(*next);
        return true;
    } catch (const UnclosedQuote& open) {
        // The caller sees the same false as at the end of the source; only a filled `stopped`
        // tells the two apart.
        report.stopped = open.what();
        report.skippedLines += open.LineCount();
        return false;
    }
}

void ImportRecords(RecordReader& reader, const TextLayout& layout, const ImportMapping& mapping,
                   const ImportOptions& options, ImportTarget& target,
                   const std::function<void(int)>& progress, ImportReport& report) {
    bool first = true;
    int nextLine = 1;  // the source line the next record starts on
    std::string record;
    while (ReadRecord(reader, record, report)) {
        const int line = nextLine;
        nextLine += 1 + LineBreaksIn(record);
        const bool header = first && options.skipHeader;
        // Cleared even when the record is blank, so only the very first record can be the header.
        first = false;
        if (header || (options.skipBlankLines && record.empty())) {
            ++report.skippedLines;
            continue;
        }
        const std::vector<std::string> fields = SplitFields(record, layout);
        target.Append();
        RecordValues values;
        for (std::size_t i = 0; i < kImportTargets.size(); ++i) {
            const int column = mapping.columns[i];
            // A negative column means the target is not mapped, and a short record may lack the
            // column. Either way the field is left unset and counts as neither taken nor refused.
            if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) continue;
            try {
                const std::string& text = fields[static_cast<std::size_t>(column)];
                // Text that is not UTF-8 is taken as Windows-1252.
                if (platform::IsValidUtf8(text))
                    target.SetText(kImportTargets[i], text);
                else
                    target.SetText(kImportTargets[i], platform::Windows1252ToUtf8(text));
                // Marks the record once, after its first accepted value and before Taken() changes
                // the answer.
                if (!values.AnyTaken()) target.MarkImported();
                values.Taken();
            } catch (const std::exception& refusal) {
                // The record keeps its other values; the refused one is reported.
                ++report.refusedValues;
                report.refused.push_back(
                    {line, std::string(kImportTargets[i]), std::string(refusal.what())});
                values.Refused();
            }
        }
        // Needs at least one refusal: a record in which no value was tried is still posted.
        if (values.AllRefused()) {
            target.Cancel();
            ++report.skippedLines;
            continue;
        }
        target.Post();
        ++report.imported;
        if (progress) progress(report.imported);
    }
}

}  // namespace

ImportReport RunImport(std::istream& source, const TextLayout& layout, const ImportMapping& mapping,
                       const ImportOptions& options, ImportTarget& target,
                       const std::function<void(int)>& progress) {
    ImportReport report;
    RecordReader reader(source, layout);
    target.BeginRun();
    try {
        ImportRecords(reader, layout, mapping, options, target, progress, report);
    } catch (...) {
        // Tells the target the run failed before the exception goes on to the caller. BeginRun
        // stands outside the try, so a failure there brings no EndRun.
        target.EndRun(false);
        throw;
    }
    // A run stopped by an unclosed quote also ends here as completed, because ReadRecord turned it
    // into a normal end.
    target.EndRun(true);
    return report;
}

}  // namespace lks::transfer
