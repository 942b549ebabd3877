#pragma once

// The filters of one dataset's cursor: a text filter compiled by the engine,
// a record filter that asks a callback, and the temporary search filter of a
// scan. They are the cursor's own filters, so the cursor's moves, counts,
// record numbers and seeks all see only the records they accept. Expression
// filters come ahead of callback filters; a callback is asked only about the
// records the expressions accept.

#include "tablestore/data_cursor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lks::tabledb {

using FilterId = int;

// One key field of a search: the field's number, its value in engine form
// (none for NULL) and how many leading characters count (0: all).
struct SearchTerm {
    int fieldNumber = 0;
    std::optional<std::vector<std::uint8_t>> value;
    int partialLength = 0;
};

class CursorFilters {
  public:
    using RecordTest = std::function<bool(std::span<const std::uint8_t> record)>;

    explicit CursorFilters(tablestore::TDataCursor& cursor) : cursor_(cursor) {}
    CursorFilters(const CursorFilters&) = delete;
    CursorFilters& operator=(const CursorFilters&) = delete;

    // A filter from an expression of the engine's filter language; expression
    // errors raise ELksEngineError. New filters start inactive.
    FilterId AddExpression(std::string_view text, bool noPartialCompare, bool caseInsensitive);
    FilterId AddCallback(RecordTest test);
    // Records whose key fields equal the terms (all of them).
    FilterId AddSearch(std::vector<SearchTerm> terms, bool caseInsensitive);
    // 10050 for a filter these filters do not hold.
    void Drop(FilterId filter);
    void Activate(FilterId filter);
    void Deactivate(FilterId filter);
    void DropAll();
    bool AnyActive() const;
    // Counts every change of the filters or their states, so that a copy of
    // the cursor can tell it is out of date.
    std::uint64_t Generation() const { return generation_; }

  private:
    FilterId Add(tablestore::TDataCursor::FilterOptions options);
    tablestore::TFilter* Find(FilterId filter) const;

    tablestore::TDataCursor& cursor_;
    std::map<FilterId, tablestore::TFilter*> filters_;
    FilterId lastId_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace lks::tabledb
