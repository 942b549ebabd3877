/*
 * Counts ZIP codes per prefix in one pass, keeping just the open group and the lines of the closed
 * ones; Finish closes the last group before it writes the totals.
 */
#include "addresses/zip_report.h"

namespace lks::addresses {

void ZipReportBuilder::Add(std::string_view zip) {
    const auto length = static_cast<std::size_t>(prefixLength_);
    const std::string_view prefix =
        zip.size() < length ? std::string_view{} : zip.substr(0, length);
    // The old group is closed while prefix_ still names it. With length 3, "62701", "62702",
    // "60601" give 627 with 2 and 606 with 1. A prefix that returns later starts another group.
    if (groupSize_ > 0 && prefix != prefix_) CloseGroup();
    if (groupSize_ == 0) prefix_ = std::string(prefix);
    ++groupSize_;
}

void ZipReportBuilder::CloseGroup() {
    if (groupSize_ == 0) return;
    if (!prefix_.empty()) lines_ += " " + prefix_ + "      " + std::to_string(groupSize_) + "\n";
    counted_ += groupSize_;
    ++groups_;
    groupSize_ = 0;
}

std::string ZipReportBuilder::Finish(int tableRecordCount) {
    CloseGroup();
    std::string report = "  Zip Code Report\n Zip        Quantity\n\n";
    report += lines_;
    report += "---------------\n";
    report += "Total zip codes counted: " + std::to_string(counted_) + "\n";
    report += "Total Distinct zip codes: " + std::to_string(groups_) + "\n";
    report += "Total records in database: " + std::to_string(tableRecordCount) + "\n";
    report += "---------------\n";
    return report;
}

}  // namespace lks::addresses
