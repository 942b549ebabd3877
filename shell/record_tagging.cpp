// The address data's headers come before Qt's, whose keywords they would meet otherwise.
#include "shell/record_tagging.h"

#include "addresses/address_data_module.h"
#include "addresses/address_dbi.h"
#include "addresses/address_filter.h"
#include "addresses/table_operations.h"
#include "addresses/table_position.h"
#include "addresses/table_walk.h"
#include "dataset/field.h"
#include "platform/dialogs.h"
#include "platform/scope_guard.h"
#include "tabledb/table.h"

#include "shell/main_form.h"
#include "shell/walk_progress.h"

#include <string>
#include <vector>

namespace lks::shell {

namespace {

using addresses::kTagged;
using tabledb::TLksTable;

constexpr std::string_view kTagField = "TAG";

std::string_view TagText(bool tag) {
    return tag ? kTagged : std::string_view();
}

// Gives the current record the tag; the caller posts.
void WriteTag(TLksTable& table, bool tag) {
    dataset::TField& field = table.FieldByName(kTagField);
    // A record that already holds the right text never enters edit mode. When untagging, a TAG
    // value such as "X" differs from the wanted text and is rewritten too.
    if (field.AsString() == TagText(tag)) return;
    if (table.State() != dataset::DataSetState::Edit) table.Edit();
    field.SetAsString(TagText(tag));
}

}  // namespace

// A closed table counts as nothing to change, which lets the callers leave before touching it. A
// filtered table gives false without asking the data module, so its walk runs even if each visible
// record already has the tag.
bool RecordTagging::NothingToChange(bool tag) {
    TLksTable& table = module_.tblAddress();
    if (!table.Active()) return true;
    if (table.Filtered()) return false;
    addresses::tAddDbi& dbi = module_.AddDbi();
    return tag ? dbi.AllRecordsTagged() : dbi.NoRecordsTagged();
}

void RecordTagging::SetCurrentTag(bool tag) {
    TLksTable& table = module_.tblAddress();
    if (!table.Active() || table.IsEmpty()) return;
    addresses::tAddDbi& dbi = module_.AddDbi();
    dbi.DisableControls();
    // Set up right after the controls are disabled, so they come back even when writing or posting
    // throws.
    const platform::Finally enable([&dbi] { dbi.EnableControls(); });
    dbi.SetFieldText(kTagField, TagText(tag));
    dbi.PostPending();
}

void RecordTagging::RewriteTags(const TagRule& rule) {
    TLksTable& table = module_.tblAddress();
    // Taken before the walk moves the cursor, and declared outside the block because Restore runs
    // after the walk's scopes have ended.
    addresses::SavedPosition position(table);
    {
        TMainForm::WalkScope walk(form_);
        addresses::HourglassScope hourglass(module_.Host());
        addresses::tAddDbi::BusyScope busy(module_.AddDbi());
        PanelWalkProgress progress(module_.Host());
        addresses::WalkInStorageOrder(table, &progress, [&rule](TLksTable& record) {
            if (const std::optional<bool> tag = rule(record)) WriteTag(record, *tag);
        });
    }
    // Out of the busy flag, so the displays follow the record again.
    position.Restore();
}

void RecordTagging::TagAllRecords(bool tag) {
    if (NothingToChange(tag)) return;
    RewriteTags([tag](TLksTable&) { return std::optional<bool>(tag); });
}

void RecordTagging::InvertAllTags() {
    if (!module_.tblAddress().Active()) return;
    // The new tag depends on the present one, so a record must be visited once per walk; a second
    // visit would flip it back.
    RewriteTags(
        [](TLksTable& record) { return std::optional<bool>(!addresses::IsTagged(record)); });
}

void RecordTagging::TagFilterMatches(const addresses::TFilterObj& filter) {
    // This routine only adds tags, so a fully tagged table has nothing left to gain from a walk.
    if (!module_.tblAddress().Active() || module_.AddDbi().AllRecordsTagged()) return;
    RewriteTags([&filter](TLksTable& record) {
        // No value, rather than false, for a record that does not match: false would remove its
        // tag.
        return filter.MatchesCurrentRecord(record) ? std::optional<bool>(true) : std::nullopt;
    });
}

// With records A to E, the cursor on B and count 3, it collects B, C and D, notes E as next, tags
// the three and ends on E. From D it collects D and E, meets the end and finishes on the last
// record. A count of 0 changes nothing and reports 0 records.
void RecordTagging::TagRecordsFromCursor(int count, bool tag) {
    if (NothingToChange(tag)) return;
    TLksTable& table = module_.tblAddress();
    int changed = 0;
    dataset::TBookmark next;
    bool atEnd = false;
    {
        TMainForm::WalkScope walk(form_);
        addresses::HourglassScope hourglass(module_.Host());
        addresses::tAddDbi::BusyScope busy(module_.AddDbi());
        PanelWalkProgress progress(module_.Host());
        table.DisableControls();
        // Declared last, so it runs first on leaving the block, while the busy flag still holds.
        // An edit left open by an exception is cancelled before the controls come back.
        const platform::Finally enable([&table] {
            if (table.State() == dataset::DataSetState::Edit) table.Cancel();
            table.EnableControls();
        });
        table.CheckBrowseMode();
        // The records are picked in the view's order before any changes, so an order that
        // follows TAG cannot move them under the walk.
        std::vector<dataset::TBookmark> records;
        for (int i = 0; i < count && !table.Eof(); ++i) {
            records.push_back(table.GetBookmark());
            table.Next();
            progress.ProcessMessages();
        }
        atEnd = table.Eof();
        // Taken before the tags are written, since the order may follow TAG and the neighbour
        // could differ afterwards.
        if (!atEnd) next = table.GetBookmark();
        for (const dataset::TBookmark& record : records) {
            table.GotoBookmark(record);
            WriteTag(table, tag);
            table.CheckBrowseMode();
            // Counts the records visited, including those that already had the wanted tag.
            ++changed;
            progress.ProcessMessages();
        }
    }
    // Out of the busy flag, so the displays follow the record again.
    if (!next.empty() && table.BookmarkValid(next))
        table.GotoBookmark(next);
    else if (atEnd)
        table.Last();
    dialogs_.ShowMessage({platform::MessageKind::Plain, platform::Buttons::Ok,
                          std::to_string(changed) + " records " + (tag ? "tagged" : "un-tagged")});
}

}  // namespace lks::shell
