// The cursor's record sets (one bit per physical record: visible records,
// records inside the range, active records) and the index services that
// collect and count keys between two keys.

#include "tablestore/data_cursor.h"

#include "platform/scope_guard.h"
#include "tablestore/engine_error.h"
#include "tablestore/expression_evaluator.h"
#include "tablestore/expression_type_rules.h"
#include "tablestore/index_file_header.h"
#include "tablestore/whole_number_comparison.h"

#include <array>
#include <cassert>

namespace lks::tablestore {

bool TDataCursor::IsVisible(std::uint32_t n) const {
    return Visible(static_cast<std::int32_t>(n));
}

// The count is reset together with the sets, since visibleCount_ must match the marks in visible_.
void TDataCursor::ClearRecordSets() {
    visible_.SetCount(0);
    inRange_.SetCount(0);
    active_.SetCount(0);
    visibleCount_ = 0;
}

// The flag is stored before the build, because BuildRecordSets returns at once while it is off.
void TDataCursor::SetRecordSetActive(bool active) {
    recordSetActive_ = active;
    if (!active) {
        ClearRecordSets();
        return;
    }
    BuildRecordSets();
}

// Returns the number of active records, or nullopt for a table with no physical records, which
// tells the callers to leave the filters alone. visible_ gets its size here and its marks later,
// in CountVisible.
std::optional<std::int32_t> TDataCursor::BuildRangeAndActiveSets() {
    const std::int32_t count = GetPhysicalRecordCount();
    visible_.SetCount(count);
    if (count == 0) {
        inRange_.SetCount(0);
        active_.SetCount(0);
        return std::nullopt;
    }
    // A range counts only under an index order. CountVisible and RebuildFilterSet test the same
    // two conditions, so the emptied set below is not combined with anything.
    if (rangeActive_ && IndexOrder()) {
        IndexNavigator nav = Navigator();
        BuildRangeSet(nav);
    } else {
        inRange_.SetCount(0);
    }
    return BuildActiveSet();
}

// Rebuilds everything in order: range and active sets, then each active filter, then the visible
// set drawn from them. buildingSets_ makes a nested call return at once instead of rebuilding sets
// that are half done.
void TDataCursor::BuildRecordSets() {
    if (buildingSets_ || !recordSetActive_) return;
    std::optional<std::int32_t> activeCount;
    {
        // The block must end before CountVisible is called, since that returns without counting
        // while buildingSets_ is set. The guard resets the flag on an exception too; left set, it
        // would block later rebuilds.
        buildingSets_ = true;
        const platform::Finally done([this] { buildingSets_ = false; });
        activeCount = BuildRangeAndActiveSets();
        if (activeCount) {
            for (auto& filter : filters_)
                if (filter->Active()) RebuildFilterSet(*filter);
        }
    }
    CountVisible(activeCount);
}

// Rebuilds one filter's set on top of current range and active sets. The other filters keep
// theirs, and CountVisible combines them all again.
void TDataCursor::RefreshFilterSet(TFilter& filter) {
    if (buildingSets_ || !recordSetActive_ || !filter.Active()) return;
    // With no sets sized yet there is nothing for the other filters to keep, so all of them are
    // built.
    if (visible_.RecordCount() == 0) {
        BuildRecordSets();
        return;
    }
    {
        buildingSets_ = true;
        const platform::Finally done([this] { buildingSets_ = false; });
        if (BuildRangeAndActiveSets()) RebuildFilterSet(filter);
    }
    // No active count is passed: the filter is active and narrows the set, so the marks have to be
    // counted anyway.
    CountVisible();
}

void TDataCursor::RebuildFilterSet(TFilter& filter) {
    // The records in range and not deleted; behind the expression filters,
    // only those the active filters before it accept.
    TRecordsBitmap& records = filter.Records();
    records.Assign(active_);
    if (rangeActive_ && IndexOrder()) records.AndWith(inRange_);
    // The loop stops at the filter itself, so the order in filters_ matters. With A, B and C all
    // active, C starts from what A and B accept, and their sets must be built by then;
    // BuildRecordSets goes through the list in that same order.
    if (filter.IndexRating() != 2 && filter.AfterExpressions()) {
        for (auto& other : filters_) {
            if (other.get() == &filter) break;
            if (other->Active()) records.AndWith(other->Records());
        }
    }
    filter.BuildRecordSet();
}

// Marks records by their position in the index, not by key: with rangeFirst_ 3 and rangeLast_ 5 it
// walks three entries and marks the record of each.
void TDataCursor::BuildRangeSet(IndexNavigator& nav) {
    inRange_.SetCount(GetPhysicalRecordCount());
    inRange_.ClearAll();
    // A first position of zero or less, or a last one before the first, is an empty range. The set
    // stays all clear, so no record is visible through it.
    if (rangeFirst_ <= 0 || rangeLast_ < rangeFirst_) return;
    IndexEntry entry = nav.AtSequence(rangeFirst_);
    while (entry.Valid() && entry.sequence <= rangeLast_) {
        inRange_.Mark(nav.Record(entry));
        if (!nav.Next(entry)) break;
    }
}

// Marks every record and then takes the deleted ones out, returning how many stay active. When the
// index file's own count equals the physical count, the walk is saved.
std::int32_t TDataCursor::BuildActiveSet() {
    const std::int32_t count = GetPhysicalRecordCount();
    active_.SetCount(count);
    active_.SetAll();
    if (table_->IndexFile().GetActiveCount() == count) {
        // Every record is active: the hidden index holds none as deleted.
        assert(ForEachDeletedRecord([](std::int32_t) {}) == 0);
        return count;
    }
    std::int32_t deleted = 0;
    ForEachDeletedRecord([&](std::int32_t record) {
        // A deletion counts once, and only for a number inside the set. With 10 records and
        // entries for 4, 4 and 12, one record is unmarked and 9 is returned.
        if (record >= 1 && record <= active_.RecordCount() && active_.IsMarked(record)) {
            active_.Unmark(record);
            ++deleted;
        }
    });
    return count - deleted;
}

// Calls visit for each deleted record and returns the number of entries walked. The cursor's walk
// slot and key point to the hidden index meanwhile, and both are put back whether the walk ends
// normally or by an exception from visit.
std::int32_t TDataCursor::ForEachDeletedRecord(const std::function<void(std::int32_t)>& visit) {
    // The hidden index holds (deleted flag, record ID) for every record: the
    // records under flag 1 are the deleted ones.
    std::array<std::uint8_t, kDeletedRecordsKeySize> from{1, 0, 0, 0, 0};
    std::array<std::uint8_t, kDeletedRecordsKeySize> to{1, 255, 255, 255, 255};
    static const IndexKey deletedRecords = IndexKey::DeletedRecords();
    std::int32_t entries = 0;
    const int slot = walkSlot_;
    const IndexKey* key = walkKey_;
    // Both are switched before the navigator is made, since it is handed this cursor. The saved
    // values, not defaults, are restored, so a walk already under way goes on with its own slot
    // and key.
    walkSlot_ = kDeletedRecordsSlot;
    walkKey_ = &deletedRecords;
    try {
        IndexNavigator nav(table_->IndexFile(), *this, kDeletedRecordsKeySize);
        IndexEntry entry = nav.LowerBound(from.data());
        while (entry.Valid() && nav.CompareEntry(entry, to.data()) <= 0) {
            visit(nav.Record(entry));
            ++entries;
            if (!nav.Next(entry)) break;
        }
    } catch (...) {
        walkSlot_ = slot;
        walkKey_ = key;
        throw;
    }
    walkSlot_ = slot;
    walkKey_ = key;
    return entries;
}

// Lists the visible records in physical order. Under an index order that sequence would be wrong,
// so the result is nullopt, as it is when no sets are kept; an empty list means that the sets
// exist and nothing is visible.
std::optional<std::vector<std::uint32_t>> TDataCursor::VisibleRecords() {
    return Operate([&]() -> std::optional<std::vector<std::uint32_t>> {
        if (IndexOrder() || !recordSetActive_) return std::nullopt;
        std::vector<std::uint32_t> records;
        // A negative count is raised to 0 first, because the cast to an unsigned size would turn
        // -1 into a huge reservation.
        records.reserve(static_cast<std::size_t>(std::max(visibleCount_, 0)));
        std::int32_t position = 0;
        std::int32_t counter = 0;
        while (visible_.FindNext(position, 1, counter))
            records.push_back(static_cast<std::uint32_t>(position));
        return records;
    });
}

void TDataCursor::CountVisible() {
    CountVisible(std::nullopt);
}

// Draws visible_ from the active set, the range and each active filter. With active records 1, 2,
// 3 and 5, a range of 2, 3 and 5 and a filter of 3, 4 and 5, records 3 and 5 remain and the count
// is 2.
void TDataCursor::CountVisible(std::optional<std::int32_t> activeCount) {
    if (buildingSets_ || !recordSetActive_) return;
    const std::int32_t count = GetPhysicalRecordCount();
    if (count == 0) {
        visible_.SetCount(0);
        visibleCount_ = 0;
        return;
    }
    visible_.Assign(active_);
    bool narrowed = false;
    if (rangeActive_ && IndexOrder()) {
        visible_.AndWith(inRange_);
        narrowed = true;
    }
    for (auto& filter : filters_) {
        if (!filter->Active()) continue;
        // The filter's set is brought to the current record count first, so both sets have the
        // same length when they are combined.
        filter->Records().SetCount(count);
        visible_.AndWith(filter->Records());
        narrowed = true;
    }
    assert(!activeCount || *activeCount == active_.CountMarked());
    // A count handed in covers active records, so it holds only if neither a range nor a filter
    // narrowed the set. It then saves counting the marks.
    visibleCount_ = activeCount && !narrowed ? *activeCount : visible_.CountMarked();
}

// Brings the sets up to date for one stored record without a full rebuild. The sets grow to the
// present physical count first, since the record may lie beyond their old end.
void TDataCursor::AddRecordToSets(std::uint32_t n, std::span<const std::uint8_t> record) {
    if (!recordSetActive_) return;
    const std::int32_t count = GetPhysicalRecordCount();
    visible_.SetCount(count);
    if (count == 0) {
        inRange_.SetCount(0);
        active_.SetCount(0);
        return;
    }
    const auto number = static_cast<std::int32_t>(n);
    if (rangeActive_ && IndexOrder()) {
        inRange_.SetCount(count);
        std::vector<std::uint8_t> key(static_cast<std::size_t>(key_.KeySize()), 0);
        key_.BuildKey(record, key);
        // Membership is decided from the record's own key, with both ends of the range included. A
        // record whose key has moved outside must be unmarked, as it may carry a mark from before.
        if (CompareKeys(key.data(), startKey_.data()) >= 0 &&
            CompareKeys(key.data(), endKey_.data()) <= 0)
            inRange_.Mark(number);
        else
            inRange_.Unmark(number);
    }
    active_.SetCount(count);
    active_.Mark(number);
    for (auto& filter : filters_)
        if (filter->Active()) filter->RecordChanged(n, record);
    // Comes last, because it combines the active, range and filter sets changed above.
    CountVisible();
}

// Takes the record out of each set and adjusts the count by hand, so deleting does not recount the
// whole bitmap.
void TDataCursor::RemoveRecordFromSets(std::uint32_t n) {
    if (!recordSetActive_ || GetPhysicalRecordCount() == 0) return;
    const auto number = static_cast<std::int32_t>(n);
    if (rangeActive_) inRange_.Unmark(number);
    // The mark must be looked at before it is removed. A record hidden by a filter or range was
    // not counted, so the count stays as it is.
    if (visible_.IsMarked(number)) --visibleCount_;
    active_.Unmark(number);
    visible_.Unmark(number);
    for (auto& filter : filters_)
        if (filter->Active()) filter->RecordRemoved(n);
}

// Switches the cursor to the index found for the field. If there is none it returns false and the
// present order stays.
bool TDataCursor::FindIndexForField(int fieldNumber, bool caseInsensitive, bool anyCase) {
    RequireOpen();
    const int slot = IndexSlotForField(fieldNumber, caseInsensitive, anyCase, false);
    if (slot < 0) return false;
    SetIndexNumber(slot);
    return true;
}

// Counts without walking the entries, by subtracting index positions: a first entry at 12 and a
// last at 15 give 4. Both keys are included, and reversed keys or a cursor without an index order
// give 0.
std::int32_t TDataCursor::CountKeyRange(const std::uint8_t* from, const std::uint8_t* to) {
    if (!IndexOrder() || CompareKeys(from, to) > 0) return 0;
    return Operate([&] {
        IndexNavigator nav = Navigator();
        const IndexEntry first = nav.LowerBound(from);
        const IndexEntry last = nav.LastNotAbove(to);
        if (!first.Valid() || !last.Valid()) return std::int32_t{0};
        // If no key lies between the two, the first entry not below from comes right after the
        // last one not above to. Positions 8 and 7 then give 7 - 8 + 1 = 0.
        return std::max<std::int32_t>(0, last.sequence - first.sequence + 1);
    });
}

// Marks the records of all entries from one key to the other, both included. The bitmap is cleared
// but not sized here, so the caller must have sized it for the table. Reversed keys or no index
// order leave it empty.
void TDataCursor::CollectKeyRange(const std::uint8_t* from, const std::uint8_t* to,
                                  TRecordsBitmap& bitmap) {
    bitmap.ClearAll();
    if (!IndexOrder() || CompareKeys(from, to) > 0) return;
    Operate([&] {
        // Cleared once more inside the operation, so each run of this body starts without marks
        // from an earlier one.
        bitmap.ClearAll();
        IndexNavigator nav = Navigator();
        IndexEntry entry = nav.LowerBound(from);
        while (entry.Valid() && nav.CompareEntry(entry, to) <= 0) {
            bitmap.Mark(nav.Record(entry));
            if (!nav.Next(entry)) break;
        }
    });
}

namespace {

// A whole-number column compared with a whole-number constant.
bool IsWholeColumnComparison(const TExpToken& node) {
    // The column must stand on the left and the constant on the right; with the sides swapped, the
    // expression goes to the general evaluator.
    if (node.kind != ExpKind::Binary || !IsComparison(node.op) || !node.first || !node.second)
        return false;
    const TExpToken& column = *node.first;
    const TExpToken& constant = *node.second;
    return column.kind == ExpKind::Column && !column.first && !column.second && !column.third &&
           constant.kind == ExpKind::Constant && IsIntegerLikeType(column.resultType) &&
           IsIntegerLikeType(constant.resultType);
}

// Deleted records stay marked: the active set removes them.
template <typename Test>
bool KeptByTest(std::span<const std::byte> image, Test& test, std::uint32_t n) {
    if (image[record_layout::kDeletedFlag] != std::byte{0}) return true;
    return test({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()}, n);
}

}  // namespace

// Tests the marked records and clears those that fail. With topAnd the marks already present are
// the candidates, otherwise every record is: given marks 2 and 5 and a test that 5 and 7 pass, the
// result is 5 with topAnd and 5 and 7 without.
template <typename Test>
void TDataCursor::ScanIntoBitmap(TRecordsBitmap& bitmap, Test& test, bool topAnd, bool pin) {
    Operate([&] {
        const std::int32_t count = GetPhysicalRecordCount();
        bitmap.SetCount(count);
        if (!topAnd) bitmap.SetAll();
        TDataFile& data = table_->DataFile();
        TDataFile::Scan scan(data, this);
        bitmap.KeepMarked([&](std::int32_t n) {
            const auto number = static_cast<std::uint32_t>(n);
            if (pin) {
                TRecord* record = data.FetchRecord(this, number, true);
                // A record that cannot be had ends the scan with TableChanged. Treating it as
                // failing the test would quietly drop it from the set.
                if (record == nullptr) throw IndexNavigator::TableChanged{};
                // Releases the record after the test has returned or thrown, so the image stays
                // valid while it is being looked at.
                const platform::Finally release([&] { data.ReleaseRecord(record); });
                return KeptByTest(record->GetImage(), test, number);
            }
            // The test reads only the record's bytes: records are tested where
            // they were read, and only those kept join the cache.
            const std::optional<std::span<const std::byte>> image = scan.Image(number);
            if (!image) throw IndexNavigator::TableChanged{};
            const bool kept = KeptByTest(*image, test, number);
            if (kept) scan.Keep(number);
            return kept;
        });
    });
}

// Chooses among three ways, the cheapest first: comparing raw record bytes, evaluating one
// comparison on reused tokens, or running the whole expression for each record.
void TDataCursor::EvaluateIntoBitmap(TRecordsBitmap& bitmap, const TExpToken& expression,
                                     bool topAnd) {
    if (const std::optional<WholeNumberComparison> raw =
            WholeNumberComparison::For(expression, Table().Layout())) {
        // The test reads only the record's bytes and never the cache, so the
        // records need no pin while it looks at them.
        const auto test = [&raw](std::span<const std::uint8_t> record, std::uint32_t) {
            return raw->Holds(record);
        };
        ScanIntoBitmap(bitmap, test, topAnd, false);
        return;
    }
    if (IsWholeColumnComparison(expression)) {
        // The evaluator's own comparison on one column token read again for
        // each record, without new tokens per record.
        const ExpTokenPtr column = AllocToken();
        // A detached copy marked as a constant takes the value of each record in turn, so the
        // caller's expression tree stays unchanged.
        column->Assign(*expression.first);
        column->kind = ExpKind::Constant;
        column->parent = nullptr;
        const ExpTokenPtr result = AllocToken();
        result->Assign(expression);
        result->kind = ExpKind::Constant;
        result->parent = nullptr;
        const ValueFetch fetch = [this](std::span<const std::uint8_t> record, TExpToken& token) {
            FetchColumnValue(record, token);
        };
        EvaluationContext context;
        context.language = language_;
        // The context holds a pointer to fetch, so fetch has to live as long as the scan below
        // uses the context.
        context.fetch = &fetch;
        EvaluateIntoBitmap(
            bitmap,
            [&](std::span<const std::uint8_t> record, std::uint32_t) {
                // The column token must be refilled before each evaluation, as it still holds the
                // previous record's value.
                FetchColumnValue(record, *column);
                EvaluateBinary(expression.op, *column, *expression.second, context, *result);
                return IsTrueValue(*result);
            },
            topAnd);
        return;
    }
    EvaluateIntoBitmap(
        bitmap,
        [&](std::span<const std::uint8_t> record, std::uint32_t) {
            return EvaluatesTrue(expression, record);
        },
        topAnd);
}

// A test handed in from outside may use the cursor and its cache, so each record is pinned while
// the test runs.
void TDataCursor::EvaluateIntoBitmap(TRecordsBitmap& bitmap, const RecordTest& test, bool topAnd) {
    ScanIntoBitmap(bitmap, test, topAnd, true);
}

}  // namespace lks::tablestore
