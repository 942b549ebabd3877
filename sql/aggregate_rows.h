#pragma once

// Folding the rows of a group into one row of the result table. Each built
// row carries, in its aggregate columns, its own share: COUNT 1 or 0, SUM,
// MIN and MAX the value (NULL for none), AVG the value as a float and 1 or 0
// in its hidden count column. Folding adds counts and sums, keeps the least
// and greatest values and leaves NULLs out; finishing divides the averages.
// Counts are 32-bit whatever the column's type; an average or sum of no
// values is NULL, a count 0.

#include <cstdint>
#include <span>
#include <vector>

#include "sql/query_clauses.h"
#include "tablestore/data_cursor.h"

namespace lks::sql {

class AggregateRows {
  public:
    // plainColumnsAgree: every row folded into a group holds the group's very bytes in its
    // stored plain (grouping) columns, so that copying them would change nothing.
    AggregateRows(tablestore::TDataCursor& result, const std::vector<TResultField>& columns,
                  bool plainColumnsAgree = false);

    // Into group the row (first: the group's own first row, left as it is).
    void Accumulate(bool first, std::span<const std::uint8_t> row,
                    std::span<std::uint8_t> group) const;
    // After the group's last row.
    void Finish(std::span<std::uint8_t> group) const;

  private:
    // Adds the row's count in `field` to the group's: in place when `inPlace` (the field's
    // descriptor) allows it, else through the field values.
    void AddCount(const tablestore::FieldDescriptor* inPlace, int field,
                  std::span<const std::uint8_t> row, std::span<std::uint8_t> group) const;
    // SUM, MIN, MAX or AVG's sum of the row's value into the group's.
    void Combine(const TResultField& column, int field, std::span<const std::uint8_t> row,
                 std::span<std::uint8_t> group) const;

    tablestore::TDataCursor& result_;
    const std::vector<TResultField>& columns_;
    // By column: a plain column whose stored bytes the grouping compared.
    std::vector<bool> agrees_;
    // By column: the field a COUNT, or an AVG's hidden count, adds to, when
    // it is read and written in place (nullptr: through the field values).
    std::vector<const tablestore::FieldDescriptor*> counts_;
};

}  // namespace lks::sql
