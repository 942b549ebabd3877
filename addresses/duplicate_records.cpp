/*
 * Groups address records whose compare fields are equal, then either deletes the extras or copies
 * the groups into the spare table for the user to work through. FindGroups is the search behind
 * both FindDuplicates and DeleteDuplicates. FindDuplicates also fills links_, and GoToRecordOfCopy
 * uses it to lead from the list's current copy back to its address record. The operations that
 * change address records through a copy run inside WithNaturalOrder, because the link is a record
 * number and not an index position. The links fit one build of the list, so they are cleared
 * whenever the list file is remade.
 */
#include "addresses/duplicate_records.h"

#include "addresses/address_table_files.h"
#include "addresses/table_position.h"
#include "dataset/field.h"
#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "tabledb/table.h"
#include "tablestore/data_cursor.h"
#include "tablestore/key_encoding.h"

#include <algorithm>

namespace lks::addresses {

using tabledb::TLksTable;

namespace {

constexpr std::string_view kTagField = "TAG";
constexpr int kProgressEvery = 100;

// How one kind compares: the fields that form the key, in key order, and whether letter case is
// folded before comparing.
struct KindCompare {
    std::vector<std::string_view> fields;
    std::string_view index;  // empty: no stored index, the records are sorted here
    bool caseInsensitive;
};

// The rows stand in the order of the DuplicateKind values, which serve as subscripts: Address1 = 5
// takes the sixth row. A value outside the table raises std::out_of_range.
const KindCompare& CompareOf(DuplicateKind kind) {
    static const std::array<KindCompare, 6> compares{{
        {{"LAST", "ZIP"}, "LASTZIP", false},
        {{"FIRST", "LAST", "ZIP"}, "", true},
        {{"LAST", "ORG", "ZIP"}, "LASTORGZIP", true},
        {{"LAST", "CITY", "STATE"}, "LASTNOZIP", true},
        {{"ORG"}, "ORG", true},
        {{"ADDRESS1"}, "ADDRESS1", true},
    }};
    return compares.at(static_cast<std::size_t>(kind));
}

std::string FoundText(int count) {
    return "Searching for duplicates... " + std::to_string(count) + " found";
}

// Runs the work with the table in natural order, where a changed record keeps its place.
template <typename Work>
void WithNaturalOrder(TLksTable& table, Work work) {
    table.CheckBrowseMode();
    SavedOrder order(table);
    // Puts the former order back even when the work throws.
    const platform::Finally restore([&] { order.Restore(); });
    table.SetIndexName("");
    work();
}

// Whether the two records hold the same values, TAG aside.
bool SameRecord(const TLksTable& a, const TLksTable& b) {
    // Fields are paired by position, so the counts must agree before the loop may index both
    // records.
    if (a.FieldCount() != b.FieldCount()) return false;
    for (int i = 0; i < a.FieldCount(); ++i) {
        // The list gives its copies tags of their own, so a difference in TAG says nothing about
        // whether the record is still the one copied.
        if (a.Fields(i).FieldName() == kTagField) continue;
        if (a.Fields(i).AsString() != b.Fields(i).AsString()) return false;
    }
    return true;
}

}  // namespace

// Returns 0 when there is no current record: the table is closed or empty, or the record cannot be
// read. DeleteCopy relies on that value. The image read here is discarded; only its success
// matters before the engine is asked for the number.
std::uint32_t DuplicateRecords::CurrentRecordNumber(TLksTable& table) {
    if (!table.Active() || table.IsEmpty()) return 0;
    std::vector<std::uint8_t> image(table.Handle()->GetRecordSize());
    if (!table.GetCurrentRecord(image)) return 0;
    return table.Handle()->CurrentPhysicalRecord();
}

std::vector<DuplicateRecords::Group> DuplicateRecords::FindGroups(DuplicateKind kind) {
    const KindCompare& compare = CompareOf(kind);
    TLksTable& address = context_.address;
    struct Entry {
        std::vector<std::string> key;
        dataset::TBookmark bookmark;
    };
    std::vector<const dataset::TField*> fields;
    fields.reserve(compare.fields.size());
    for (std::string_view name : compare.fields) fields.push_back(&address.FieldByName(name));

    // This order is not reset here: the bookmarks are taken in it, and both callers go to them
    // while it is still set. FirstLastZip passes an empty name and so scans in natural order.
    address.SetIndexName(compare.index);
    std::vector<Entry> entries;
    address.First();
    while (!address.Eof()) {
        Entry entry;
        for (const dataset::TField* field : fields) {
            std::string value = field->AsString();
            entry.key.push_back(compare.caseInsensitive ? platform::FoldCase(value)
                                                        : std::move(value));
        }
        entry.bookmark = address.GetBookmark();
        entries.push_back(std::move(entry));
        if (entries.size() % kProgressEvery == 0) {
            context_.progress.ShowText("Scanning Table .. " + std::to_string(entries.size()));
            context_.progress.ProcessMessages();
        }
        address.Next();
    }
    // The sort is stable, so records with equal keys stay in table order and the earliest one
    // becomes the first of its group, the one that is kept.
    if (compare.index.empty())
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });

    std::vector<Group> groups;
    // Only neighbours are compared, so equal keys must already lie side by side. With keys A, A, B
    // the first pass ends at 2 and gives a group of two; the next runs from 2 to 3 and gives none.
    for (std::size_t first = 0; first < entries.size();) {
        std::size_t end = first + 1;
        while (end < entries.size() && entries[end].key == entries[first].key) ++end;
        // Only the first compare field has to be filled. Records without a LAST never form a
        // LastZip group, while records that share a LAST and an empty ZIP do.
        if (end - first > 1 && !entries[first].key.front().empty()) {
            Group group;
            for (std::size_t i = first; i < end; ++i)
                group.push_back({std::move(entries[i].bookmark)});
            groups.push_back(std::move(group));
        }
        first = end;
    }
    return groups;
}

