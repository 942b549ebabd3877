#include "addresses/table_walk.h"

#include "addresses/address_search.h"
#include "addresses/mem_table_file.h"
#include "platform/scope_guard.h"
#include "tabledb/table.h"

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
        const int total = table.RecordCount();
        int walked = 0;
        for (table.First(); !table.Eof(); table.Next()) {
            ++walked;
            if (progress != nullptr) {
                if (progress->PanelVisible())
                    progress->ShowText(MemLoadProgressText(walked, total));
                progress->ProcessMessages();
            }
            visit(table);
            table.CheckBrowseMode();
        }
    }
    if (!saved.empty() && table.BookmarkValid(saved)) table.GotoBookmark(saved);
}

}  // namespace lks::addresses
