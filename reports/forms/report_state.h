#pragma once

// What the report windows keep between their uses: the kind of the last report built and
// the last user report's file; the address-book report's options.

#include <string>

#include "reports/book_reports.h"
#include "reports/database_reports.h"
#include "reports/report_definition.h"

namespace lks::reports {

struct DatabaseReportState {
    DatabaseReportKind Kind = DatabaseReportKind::None;
    std::string UserReportFile;
    // The definition of the last user report.
    TRptObj Definition;
};

struct BookReportState {
    BookReportKind Kind = BookReportKind::None;
    bool PrintBlankBookLines = false;
    BookPageBreaks Breaks = BookPageBreaks::AvoidSplitting;
};

}  // namespace lks::reports
