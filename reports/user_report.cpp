/*
 * Turns a column definition into a table by walking the address table once from its first record.
 * One cell vector, sized to the used columns, serves the heading row and is refilled for each
 * record. The optional index is chosen before the walk starts, since it decides the order in which
 * records arrive.
 */
#include "reports/user_report.h"

#include <algorithm>
#include <vector>

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/table_walk_scope.h"
#include "tabledb/table.h"

namespace lks::reports {

int BuildUserReport(const TRptObj& definition, addresses::TDBIDM& module, ReportText& out,
                    bool preview, const ReportProgress& progress) {
    out.Clear();
    const int columns = definition.GetColumnCount();
    if (columns == 0) return 0;
    // Widths stay 0 in every cell, which gives equal columns.
    std::vector<ReportCell> cells(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) cells[i].Text = definition.ColumnAt(i).Heading;
    out.AddRow(cells, true, BoldRule::AlwaysBold);

    addresses::tAddDbi& dbi = module.AddDbi();
    tabledb::TLksTable& table = module.tblAddress();
    const std::string& first = definition.ColumnAt(0).FieldName;
    // An inactive table yields no index names, so no index is selected.
    const std::vector<std::string> indexes =
        table.Active() ? table.GetIndexNames() : std::vector<std::string>{};
    const bool ordered = std::find(indexes.begin(), indexes.end(), first) != indexes.end();
    if (ordered) dbi.SelectIndex(first);
    const addresses::TableWalkScope walk(module);
    const int total = table.RecordCount();
    int rows = 0;
    // A preview stops after kPreviewRecords rows or at the end of the table, whichever comes
    // first.
    for (dbi.FirstAddress(); !table.Eof() && (!preview || rows < kPreviewRecords);
         dbi.NextAddress()) {
        // Pending window messages are handled once per record, in a preview too, so the window
        // keeps responding.
        progress.Pump();
        for (int i = 0; i < columns; ++i)
            cells[i].Text = dbi.GetFieldText(definition.ColumnAt(i).FieldName);
        out.AddRow(cells, false, BoldRule::KeepAndFont);
        ++rows;
        if (!preview) progress.Count(rows, total);
    }
    if (!preview) progress.Say("Please Wait...");
    return rows;
}

}  // namespace lks::reports
