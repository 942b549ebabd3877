#include "addresses/table_walk.h"

#include "addresses/address_search.h"
#include "addresses/mem_table_file.h"
#include "platform/scope_guard.h"
#include "tabledb/table.h"

#include <vector>

namespace lks::addresses {

void WalkInStorageOrder(tabledb::TLksTable& table, TMemLoadProgress* progress,
                        const std::function<void(tabledb::TLksTable&)>& visit) {
    const dataset::TBookmark saved = table.IsEmpty() ? dataset::TBookmark{} : table.GetBookmark();
    const TableOrder order = CurrentOrder(table);
    {
        table.CheckBrowseMode();
        table.SetIndexName("");
        table.DisableControls();
        platform::Finally restore([&] {
            if (table.State() == dataset::DataSetState::Edit ||
                table.State() == dataset::DataSetState::Insert)
                table.Cancel();
            RestoreOrder(table, order);
            table.EnableControls();
        });
        // The records are taken from the view before any is changed: a change can take a
        // record out of a filtered view, and a step from there would pass over the next one.
        std::vector<dataset::TBookmark> records;
        for (table.First(); !table.Eof(); table.Next()) records.push_back(table.GetBookmark());
        const int total = static_cast<int>(records.size());
        int walked = 0;
        for (const dataset::TBookmark& record : records) {
            ++walked;
            if (progress != nullptr) {
                if (progress->PanelVisible())
                    progress->ShowText(MemLoadProgressText(walked, total));
                progress->ProcessMessages();
            }
            // Another user may have deleted it meanwhile.
            if (!table.BookmarkValid(record)) continue;
            table.GotoBookmark(record);
            visit(table);
            table.CheckBrowseMode();
        }
    }
    if (!saved.empty() && table.BookmarkValid(saved)) table.GotoBookmark(saved);
}

}  // namespace lks::addresses
