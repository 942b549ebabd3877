#include "transfer/import_run.h"

namespace lks::transfer {

std::string ImportReportText(const ImportReport& report) {
    std::string text = std::to_string(report.imported) + " records imported";
    if (report.refusedValues > 0)
        text += "\r\n" + std::to_string(report.refusedValues) +
                (report.refusedValues == 1 ? " value was" : " values were") +
                " refused by the address table";
    if (report.skippedLines > 0)
        text += "\r\n" + std::to_string(report.skippedLines) +
                (report.skippedLines == 1 ? " line was" : " lines were") + " skipped";
    return text;
}

ImportReport RunImport(std::istream& source, const TextLayout& layout, const ImportMapping& mapping,
                       const ImportOptions& options, ImportTarget& target,
                       const std::function<void(int)>& progress) {
    ImportReport report;
    RecordReader reader(source, layout);
    bool first = true;
    while (auto record = reader.Next()) {
        const bool header = first && options.skipHeader;
        first = false;
        if (header || (options.skipBlankLines && record->empty())) {
            ++report.skippedLines;
            continue;
        }
        const std::vector<std::string> fields = SplitFields(*record, layout);
        target.Append();
        for (std::size_t i = 0; i < kImportTargets.size(); ++i) {
            const int column = mapping.columns[i];
            if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) continue;
            try {
                target.SetText(kImportTargets[i], fields[static_cast<std::size_t>(column)]);
                target.MarkImported();
            } catch (const std::exception&) {
                ++report.refusedValues;
            }
        }
        target.Post();
        ++report.imported;
        if (progress) progress(report.imported);
    }
    return report;
}

}  // namespace lks::transfer
