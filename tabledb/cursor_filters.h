#pragma once

// The filters of one dataset's cursor: a text filter made from an expression,
// a record filter that asks a callback, and the temporary search filter of a
// scan. Expression filters are asked ahead of callback filters.
//
// The dataset asks Accepts for every record it reads while a filter is
// active; a cursor that filters by itself as it moves would answer
// FiltersInCursor and leave Accepts to its record sets.

#include "tablestore/data_cursor.h"
#include "tablestore/exp_token.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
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

    virtual ~CursorFilters() = default;
    // A filter from an expression of the engine's filter language; expression
    // errors raise ELksEngineError. New filters start inactive.
    virtual FilterId AddExpression(std::string_view text, bool noPartialCompare,
                                   bool caseInsensitive) = 0;
    virtual FilterId AddCallback(RecordTest test) = 0;
    // Records whose key fields equal the terms (all of them).
    virtual FilterId AddSearch(std::vector<SearchTerm> terms, bool caseInsensitive) = 0;
    // 10050 for a filter these filters do not hold.
    virtual void Drop(FilterId filter) = 0;
    virtual void Activate(FilterId filter) = 0;
    virtual void Deactivate(FilterId filter) = 0;
    virtual void DropAll() = 0;
    virtual bool AnyActive() const = 0;
    // Whether the active filters take the record.
    virtual bool Accepts(std::span<const std::uint8_t> record) = 0;
};

// Filters evaluated beside the cursor, on each record the dataset reads.
std::unique_ptr<CursorFilters> MakeDatasetSideFilters(tablestore::TDataCursor& cursor);

}  // namespace lks::tabledb
