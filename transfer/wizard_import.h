#pragma once

// The import wizard's run: the records of a source file into the address table, each column
// into the field of its name; a value the table refuses is an error, and more than
// kImportErrorLimit errors end the run. A record whose every value was refused is not added
// and counts as skipped. What was posted before the end stays.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transfer/import_run.h"
#include "transfer/import_sources.h"

namespace lks::transfer {

inline constexpr int kImportErrorLimit = 100;

// A column title and the field it names (a field's own name, or its display name).
using FieldTitles = std::vector<std::pair<std::string, std::string>>;

struct WizardImportStats {
    int read = 0;
    int added = 0;
    int errors = 0;
    int skipped = 0;
    // More than kImportErrorLimit errors ended the run.
    bool aborted = false;
    // The table's failure that ended the run; empty when none did.
    std::string failure;
};

// The field of each source column (by title, letter case not counting), empty for a column
// the table has no field for.
std::vector<std::string> MatchColumns(const std::vector<std::string>& columns,
                                      const FieldTitles& titles);

// Throws std::runtime_error before anything is imported when no column names a field.
// `progress` (may be empty) gets the statistics after each record.
WizardImportStats RunWizardImport(
    RecordSource& source, const FieldTitles& titles, ImportTarget& target,
    const std::function<void(const WizardImportStats&)>& progress = {});

// The statistics as the wizard's last page shows them, a line each.
std::string WizardImportText(const WizardImportStats& stats);

}  // namespace lks::transfer