int DuplicateRecords::FindDuplicates(DuplicateKind kind) {
    TLksTable& address = context_.address;
    TLksTable& spare = context_.spare;
    int count = 0;
    BulkRun run(context_.state, context_.progress, {&address, &spare});
    context_.progress.ShowText("Scanning Table..");
    address.CheckBrowseMode();
    const KeptPlace place(address);
    // The old links name records of the list that is about to be replaced. The spare table is
    // closed before its file is made anew.
    links_.clear();
    spare.Close();
    const std::filesystem::path list = context_.dataFolder / kDuplicateListFileName;
    MakeAddressTable(list);
    spare.SetTableName(list.string());
    spare.SetIndexName("");
    OpenForAppending(spare);
    const platform::Finally shared([&] { ReopenShared(spare); });

    for (const Group& group : FindGroups(kind)) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            address.GotoBookmark(group[i].bookmark);
            const std::uint32_t source = CurrentRecordNumber(address);
            spare.Append();
            CopyRecordFields(address, spare);
            // Overwrites whatever tag came along with the copied fields; the first of the group is
            // the one to keep.
            spare.FieldByName(kTagField).SetAsString(i == 0 ? "" : "T");
            spare.Post();
            // The number is read after Post, when the copy is stored in the list and is its
            // current record.
            links_[CurrentRecordNumber(spare)] = source;
            // A group of three adds two to the count.
            if (i > 0) ++count;
        }
        context_.progress.ShowText(FoundText(count));
        context_.progress.ProcessMessages();
    }
    ReopenShared(spare);
    spare.First();
    return count;
}

int DuplicateRecords::DeleteDuplicates(DuplicateKind kind) {
    TLksTable& address = context_.address;
    int deleted = 0;
    BulkRun run(context_.state, context_.progress, {&address});
    context_.progress.ShowText("Scanning Table..");
    address.CheckBrowseMode();
    const KeptPlace place(address);
    // The groups are complete before the first deletion, so deleting cannot disturb the scan.
    // Starting at 1 spares the first of each group: a group of three loses two records.
    for (const Group& group : FindGroups(kind)) {
        for (std::size_t i = 1; i < group.size(); ++i) {
            address.GotoBookmark(group[i].bookmark);
            address.Delete();
            ++deleted;
        }
        context_.progress.ShowText(FoundText(deleted));
        context_.progress.ProcessMessages();
    }
    return deleted;
}

void DuplicateRecords::EmptySpareTable() {
    TLksTable& spare = context_.spare;
    spare.Close();
    links_.clear();
    const std::filesystem::path list = context_.dataFolder / kDuplicateListFileName;
    MakeAddressTable(list);
    spare.SetTableName(list.string());
    spare.Open();
}

dataset::TDataSet& DuplicateRecords::List() {
    return context_.spare;
}

void DuplicateRecords::SelectListIndex(std::string_view name) {
    if (!context_.spare.Active()) return;
    try {
        context_.spare.SetIndexName(name);
    } catch (const std::exception&) {
        // A column without an index of its name leaves the order as it is.
    }
}

// Tells only that the copy has a link. The address record may have been deleted or changed since,
// which GoToRecordOfCopy finds out.
bool DuplicateRecords::CurrentCopyLinked() {
    return links_.contains(CurrentRecordNumber(context_.spare));
}

// Moves the address table's cursor even when the result is false because the records differ. An
// address edited after the search, in any field but TAG, no longer matches its copy and counts as
// gone.
bool DuplicateRecords::GoToRecordOfCopy() {
    const auto link = links_.find(CurrentRecordNumber(context_.spare));
    if (link == links_.end()) return false;
    // Builds a bookmark from the record number, encoded as a 4-byte key. It has this form only in
    // natural order, so callers must select that order first.
    dataset::TBookmark key(4);
    tablestore::EncodeInt32Key(static_cast<std::int32_t>(link->second), key.data());
    TLksTable& address = context_.address;
    if (!address.BookmarkValid(key)) return false;
    address.GotoBookmark(key);
    // A record number freed by a deletion can be taken by a new record.
    return CurrentRecordNumber(address) == link->second && SameRecord(address, context_.spare);
}

