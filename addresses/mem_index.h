#pragma once

#include "addresses/mem_record.h"
#include "dataset/dataset_index_def.h"
#include "dataset/field_type.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {

class TMemDataSet;
class TMemIndexDefs;

// System index names: the range order and the filter order.
inline constexpr std::string_view kRangeIndexName = "@RANGE_INDEX";
inline constexpr std::string_view kFilterIndexName = "@FILTER_INDEX";
// Prefix of the order indexes that OrderBy and Locate create.
inline constexpr std::string_view kOrderByPrefix = "@ORDERBY_";

// One index of an in-memory table: a name, key fields ("LAST;FIRST"), options, and the
// dataset's records sorted by those fields.
class TMemIndexDef {
  public:
    enum class FindMode : std::uint8_t { FirstEqual, LastEqual, FirstGreater, LastSmaller };

    TMemIndexDef(TMemIndexDefs* owner, TMemDataSet& dataSet, std::string_view name,
                 std::string_view fields, dataset::IndexOptions options);

    TMemIndexDefs* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    const std::string& Fields() const { return fields_; }
    dataset::IndexOptions Options() const { return options_; }
    bool Descending() const { return options_.Contains(dataset::IndexOption::Descending); }
    // The key field names; none for an expression index.
    std::vector<std::string> FieldNames() const;
    bool HasAnyField(const std::vector<std::string>& names) const;

    // Records must pass the dataset's filter to enter (the filter order).
    bool FilterMark = false;
    bool RangeMark = false;

    const TMemRecordList& Records() const { return records_; }
    TMemRecordList& Records() { return records_; }

    // Orders two record images (or a key image and a record image) by this index: -1, 0, 1.
    // A key field the dataset lacks raises "Field to index not found".
    int Compare(const std::uint8_t* a, const std::uint8_t* b) const;
    // The list becomes a copy of `source`, sorted (records with equal keys keep their order).
    void Build(const TMemRecordList& source);
    // Inserts after every record with an equal key (filter-marked lists test the filter).
    void Add(MemRecord* record);
    void Remove(const MemRecord* record);
    // Position of a record in the list, -1 when it is not there.
    int PositionOf(const MemRecord* record) const;
    // Binary search for a key image; -1 when the mode finds nothing.
    int Find(const std::uint8_t* key, FindMode mode) const;
    // First record of `list` equal to the key by this index's fields, searched in list order.
    int FindSequential(const TMemRecordList& list, const std::uint8_t* key) const;

  private:
    struct KeySlot {
        std::size_t Offset;
        std::size_t DataSize;
        dataset::FieldType Type;
    };
    const std::vector<KeySlot>& Slots() const;

    TMemIndexDefs* owner_;
    TMemDataSet* dataSet_;
    std::string name_;
    std::string fields_;
    dataset::IndexOptions options_;
    TMemRecordList records_;
    mutable std::vector<KeySlot> slots_;
    mutable std::uint64_t slotsGeneration_ = 0;
};

// The indexes of one in-memory table. The live list is bound to the natural order and keeps
// every index's records current; the saved list only holds definitions.
class TMemIndexDefs {
  public:
    TMemIndexDefs(TMemDataSet& dataSet, const TMemRecordList* source);

    // Adds an index; its list is built from the natural order (none for the saved list).
    // "Duplicate index name '%s'" when the name (case-insensitive) is taken.
    TMemIndexDef& Add(std::string_view name, std::string_view fields,
                      dataset::IndexOptions options);

    int Count() const { return static_cast<int>(defs_.size()); }
    const TMemIndexDef& operator[](int i) const { return *defs_.at(static_cast<std::size_t>(i)); }
    TMemIndexDef& operator[](int i) { return *defs_.at(static_cast<std::size_t>(i)); }
    int IndexOf(std::string_view name) const;  // case-insensitive; -1 when missing
    TMemIndexDef* Find(std::string_view name);
    const TMemIndexDef* Find(std::string_view name) const;
    bool BoundToRecords() const { return source_ != nullptr; }

    // The range and the filter index, when one exists, and the index each was built on.
    TMemIndexDef* RangeIndex() { return FindExact(kRangeIndexName); }
    TMemIndexDef* FilterIndex() { return FindExact(kFilterIndexName); }
    std::string RangeBuiltOn;
    std::string FilterBuiltOn;

  private:
    friend class TMemDataSet;

    TMemIndexDef* FindExact(std::string_view name);
    TMemIndexDef& AddBorrowed(std::string_view name, std::string_view fields,
                              dataset::IndexOptions options);
    void Delete(int index) { defs_.erase(defs_.begin() + index); }
    void Clear() { defs_.clear(); }
    // Keeping every list current.
    void AddRecord(MemRecord* record);
    void RemoveRecord(const MemRecord* record);
    void ReplaceRecord(MemRecord* record, const std::vector<std::string>& changedFields);
    void ClearRecords();
    void RebuildAll();

    TMemDataSet& dataSet_;
    const TMemRecordList* source_;
    std::vector<std::unique_ptr<TMemIndexDef>> defs_;
};

}  // namespace lks::addresses
