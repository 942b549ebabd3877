#pragma once

// Walking the whole address table for a bulk change.

#include <functional>

namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

class TMemLoadProgress;

// Visits every record the table shows, in storage order, with its controls stopped. The
// visitor may edit the record; the edit is posted before the walk moves on. The records are
// those shown when the walk begins, also when an edit takes one out of a filtered view. Afterwards
// (also on failure, when a pending edit is cancelled) the table's order and controls are restored
// and it goes back to the record that was current when that record can still be found there.
// `progress` (may be null) shows " n of total" and lets the window paint between records.
void WalkInStorageOrder(tabledb::TLksTable& table, TMemLoadProgress* progress,
                        const std::function<void(tabledb::TLksTable&)>& visit);

}  // namespace lks::addresses
