#pragma once

// The plan of one execution over a query's source tables. The condition
// tree (the WHERE clause with the JOIN conditions joined in by AND) is split
// at its top-level ANDs and each part is placed where it keeps its meaning:
// - a part over one table becomes a filter of that table's cursor, unless
//   the table is the empty-row side of an outer join and the part came from
//   the WHERE clause: that part is tested on each combined row;
// - a comparison between two tables links the later one to the one before
//   it: a join. An equality that an index of the later table serves reads
//   the records of the earlier table's value through that index, and the
//   join's other comparisons are tested on each record read; without one,
//   the join's filter on the later table's cursor is rebuilt from the
//   earlier table's current record. Parts of an outer join's ON clause stay
//   whole in that join;
// - any other part over several tables (an OR or NOT across tables) is tested
//   whole on each combined row.
// Combined rows are enumerated as nested loops in the plan's order; an outer
// join gives its table an empty row (all columns NULL) when nothing matches.
// Without outer joins the table with the fewest records after its filters
// leads, and each next table is one linked to those before it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sql/query_clauses.h"
#include "sql/source_columns.h"
#include "tablestore/filter.h"

namespace lks::sql {

class TSourceTable;

// A join into one table from the tables before it in the plan.
struct TTableJoin {
    TSourceTable* table = nullptr;
    bool outer = false;  // left outer: an empty row when nothing matches
    // Conditions over this table and tables before it, parts of the query's
    // tree. Without an index range they filter the table's cursor; with one
    // they are tested on each record the index gives.
    std::vector<const TExpToken*> conditions;
    // An equality served by an index of this table: the cursor takes the
    // index and, for each row before it, the range of that value.
    const TExpToken* rangeColumn = nullptr;  // this table's column
    const TExpToken* rangeValue = nullptr;   // the value it must equal
    std::vector<std::uint8_t> rangeKey;      // a record holding the value
    bool rangeEmpty = false;                 // no record can hold the value
    // The index is unique on that column alone: at most one record has the
    // value, and a key search finds it without a range on the cursor.
    bool keyLookup = false;
    // A joined table whose cursor has no filter: a key search finds the
    // first record of the value and the records after it are read while
    // they hold it, without a range on the cursor.
    bool keySearch = false;
    tablestore::TFilter* filter = nullptr;
    int rowsRead = 0;
    bool emptyRowGiven = false;
};

struct PlanSettings {
    bool noJoinOptimize = false;
    // Every part becomes a cursor filter (a live result, one source table).
    bool filtersOnly = false;
    // By source index: the table joined by a LEFT JOIN (its empty-row side).
    std::vector<bool> leftJoined;
    // Equalities on a unique index may be served by key searches; without
    // them the cursor of such a table holds the range of the value.
    bool keyLookups = true;
};

class JoinPlan {
  public:
    // The sources in the query's list order; the columns read their records.
    JoinPlan(std::vector<TSourceTable*> sources, const SourceColumns& columns);
    JoinPlan(const JoinPlan&) = delete;
    JoinPlan& operator=(const JoinPlan&) = delete;

    // Places the parts of a checked condition tree (nullptr: none) on the
    // sources, whose earlier filters the caller has dropped.
    void Place(const TExpToken* condition, const PlanSettings& settings);

    // Positions every source on the first / next combined row; false when
    // there is none. Rows are not yet tested against the per-row conditions.
    bool FirstRow();
    bool NextRow();
    bool RowConditionsHold() const;
    bool HasRowConditions() const { return !rowConditions_.empty(); }
    // One table read through its cursor's filters alone: its rows are the
    // records the cursor shows.
    bool ReadsOneTableThroughFilters() const;

    // Whether the plan may serve later executions of its query: one table,
    // no cursor filter holding this execution's values. Its key reads the
    // parameters' values again on each FirstRow.
    bool Reusable() const { return sources_.size() == 1 && !tableFilterPlaced_; }

    // The leading source of the nested loops.
    TSourceTable& Driving() const { return *levels_.front().table; }
    int LevelCount() const { return static_cast<int>(levels_.size()); }
    const TSourceTable& Level(int i) const { return *levels_[static_cast<std::size_t>(i)].table; }

  private:
    struct Part;
    std::vector<int> TablesOf(const TExpToken* node) const;
    void CollectTables(const TExpToken* node, std::vector<int>& tables) const;
    // Fails for a comparison between tables one of whose sides reads several.
    void RefuseSidesOverSeveralTables(const TExpToken* node) const;
    void OrderLevels(const std::vector<Part>& parts, const PlanSettings& settings);
    // A copy bound for a cursor filter: values converted, columns on the left.
    tablestore::ExpTokenPtr BoundForFilter(const TExpToken& tree) const;
    void AddTableFilter(TSourceTable& table, const std::vector<const TExpToken*>& conditions);
    // Takes from the conditions an equality of a column of the table that an
    // index serves, and makes the join use that index's range for it.
    void ChooseRange(TTableJoin& join, std::vector<const TExpToken*>& conditions);
    void SetRange(TTableJoin& join);
    // The value of the join's equality in its key record.
    void MakeRangeKey(TTableJoin& join);
    // The join's next record (fresh: its first for the rows before it);
    // false at the end.
    bool ReadJoined(TTableJoin& join, bool fresh);
    // The next record of the range's value, unchecked against the conditions.
    bool ReadNextOfValue(TTableJoin& join);
    bool ConditionsHold(const TTableJoin& join) const;
    // Sources without a chosen range read in natural order.
    void NaturalOrderWithoutRange();
    void RebuildJoinFilter(TTableJoin& join);
    bool Step(std::size_t level, bool fresh);
    bool Walk(std::size_t level, bool fresh);

    std::vector<TSourceTable*> sources_;
    const SourceColumns& columns_;
    std::vector<TTableJoin> levels_;
    std::vector<int> levelOf_;  // by source index
    std::vector<const TExpToken*> rowConditions_;
    bool keyLookups_ = true;
    bool tableFilterPlaced_ = false;
};

// An AND of copies of the conditions (nullptr for none).
tablestore::ExpTokenPtr AndOfCopies(const std::vector<const TExpToken*>& conditions);
// Puts the column of each comparison below AND, OR and NOT on the left.
void ColumnsLeft(TExpToken& tree);

}  // namespace lks::sql
