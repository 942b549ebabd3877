/*
 * Keeps one list of record pointers per index, ordered by key, while the dataset owns the records
 * themselves. Compare reads the key bytes straight from the record images, and building, inserting
 * and searching all rely on it. Binary searches therefore need lists that match the current key
 * bytes, so ReplaceRecord has to run after a key field changes. TMemIndexDefs passes each added,
 * removed or changed record on to its indexes.
 */
#include "addresses/mem_index.h"

#include "addresses/mem_dataset.h"
#include "addresses/mem_dataset_error.h"
#include "dataset/dataset_error.h"
#include "dataset/dataset_text.h"
#include "platform/text_case.h"

#include <algorithm>
#include <cstring>

namespace lks::addresses {

using namespace platform;
using namespace dataset;

namespace {

// Copies the bytes because a field's offset in the image need not be aligned for T.
template <class T>
T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Text order: a-z fold to A-Z, bytes compare unsigned, the text ends at its zero byte; with a
// partial key only the key's own characters count.
int CompareText(const std::uint8_t* key, const std::uint8_t* other, std::size_t size,
                bool partial) {
    for (std::size_t i = 0; i < size; ++i) {
        // Tested before the bytes are compared, so a partial key "AB" equals "ABC"; without
        // partial, the key's zero byte sorts it before "ABC".
        if (partial && key[i] == 0) return 0;
        const std::uint8_t a = AsciiUpper(key[i]);
        const std::uint8_t b = AsciiUpper(other[i]);
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
    return 0;
}

}  // namespace

// ---- TMemIndexDef -------------------------------------------------------------------------

TMemIndexDef::TMemIndexDef(TMemIndexDefs* owner, TMemDataSet& dataSet, std::string_view name,
                           std::string_view fields, IndexOptions options)
    : owner_(owner), dataSet_(&dataSet), name_(name), fields_(fields), options_(options) {}

std::vector<std::string> TMemIndexDef::FieldNames() const {
    // An expression index yields no key fields, so its records all compare equal and Build leaves
    // them in source order.
    if (options_.Contains(IndexOption::Expression)) return {};
    return SplitNames(fields_);
}

bool TMemIndexDef::HasAnyField(const std::vector<std::string>& names) const {
    for (const std::string& mine : FieldNames()) {
        for (const std::string& name : names) {
            if (SameText(mine, name)) return true;
        }
    }
    return false;
}

const std::vector<TMemIndexDef::KeySlot>& TMemIndexDef::Slots() const {
    // Offsets are cached until the dataset's layout generation changes; generation 0 never counts
    // as cached.
    if (slotsGeneration_ != dataSet_->LayoutGeneration() || slotsGeneration_ == 0) {
        std::vector<KeySlot> slots;
        const TMemRecordLayout& layout = dataSet_->Layout();
        for (const std::string& name : FieldNames()) {
            const int i = layout.SlotIndexOf(name);
            if (i < 0) throw EMemDatasetError(EMemDatasetError::kFieldToIndexNotFound);
            const TMemFieldSlot& slot = layout.Slots[static_cast<std::size_t>(i)];
            slots.push_back(KeySlot{slot.Offset, slot.DataSize, slot.Type});
        }
        // Replaced only once every name has been resolved, so a missing field leaves the previous
        // slots in place.
        slots_ = std::move(slots);
        slotsGeneration_ = dataSet_->LayoutGeneration();
    }
    return slots_;
}

// The first field that differs decides. The arguments are not interchangeable under a partial key:
// the search key must be a, because CompareText takes the length from its first argument.
int TMemIndexDef::Compare(const std::uint8_t* a, const std::uint8_t* b) const {
    const bool partial = dataSet_->PartialKey();
    for (const KeySlot& s : Slots()) {
        const std::uint8_t* x = a + s.Offset;
        const std::uint8_t* y = b + s.Offset;
        int c = 0;
        switch (s.Type) {
            case FieldType::String:
            case FieldType::Bytes:
            case FieldType::Memo:
                c = CompareText(x, y, s.DataSize, partial);
                break;
            case FieldType::Smallint:
                c = Order(Load<std::int16_t>(x), Load<std::int16_t>(y));
                break;
            case FieldType::Word:
                c = Order(Load<std::uint16_t>(x), Load<std::uint16_t>(y));
                break;
            case FieldType::Boolean:
                // Every nonzero value counts as true, so 1 and -1 are equal keys.
                c = Order(Load<std::int16_t>(x) != 0, Load<std::int16_t>(y) != 0);
                break;
            case FieldType::Integer:
            case FieldType::Date:
            case FieldType::Time:
            case FieldType::AutoInc:
                c = Order(Load<std::int32_t>(x), Load<std::int32_t>(y));
                break;
            case FieldType::Float:
            case FieldType::Currency:
            case FieldType::DateTime:
                c = Order(Load<double>(x), Load<double>(y));
                break;
            default:
                break;  // BCD, BLOBs and cursors compare equal
        }
        // Reversing the sign here makes sorting, insertion and searching all follow the descending
        // order without code of their own.
        if (c != 0) return Descending() ? -c : c;
    }
    return 0;
}

void TMemIndexDef::Build(const TMemRecordList& source) {
    // Sorting a copy keeps the source order intact, and the index's own list is replaced only
    // after the sort has succeeded.
    TMemRecordList list = source;
    if (list.size() > 1) {
        Slots();  // raises before anything changes when a key field is missing
        // A stable sort keeps records with equal keys in source order.
        std::stable_sort(list.begin(), list.end(), [this](const MemRecord* a, const MemRecord* b) {
            return Compare(a->Buffer.Data.data(), b->Buffer.Data.data()) < 0;
        });
    }
    records_ = std::move(list);
}

void TMemIndexDef::Add(MemRecord* record) {
    // The filter order takes in only records that the filter accepts.
    if (FilterMark && !dataSet_->FilterAccepts(record)) return;
    // upper_bound places the record after those with an equal key, which matches what the stable
    // sort in Build gives for a record appended last.
    auto at = std::upper_bound(records_.begin(), records_.end(), record,
                               [this](const MemRecord* a, const MemRecord* b) {
                                   return Compare(a->Buffer.Data.data(), b->Buffer.Data.data()) < 0;
                               });
    records_.insert(at, record);
}

void TMemIndexDef::Remove(const MemRecord* record) {
    // Searches by pointer and not by key, so a record is found even if its key bytes have changed
    // since it was placed. A record the filter left out is simply not there.
    auto it = std::find(records_.begin(), records_.end(), record);
    if (it != records_.end()) records_.erase(it);
}

int TMemIndexDef::PositionOf(const MemRecord* record) const {
    // Among the records with an equal key first; a record whose key changed since it was
    // placed is found by the full walk.
    if (!FieldNames().empty() && !records_.empty()) {
        const std::uint8_t* key = record->Buffer.Data.data();
        auto first =
            std::lower_bound(records_.begin(), records_.end(), record,
                             [this](const MemRecord* a, const MemRecord* b) {
                                 return Compare(a->Buffer.Data.data(), b->Buffer.Data.data()) < 0;
                             });
        // Equal keys are adjacent, so the walk ends at the first different key; pointers tell
        // duplicates apart.
        for (auto it = first; it != records_.end() && Compare(key, (*it)->Buffer.Data.data()) == 0;
             ++it) {
            if (*it == record) return static_cast<int>(it - records_.begin());
        }
    }
    auto it = std::find(records_.begin(), records_.end(), record);
    return it == records_.end() ? -1 : static_cast<int>(it - records_.begin());
}

// Two binary searches bracket the records equal to the key. With keys 10, 20, 20, 30 and key 20,
// firstNotBelow is 1 and firstAbove is 3, so FirstEqual gives 1, LastEqual 2 and LastSmaller 0.
// With key 25 both are 3, so the equal modes give -1, FirstGreater 3 and LastSmaller 2.
int TMemIndexDef::Find(const std::uint8_t* key, FindMode mode) const {
    const auto n = static_cast<int>(records_.size());
    auto cmp = [&](int i) {
        return Compare(key, records_[static_cast<std::size_t>(i)]->Buffer.Data.data());
    };
    // First record not below the key, and first record above it.
    int lo = 0;
    int hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (cmp(mid) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int firstNotBelow = lo;
    // lo keeps its value, since the first record above the key cannot come before the first one
    // not below it.
    hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (cmp(mid) >= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int firstAbove = lo;
    const bool anyEqual = firstNotBelow < firstAbove;
    switch (mode) {
        case FindMode::FirstEqual:
            return anyEqual ? firstNotBelow : -1;
        case FindMode::LastEqual:
            return anyEqual ? firstAbove - 1 : -1;
        case FindMode::FirstGreater:
            // An equal record also qualifies here; -1 means that every record sorts before the
            // key.
            return firstNotBelow < n ? firstNotBelow : -1;
        case FindMode::LastSmaller:
            // Becomes -1 by itself when no record sorts before the key, and also for an empty
            // list.
            return firstNotBelow - 1;
    }
    return -1;
}

// For a list that is not sorted by this index: it tests the records one by one and returns the
// first match in the list's own order.
int TMemIndexDef::FindSequential(const TMemRecordList& list, const std::uint8_t* key) const {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (Compare(key, list[i]->Buffer.Data.data()) == 0) return static_cast<int>(i);
    }
    return -1;
}

// ---- TMemIndexDefs ------------------------------------------------------------------------

TMemIndexDefs::TMemIndexDefs(TMemDataSet& dataSet, const TMemRecordList* source)
    : dataSet_(dataSet), source_(source) {}

TMemIndexDef& TMemIndexDefs::Add(std::string_view name, std::string_view fields,
                                 IndexOptions options) {
    if (IndexOf(name) >= 0) DatabaseErrorFmt(msg::kDuplicateIndexName, {name});
    auto def = std::make_unique<TMemIndexDef>(this, dataSet_, name, fields, options);
    // Built before it joins the list, so a missing key field leaves the definitions unchanged.
    if (source_ != nullptr) def->Build(*source_);
    defs_.push_back(std::move(def));
    // The definitions are held by pointer, so this reference survives later additions and ends
    // when the definition is removed.
    return *defs_.back();
}

// Unlike Add, this neither checks for a duplicate name nor fills the index from the source; the
// caller has to see to both.
TMemIndexDef& TMemIndexDefs::AddBorrowed(std::string_view name, std::string_view fields,
                                         IndexOptions options) {
    defs_.push_back(std::make_unique<TMemIndexDef>(this, dataSet_, name, fields, options));
    return *defs_.back();
}

int TMemIndexDefs::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        if (SameText(defs_[i]->Name(), name)) return static_cast<int>(i);
    }
    return -1;
}

TMemIndexDef* TMemIndexDefs::Find(std::string_view name) {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : defs_[static_cast<std::size_t>(i)].get();
}

const TMemIndexDef* TMemIndexDefs::Find(std::string_view name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : defs_[static_cast<std::size_t>(i)].get();
}

TMemIndexDef* TMemIndexDefs::FindExact(std::string_view name) {
    for (auto& def : defs_) {
        // Case matters here, whereas IndexOf and Find ignore it.
        if (def->Name() == name) return def.get();
    }
    return nullptr;
}

void TMemIndexDefs::AddRecord(MemRecord* record) {
    for (auto& def : defs_) def->Add(record);
}

void TMemIndexDefs::RemoveRecord(const MemRecord* record) {
    for (auto& def : defs_) def->Remove(record);
}

void TMemIndexDefs::ReplaceRecord(MemRecord* record,
                                  const std::vector<std::string>& changedFields) {
    for (auto& def : defs_) {
        // An index that uses none of the changed fields keeps its order, so the record stays where
        // it is.
        if (!def->HasAnyField(changedFields)) continue;
        // Removing first avoids a second entry for the record and leaves the list sorted for the
        // binary search in Add.
        def->Remove(record);
        def->Add(record);
    }
}

void TMemIndexDefs::ClearRecords() {
    // Drops only the pointers; the definitions remain and can take records again.
    for (auto& def : defs_) def->Records().clear();
}

void TMemIndexDefs::RebuildAll() {
    // A list without a source only holds definitions, so there is nothing to build from.
    if (source_ == nullptr) return;
    for (auto& def : defs_) {
        // The range and filter orders hold a selection of the records; building them from the
        // whole source would bring back the excluded ones.
        if (def->Name() == kRangeIndexName || def->Name() == kFilterIndexName) continue;
        def->Build(*source_);
    }
}

}  // namespace lks::addresses
