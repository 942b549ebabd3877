/*
 * Walks index trees page by page to check how full they are, and drives a table through
 * transactions while keeping its own record of what the table should hold. The tree walk goes down
 * from each index root and stops at the first page that breaks a rule, giving that page back as
 * text; empty text means none was found. The table driver updates two maps, keyed by record ID,
 * alongside each engine change, and puts them back when it rolls a transaction back. A later
 * comparison through the cursor then shows whether engine and maps still match.
 */
#include "index_fill_support.h"

#include "tablestore/data_table.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/index_file_header.h"
#include "tablestore/index_page.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace lks::tablestore::testing {
namespace {

// Compares nothing: the fill walk only follows references.
class SlotWalker : public IndexWalker {
  public:
    explicit SlotWalker(int slot) : slot_(slot) {}
    int IndexSlot() const override { return slot_; }
    int CompareIndexKeys(const std::uint8_t*, const std::uint8_t*, std::size_t) const override {
        return 0;
    }

  private:
    int slot_;
};

// Checks one page, then its subtrees depth first. Each path that returns false has written to
// problem first, so the caller can judge by the text alone. leafDepth is shared by the whole walk:
// -1 until the first leaf sets it, after which every other leaf must have the same depth.
bool Visit(TIndexFile& file, SlotWalker& walker, std::int32_t offset, int depth, int& leafDepth,
           std::ostringstream& problem) {
    // Ends the recursion if damaged references form a loop.
    if (depth > 40) {
        problem << "tree deeper than 40 levels";
        return false;
    }
    PinnedPage page(file, file.GetPage(walker, offset, false));
    const bool root = depth == 0;
    const auto where = [&] {
        problem << "index " << walker.IndexSlot() << ", page " << offset << " at depth " << depth
                << " (type " << int(page->Type()) << ", " << page->Count() << " entries";
        if (page->Capacity() > 0) problem << " of " << page->Capacity();
        problem << "): ";
    };
    // An empty page fails even at the root, because a tree without entries is expected to have
    // root 0 and never gets here.
    if (page->IsRoot() != root || page->IsFree() || page->Count() == 0) {
        where();
        problem << "not a page of its place";
        return false;
    }
    // The division rounds down, so a page with capacity 9 passes with 4 entries. A capacity of 0
    // or 1 still asks for one entry.
    if (!root && page->Count() < std::max(page->Capacity() / 2, 1)) {
        where();
        problem << "below half full";
        return false;
    }
    if (page->IsLeaf()) {
        if (leafDepth < 0) leafDepth = depth;
        if (leafDepth != depth) {
            where();
            problem << "leaves on different levels";
            return false;
        }
        return true;
    }
    // The child references are copied out so that the page can be released before going down;
    // otherwise one page per level would stay pinned during the walk.
    std::vector<std::int32_t> children;
    for (int i = 1; i <= page->Count(); ++i) children.push_back(page->RefAt(i));
    page.Release();
    for (const std::int32_t child : children)
        if (!Visit(file, walker, child, depth + 1, leafDepth, problem)) return false;
    return true;
}

}  // namespace

std::string FillRuleBreach(TIndexFile& file, int slot) {
    const std::int32_t root = file.GetRoot(slot);
    // No root page means an empty tree, which breaks no rule.
    if (root == 0) return {};
    SlotWalker walker(slot);
    std::ostringstream problem;
    int leafDepth = -1;
    Visit(file, walker, root, 0, leafDepth, problem);
    return problem.str();
}

std::string FillRuleBreach(TDataCursor& cursor) {
    TIndexFile& file = cursor.Table().IndexFile();
    std::vector<int> slots;
    // Slot 0 is the primary index and is skipped when the table has none; secondary indexes count
    // from 1.
    if (!file.GetNoPrimaryIndex()) slots.push_back(0);
    for (int slot = 1; slot <= file.GetSecondaryCount(); ++slot) slots.push_back(slot);
    slots.push_back(kDeletedRecordsSlot);
    for (const int slot : slots) {
        std::string problem = FillRuleBreach(file, slot);
        if (!problem.empty()) return problem;
    }
    return {};
}

ChurnedTable::ChurnedTable(EngineSession& engine, std::uint32_t seed)
    : engine_(engine), random_(seed) {
    CreateTable(engine_, "PEOPLE", PeopleFields(),
                {{"", {1}}, {"ByName", {2}, true}, {"ByCity", {3}}});
    cursor_ = engine_.OpenCursor("PEOPLE");
}

std::string ChurnedTable::NewName() {
    // Unique names in an order unrelated to the record IDs.
    const std::uint64_t n = ++names_;
    char text[16];
    // The prefix scatters the names over the index while the counter keeps them unique: 1, 2 and 3
    // give 37000000001, 74000000002 and 14000000003. A rollback doesn't turn the counter back, so
    // no name is used twice.
    std::snprintf(text, sizeof text, "%02u%09llu", static_cast<unsigned>(n * 37 % 97),
                  static_cast<unsigned long long>(n));
    return text;
}