bool DuplicateRecords::DeleteRecordOfCopy() {
    // The main window stays on the address it shows, or goes on to the one after it in its
    // order when that is the one deleted.
    TLksTable& address = context_.address;
    SavedPosition shown(address);
    bool found = false;
    std::uint32_t record = 0;
    // This pass only finds the record's number. Nothing is deleted yet, because the deletion has
    // to happen in the order the main window shows if that record is the one on display.
    WithNaturalOrder(address, [&] {
        found = GoToRecordOfCopy();
        if (found) record = CurrentRecordNumber(address);
    });
    shown.Restore();
    if (!found) return false;
    if (CurrentRecordNumber(address) == record) {
        address.Delete();
        return true;
    }
    // Restoring the position moved the cursor off the record, so it is looked up again. The copy
    // and its link stay; DeleteCopy removes those.
    WithNaturalOrder(address, [&] {
        if (GoToRecordOfCopy()) address.Delete();
    });
    shown.Restore();
    return true;
}

bool DuplicateRecords::TagRecordOfCopy() {
    bool found = false;
    WithNaturalOrder(context_.address, [&] {
        found = GoToRecordOfCopy();
        // A record that already has the tag is not written again, but still counts as found.
        if (found && !IsTagged(context_.address)) {
            context_.address.Edit();
            context_.address.FieldByName(kTagField).SetAsString("T");
            context_.address.Post();
        }
    });
    return found;
}

bool DuplicateRecords::DeleteCopy() {
    TLksTable& spare = context_.spare;
    // Read before the deletion, since afterwards the current record is another one and the wrong
    // link would be erased.
    const std::uint32_t copy = CurrentRecordNumber(spare);
    if (copy == 0) return false;
    spare.Delete();
    links_.erase(copy);
    return true;
}

int DuplicateRecords::DeleteTaggedCopies() {
    TLksTable& spare = context_.spare;
    int deleted = 0;
    WithNaturalOrder(spare, [&] {
        // The bookmarks are gathered first, so that the deletions below do not interfere with the
        // walk. They are used in the same natural order they were taken in.
        std::vector<dataset::TBookmark> tagged;
        spare.First();
        while (!spare.Eof()) {
            if (IsTagged(spare)) tagged.push_back(spare.GetBookmark());
            spare.Next();
        }
        WithNaturalOrder(context_.address, [&] {
            for (const dataset::TBookmark& copy : tagged) {
                spare.GotoBookmark(copy);
                // The lookup goes by the list's current copy, so the copy must be deleted after
                // its address record, not before.
                if (!GoToRecordOfCopy()) continue;
                context_.address.Delete();
                ++deleted;
                DeleteCopy();
                if (deleted % kProgressEvery == 0) context_.progress.ProcessMessages();
            }
        });
    });
    spare.First();
    return deleted;
}

int DuplicateRecords::TransferTags() {
    TLksTable& spare = context_.spare;
    int tagged = 0;
    spare.CheckBrowseMode();
    SavedPosition position(spare);
    // Only address records change here, so the list can be walked in its own order and needs just
    // its position put back.
    WithNaturalOrder(context_.address, [&] {
        spare.First();
        while (!spare.Eof()) {
            if (IsTagged(spare) && GoToRecordOfCopy()) {
                if (!IsTagged(context_.address)) {
                    context_.address.Edit();
                    context_.address.FieldByName(kTagField).SetAsString("T");
                    context_.address.Post();
                }
                // Counts records that had the tag before as well.
                ++tagged;
            }
            spare.Next();
        }
    });
    position.Restore();
    return tagged;
}

// Works on the list's current copy, so the list must not be empty.
void DuplicateRecords::SetCopyTag(bool tagged) {
    TLksTable& spare = context_.spare;
    spare.Edit();
    spare.FieldByName(kTagField).SetAsString(tagged ? "T" : "");
    spare.Post();
}

void DuplicateRecords::ToggleCopyTag() {
    if (context_.spare.IsEmpty()) return;
    SetCopyTag(!IsTagged(context_.spare));
}

void DuplicateRecords::SetAllCopyTags(bool tagged) {
    TLksTable& spare = context_.spare;
    WithNaturalOrder(spare, [&] {
        spare.First();
        while (!spare.Eof()) {
            // Only copies whose tag differs are written.
            if (IsTagged(spare) != tagged) SetCopyTag(tagged);
            spare.Next();
        }
    });
}

void DuplicateRecords::InvertCopyTags() {
    TLksTable& spare = context_.spare;
    WithNaturalOrder(spare, [&] {
        spare.First();
        while (!spare.Eof()) {
            // A copy met twice would be flipped back, so the walk needs an order that a changed
            // tag cannot alter.
            SetCopyTag(!IsTagged(spare));
            spare.Next();
        }
    });
}

}  // namespace lks::addresses
