#pragma once

// Builds a user-defined column report over the open address table: a header row of the
// columns' headings, then one row per record of the columns' fields.

#include "reports/report_definition.h"
#include "reports/report_text.h"
#include "reports/report_walk.h"

namespace lks::addresses {
class TDBIDM;
}

namespace lks::reports {

// The rows a preview shows at most.
inline constexpr int kPreviewRecords = 5;

// Clears `out` and builds the report; with preview at most five records and no progress.
// When the table has an index named exactly as column 0's field, it is selected first (the
// table keeps that order). Answers the data rows; nothing is built without columns.
int BuildUserReport(const TRptObj& definition, addresses::TDBIDM& module, ReportText& out,
                    bool preview, const ReportProgress& progress);

}  // namespace lks::reports