std::vector<std::uint8_t> ChurnedTable::Buffer(std::int32_t id, const std::string& name,
                                               std::int32_t n) {
    static const char* const cities[] = {"Albany", "Boston", "Dayton", "Fresno", "Reno"};
    // n must not be negative, as it picks the city: 7 % 5 is 2, Dayton. Five cities over many rows
    // give the city index long runs of equal keys.
    return RecordOf(*cursor_, Row{id, name, std::string(cities[n % 5]), n});
}

std::uint32_t ChurnedTable::Insert() {
    const std::string name = NewName();
    std::vector<std::uint8_t> buffer =
        Buffer(0, name, static_cast<std::int32_t>(random_() % 100000));
    cursor_->InsertRecord(buffer);
    // The record goes in with ID 0, and the ID it was given is read back from the same buffer.
    const std::int32_t id = ReadInt32(buffer.data() + kRecordIdOffset);
    live_[id] = cursor_->CurrentPhysicalRecord();
    nameOf_[id] = name;
    return live_[id];
}

void ChurnedTable::ReplaceAll(std::size_t rows) {
    engine_.Directory().StartTransaction();
    std::vector<std::uint32_t> records;
    records.reserve(live_.size());
    // The physical record numbers are collected before the maps are cleared, since the batch
    // delete takes those and not IDs.
    for (const auto& [id, n] : live_) records.push_back(n);
    if (!records.empty() && cursor_->DeleteRecords(records) != records.size())
        throw std::runtime_error("not every record deleted");
    live_.clear();
    nameOf_.clear();
    for (std::size_t i = 0; i < rows; ++i) Insert();
    engine_.Directory().Commit(true);
}

void ChurnedTable::SmallTransaction() {
    // Copies from before the transaction, to restore the maps if it is rolled back.
    const auto liveBefore = live_;
    const auto namesBefore = nameOf_;
    engine_.Directory().StartTransaction();
    const int changes = 1 + static_cast<int>(random_() % 40);
    std::vector<std::uint8_t> record(cursor_->GetRecordSize());
    for (int c = 0; c < changes; ++c) {
        // An empty table can only take inserts; the other changes need a last ID to pick from.
        const unsigned what = live_.empty() ? 0 : random_() % 3;
        if (what == 0) {
            // A run of inserts: their IDs arrive in order.
            for (int i = 1 + static_cast<int>(random_() % 30); i > 0; --i) Insert();
            continue;
        }
        // Picks the first live ID at or above a random number no greater than the largest ID. With
        // IDs 5 and 9, a draw of 6 gives 9.
        auto it = live_.lower_bound(static_cast<std::int32_t>(
            random_() % static_cast<std::uint32_t>(live_.rbegin()->first + 1)));
        if (it == live_.end()) it = live_.begin();
        const std::int32_t id = it->first;
        if (what == 1) {
            // A run of deletes of neighbouring IDs.
            std::vector<std::uint32_t> records;
            for (int i = 1 + static_cast<int>(random_() % 60); i > 0 && it != live_.end(); --i) {
                records.push_back(it->second);
                nameOf_.erase(it->first);
                it = live_.erase(it);
            }
            if (cursor_->DeleteRecords(records) != records.size())
                throw std::runtime_error("not every record deleted");
            continue;
        }
        // The search is by ID, so the primary index has to be the active one. The record found is
        // then locked before it is modified.
        cursor_->SetIndexNumber(0);
        if (!cursor_->FindKey({RecordOf(*cursor_, Row{id})}, false, record))
            throw std::runtime_error("record not found");
        cursor_->LockRecord(0);
        const std::string name = NewName();
        std::vector<std::uint8_t> buffer =
            Buffer(id, name, static_cast<std::int32_t>(random_() % 100000));
        cursor_->ModifyRecord(buffer);
        // Only the name changes here; live_ keeps its entry, which relies on a modify leaving the
        // physical record number as it was.
        nameOf_[id] = name;
    }
    if (random_() % 4 == 0) {
        engine_.Directory().Rollback();
        live_ = liveBefore;
        nameOf_ = namesBefore;
    } else {
        engine_.Directory().Commit(true);
    }
}

bool ChurnedTable::RecordsAgree() {
    std::map<std::int32_t, std::string> seen;
    std::vector<std::uint8_t> record(cursor_->GetRecordSize());
    // Reads the whole table through the ID, name and city index in turn, so an entry missing from
    // just one of them shows. Maps are compared, so the order of reading doesn't matter.
    for (const int slot : {0, 1, 2}) {
        cursor_->SetIndexNumber(slot);
        seen.clear();
        cursor_->First();
        while (cursor_->GetNextRecord(record) == 0)
            seen[ReadInt32(record.data() + kRecordIdOffset)] =
                TextField(*cursor_, 2, record).value_or("");
        if (seen != nameOf_) return false;
    }
    return cursor_->GetTableRecordCount() == static_cast<std::int32_t>(nameOf_.size());
}

}  // namespace lks::tablestore::testing
