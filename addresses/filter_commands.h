#pragma once

// What the main window's filter commands do with the address table: the table's filter
// handler, and tagging the records that pass the filter.

#include "dataset/dataset.h"

namespace lks::platform {
class Dialogs;
}  // namespace lks::platform
namespace lks::tabledb {
class TLksTable;
}

namespace lks::addresses {

class TFilterObj;
class TMemLoadProgress;
class TQuickFilterObj;

// The address table's filter handler: the quick filter decides while `quickFilterActive` is
// set (and the quick filter exists), the full filter otherwise. Both objects and the flag
// must outlive the handler.
dataset::TDataSet::TFilterRecordEvent AddressFilterRecord(const TFilterObj& filter,
                                                          const TQuickFilterObj* quick,
                                                          const bool& quickFilterActive);

// Tags the records that pass the filter (the "Tag Resulting Records" choice): without an
// active criterion shows "No Filter criteria set." and does nothing; otherwise, when some
// record is tagged, asks "Do you want to remove all existing tags first?\r\n" (Yes: every
// other record loses its tag), tags every record that passes and resets the filter with the
// match-all setting. Returns the number of records that pass.
int TagFilteredRecords(tabledb::TLksTable& table, TFilterObj& filter, bool matchAllWhenFiltering,
                       platform::Dialogs& dialogs, TMemLoadProgress* progress = nullptr);

}  // namespace lks::addresses
