/*
 * Repairs an address table file and, when that file is the open table, tries to put a blank table
 * in its place meanwhile. RepairAddressTable checks the file, makes the swap, calls steps.run and
 * then puts the user's table back, whether the run succeeds or throws a std::exception.
 * RepairTableFile does a repair with a table component of its own and takes the same three
 * arguments that steps.run gets.
 */
#include "addresses/repair_tables.h"

#include "addresses/open_address_table.h"
#include "addresses/table_backup_commands.h"
#include "platform/dialogs.h"
#include "tabledb/table.h"

#include <system_error>

namespace lks::addresses {

namespace fs = std::filesystem;
using platform::Buttons;
using platform::MessageKind;

void RepairTableFile(const fs::path& tableFile, const RepairProgress& progress,
                     const RepairLogLine& log) {
    // The table component used only for the repair, named by folder and file name.
    tabledb::TLksTable utilitiesTable;
    utilitiesTable.SetDatabaseName(tableFile.parent_path().string() + "/");
    utilitiesTable.SetTableName(tableFile.filename().string());
    // The callbacks hold references to the parameters, which is enough because the component ends
    // with this call.
    utilitiesTable.OnRepairProgress = [&progress](tabledb::TLksTable&, int, int percent) {
        if (progress) progress(percent);
    };
    utilitiesTable.OnRepairLog = [&log](tabledb::TLksTable&, std::string_view line) {
        if (log) log(line);
    };
    utilitiesTable.RepairTable();
}

RepairOutcome RepairAddressTable(const fs::path& tableFile, TOpenAddressTable& openTable,
                                 platform::Dialogs& dialogs, const RepairSteps& steps) {
    std::error_code error;
    if (!fs::exists(tableFile, error)) {
        dialogs.ShowMessage(
            {MessageKind::Error, Buttons::Ok, tableFile.string() + " doesn't exist"});
        return RepairOutcome::Missing;
    }
    // The open table is let go while it is repaired: a blank table stands in for it.
    const std::string openFile = openTable.AddressFileName();
    // Stays empty unless a blank table really took over, which tells putBack whether there is
    // anything to undo.
    std::string blank;
    if (!openFile.empty() && SameTableFile(openFile, tableFile)) {
        blank = openTable.GetBlankTableName();
        if (!openTable.NewAddressTable(blank)) blank.clear();
    }
    const auto putBack = [&] {
        if (blank.empty()) return;
        try {
            // The blank table is the open one until this call succeeds, so its files are deleted
            // only afterwards. If opening throws, they are kept and the error is shown.
            openTable.OpenAddressTable(openFile);
            openTable.DeleteTableFiles(blank);
        } catch (const std::exception& e) {
            dialogs.ShowMessage({MessageKind::Error, Buttons::Ok, e.what()});
        }
        openTable.RefreshStatus();
    };
    if (steps.started) steps.started();
    try {
        steps.run(tableFile, steps.progress, steps.log);
    } catch (const std::exception&) {
        dialogs.ShowMessage({MessageKind::Error, Buttons::Ok,
                             "Unable to access table. Table may already be in use."});
        // The user's table comes back rather than the blank one.
        putBack();
        return RepairOutcome::Failed;
    }
    if (steps.finished) steps.finished();
    dialogs.ShowMessage({MessageKind::Information, Buttons::Ok,
                         "The table " + tableFile.string() + " was successfully repaired."});
    if (steps.showLog) steps.showLog();
    putBack();
    // The result speaks of the repair only; it is the same when putBack had to report an error.
    return RepairOutcome::Repaired;
}

}  // namespace lks::addresses
