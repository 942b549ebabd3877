/*
 * Formats the record counter, such as "3 of 12 Records...", and shows it through Say.
 */
#include "reports/report_walk.h"

namespace lks::reports {

void ReportProgress::Count(int done, int total) const {
    Say(std::to_string(done) + " of " + std::to_string(total) + " Records...");
}

}  // namespace lks::reports
