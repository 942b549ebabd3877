#pragma once

// Sorts the records of a table without indexes in place, inside its data
// file: in memory when every record is in the record cache, otherwise by an
// external merge sort through run files in the session's private folder.
// Distinct mode drops records whose key fields equal their predecessor's;
// group mode folds each run of equal keys into one record through the
// caller's callbacks. Records with equal keys keep their physical order.

#include "tablestore/data_file.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/index_file.h"
#include "tablestore/table_language.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lks::tablestore {

struct SortField {
    int fieldNumber = 0;
    bool descending = false;
};

// The caller's grouping steps, on record images.
struct GroupCallbacks {
    // first: prepare target (the source itself) as a new group's record;
    // otherwise add source into the group's record target.
    std::function<void(bool first, std::span<const std::uint8_t> source,
                       std::span<std::uint8_t> target)>
        aggregate;
    // Completes a group's record after its last member.
    std::function<void(std::span<std::uint8_t> record)> finalize;
    // Whether a completed group's record is kept.
    std::function<bool(std::span<const std::uint8_t> record)> having;
};

struct SortRequest {
    std::vector<SortField> fields;
    bool distinct = false;
    bool caseInsensitive = false;
    GroupCallbacks group;  // group mode when aggregate is set
};

class TableSorter {
  public:
    // Records per run: about 2 MB of them, at most this many.
    static constexpr int kMaxRunRecords = 8191;
    static constexpr int kRunBytes = 2097120;

    // Run files go to the folder (an in-memory table's stay in memory).
    TableSorter(TDataFile& data, TIndexFile& index, const RecordLayout& layout,
                const TableLanguage& language, std::string runFolder);

    void Sort(const SortRequest& request);
    // Run files the last external sort used (none in memory).
    int RunCount() const { return runCount_; }

  private:
    class Output;
    class KeyBuilder;
    void SortInMemory(const KeyBuilder& keys, Output& output);
    void SortThroughRuns(const KeyBuilder& keys, Output& output);

    TDataFile& data_;
    TIndexFile& index_;
    const RecordLayout& layout_;
    const TableLanguage& language_;
    std::string runFolder_;
    int runCount_ = 0;
};

}  // namespace lks::tablestore
