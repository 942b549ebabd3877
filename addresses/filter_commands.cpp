/*
 * Chooses which of two filters judges a table record, and marks the passing records with "T" in
 * their TAG field. The handler reads the switch between the filters afresh on each call, so
 * changing the flag needs no new handler. Tagging clears old marks, sets new ones and counts the
 * matches in a single walk over the table. The filter is reset after that walk, because the walk
 * still matches against it.
 */
#include "addresses/filter_commands.h"

#include "addresses/address_filter.h"
#include "addresses/quick_filter.h"
#include "addresses/table_walk.h"
#include "platform/dialogs.h"
#include "tabledb/table.h"

namespace lks::addresses {

namespace {

constexpr std::string_view kTagged = "T";

}  // namespace

dataset::TDataSet::TFilterRecordEvent AddressFilterRecord(const TFilterObj& filter,
                                                          const TQuickFilterObj* quick,
                                                          const bool& quickFilterActive) {
    // The filter and the flag are captured by reference, so later changes to them take effect; the
    // quick filter's pointer is copied and stays the one given here.
    return [&filter, quick, &quickFilterActive](dataset::TDataSet& table, bool& accept) {
        accept = quickFilterActive && quick != nullptr ? quick->Matches(table)
                                                       : filter.MatchesCurrentRecord(table);
    };
}

int TagFilteredRecords(tabledb::TLksTable& table, TFilterObj& filter, bool matchAllWhenFiltering,
                       platform::Dialogs& dialogs, TMemLoadProgress* progress) {
    if (filter.IsEmpty()) {
        dialogs.ShowMessage(
            {platform::MessageKind::Information, platform::Buttons::Ok, "No Filter criteria set."});
        return 0;
    }
    bool removeTags = false;
    if (!table.Lookup("TAG", dataset::Variant(kTagged), "TAG").IsNull())
        removeTags =
            dialogs.ShowMessage({platform::MessageKind::Confirmation, platform::Buttons::YesNo,
                                 "Do you want to remove all existing tags first?\r\n"}) ==
            platform::DialogResult::Yes;
    dataset::TField& tag = table.FieldByName("TAG");
    int tagged = 0;
    WalkInStorageOrder(table, progress, [&](tabledb::TLksTable& walked) {
        // The old tag goes before the match is tested, so a record that passes gets it back
        // further down.
        if (removeTags && tag.AsString() == kTagged) {
            walked.Edit();
            tag.SetAsString("");
        }
        if (!filter.MatchesCurrentRecord(walked)) return;
        ++tagged;
        // The record is already counted here: one that was tagged before still adds to the result.
        if (tag.AsString() == kTagged) return;
        // Clearing the old tag may already have put this record into edit state.
        if (walked.State() != dataset::DataSetState::Edit) walked.Edit();
        tag.SetAsString(kTagged);
    });
    filter.Reset(matchAllWhenFiltering);
    return tagged;
}

}  // namespace lks::addresses
