/*
 * Plans how the tables of a query are read together and then steps through the joined rows as
 * nested loops, one level for each table. Place splits the condition at its top-level ANDs and
 * settles each part as a cursor filter, an index range, a condition of one level or a row
 * condition. FirstRow and NextRow then walk the levels, where a deeper level starts afresh for
 * each row of the level above it. Place must run before FirstRow, and FirstRow before NextRow. Row
 * conditions are not part of the walk: the caller tests them with RowConditionsHold on each row.
 */
#include "sql/join_plan.h"

#include <algorithm>
#include <limits>

#include "sql/result_values.h"
#include "sql/source_table.h"
#include "sql/sql_error.h"
#include "tablestore/exp_tree.h"
#include "tablestore/expression_binder.h"
#include "tablestore/expression_type_rules.h"
#include "tablestore/index_descriptor.h"
#include "tablestore/index_file.h"

namespace lks::sql {

using tablestore::ExpKind;
using tablestore::ExpOp;
using tablestore::ExpTokenPtr;

namespace {

bool IsAnd(const TExpToken* node) {
    return node != nullptr && node->kind == ExpKind::Binary && node->op == ExpOp::And;
}

// The parts of a tree below its top-level ANDs.
void SplitAnd(const TExpToken* node, std::vector<const TExpToken*>& parts) {
    // For a AND (b OR c) AND d the parts are a, b OR c, and d, in that order; an OR stays whole.
    // The parts are pointers into the caller's tree, and the plan keeps them in its levels and row
    // conditions, so the tree must outlive the plan.
    if (node == nullptr) return;
    if (IsAnd(node)) {
        SplitAnd(node->first.get(), parts);
        SplitAnd(node->second.get(), parts);
        return;
    }
    parts.push_back(node);
}

// Marked by the parser as part of an outer join's ON clause.
bool FromOuterJoin(const TExpToken* node) {
    if (node == nullptr) return false;
    if (node->sqlMark1 == static_cast<std::uint8_t>(JoinType::LeftOuter) ||
        node->sqlMark1 == static_cast<std::uint8_t>(JoinType::RightOuter))
        return true;
    // The mark may sit on a node deep inside the part, so the whole subtree is searched.
    // FromJoinClause, by contrast, looks at the part's top node alone.
    return FromOuterJoin(node->first.get()) || FromOuterJoin(node->second.get()) ||
           FromOuterJoin(node->third.get()) || FromOuterJoin(node->next.get());
}

bool FromJoinClause(const TExpToken* node) {
    return node != nullptr && node->sqlMark2 != 0;
}

// Column nodes of other tables become constants holding their current values.
void SubstituteOtherColumns(TExpToken& node, const TSourceTable* table) {
    if (node.kind == ExpKind::Column && node.sqlPointer != table) {
        // Reads the value while the node still names its source and field; the lines below wipe
        // both. With 7 as the current value of t1.a, the condition t1.a = t2.b becomes 7 = t2.b
        // for table t2.
        ReadSourceColumn(node);
        node.kind = ExpKind::Constant;
        node.fieldNumber = 0;
        node.sqlPointer = nullptr;
        node.columnName.clear();
        node.tableName.clear();
        node.cameFromString = false;
        return;
    }
    for (TExpToken* link : {node.first.get(), node.second.get(), node.third.get(), node.next.get()})
        if (link != nullptr) SubstituteOtherColumns(*link, table);
}

// A bound copy holds the parameters' values of this execution: to the
// cursor's filter they are constants, which an index can serve.
void ParametersAsConstants(TExpToken& node) {
    node.isParameter = false;
    for (TExpToken* link : {node.first.get(), node.second.get(), node.third.get(), node.next.get()})
        if (link != nullptr) ParametersAsConstants(*link);
}

}  // namespace

// Works on copies because binding and substitution change trees, while the originals are needed
// again for the next row. An empty list gives a null tree, so callers that dereference the result
// first make sure there is a condition.
ExpTokenPtr AndOfCopies(const std::vector<const TExpToken*>& conditions) {
    ExpTokenPtr tree;
    for (const TExpToken* condition : conditions)
        AndInto(tree, tablestore::CopyExpression(condition));
    return tree;
}

// Turns 5 < t.a into t.a > 5, swapping the sides and mirroring the operator together so the
// meaning stays. Comparisons with a column on the left, or with none at all, are left alone. The
// search goes down through AND, OR and NOT.
void ColumnsLeft(TExpToken& tree) {
    if (tree.kind == ExpKind::Binary && (tree.op == ExpOp::And || tree.op == ExpOp::Or)) {
        if (tree.first) ColumnsLeft(*tree.first);
        if (tree.second) ColumnsLeft(*tree.second);
        return;
    }
    if (tree.kind == ExpKind::Unary && tree.op == ExpOp::Not) {
        if (tree.first) ColumnsLeft(*tree.first);
        return;
    }
    if (tree.kind != ExpKind::Binary || !tablestore::IsComparison(tree.op) || !tree.first ||
        !tree.second)
        return;
    if (tablestore::ContainsColumnReference(tree.second.get()) &&
        !tablestore::ContainsColumnReference(tree.first.get())) {
        std::swap(tree.first, tree.second);
        tree.op = tablestore::MirroredComparison(tree.op);
    }
}

// One top-level part of the condition and the sources it reads.
struct JoinPlan::Part {
    const TExpToken* node = nullptr;
    std::vector<int> tables;  // source indexes, ascending
    bool outerJoin = false;   // from an outer join's ON clause
    bool joinClause = false;  // from any ON clause
    // A comparison whose two sides each read one table, two tables in all.
    bool twoTableComparison = false;
};

JoinPlan::JoinPlan(std::vector<TSourceTable*> sources, const SourceColumns& columns)
    : sources_(std::move(sources)), columns_(columns) {}

// Adds each source once, in the order met. Columns whose source is not in this plan's list are
// passed over.
void JoinPlan::CollectTables(const TExpToken* node, std::vector<int>& tables) const {
    if (node == nullptr) return;
    if (node->kind == ExpKind::Column && node->sqlPointer != nullptr) {
        const auto it = std::find(sources_.begin(), sources_.end(),
                                  static_cast<TSourceTable*>(node->sqlPointer));
        if (it != sources_.end()) {
            const int index = static_cast<int>(it - sources_.begin());
            if (std::find(tables.begin(), tables.end(), index) == tables.end())
                tables.push_back(index);
        }
    }
    CollectTables(node->first.get(), tables);
    CollectTables(node->second.get(), tables);
    CollectTables(node->third.get(), tables);
    CollectTables(node->next.get(), tables);
}

std::vector<int> JoinPlan::TablesOf(const TExpToken* node) const {
    std::vector<int> tables;
    CollectTables(node, tables);
    // Sorted by position in the source list, so that front is the earliest table and back the
    // latest; Place relies on this to find the empty-row side of an outer join.
    std::sort(tables.begin(), tables.end());
    return tables;
}

// A comparison between tables links one table to another: each of its sides
// reads one table. Comparisons are looked for where a join could take them:
// below ANDs, and below the ORs and NOTs of an outer join's ON clause.
void JoinPlan::RefuseSidesOverSeveralTables(const TExpToken* node) const {
    if (node == nullptr) return;
    if (node->kind == ExpKind::Binary && tablestore::IsComparison(node->op)) {
        // Applies only when both sides read columns: t1.a + t2.b = t3.c is refused, while t1.a +
        // t2.b = 5 passes and later becomes a row condition.
        if (tablestore::ContainsColumnReference(node->first.get()) &&
            tablestore::ContainsColumnReference(node->second.get()) &&
            (TablesOf(node->first.get()).size() > 1 || TablesOf(node->second.get()).size() > 1))
            SignalSqlError(
                "The join condition cannot contain multiple table correlation names in either "
                "the left or right operand in WHERE or JOIN clause");
        return;
    }
    const bool and_ = IsAnd(node);
    const bool orOrNot = (node->kind == ExpKind::Binary && node->op == ExpOp::Or) ||
                         (node->kind == ExpKind::Unary && node->op == ExpOp::Not);
    // An OR or NOT outside an outer join is not entered, since such a part is tested as a whole on
    // the finished row.
    if (and_ || (orOrNot && FromOuterJoin(node))) {
        RefuseSidesOverSeveralTables(node->first.get());
        RefuseSidesOverSeveralTables(node->second.get());
    }
}

void JoinPlan::Place(const TExpToken* condition, const PlanSettings& settings) {
    std::vector<const TExpToken*> nodes;
    SplitAnd(condition, nodes);
    std::vector<Part> parts;
    for (const TExpToken* node : nodes) {
        Part part;
        part.node = node;
        part.tables = TablesOf(node);
        part.outerJoin = FromOuterJoin(node);
        part.joinClause = FromJoinClause(node);
        if (node->kind == ExpKind::Binary && tablestore::IsComparison(node->op) &&
            part.tables.size() == 2) {
            // Each side must read exactly one table. t1.a = t2.b + 1 qualifies; t1.a - t2.b = 0
            // reads two tables as well, but both on its left side, and does not.
            const std::vector<int> left = TablesOf(node->first.get());
            const std::vector<int> right = TablesOf(node->second.get());
            // Sides of one kind only: a join's filter converts the value of
            // the earlier table to the type of the later one's column.
            const auto kind = [](std::uint8_t type) {
                // Integer-like types all count as one kind, so two different ones still match;
                // other types must be identical.
                return tablestore::IsIntegerLikeType(type) ? std::uint8_t{0} : type;
            };
            part.twoTableComparison =
                left.size() == 1 && right.size() == 1 && left != right &&
                kind(node->first->resultType) == kind(node->second->resultType);
        }
        parts.push_back(std::move(part));
    }

    keyLookups_ = settings.keyLookups;
    const std::size_t count = sources_.size();
    // Comes before the ranges are cancelled and filters are added, so a refused condition leaves
    // the cursors as they were.
    if (!settings.filtersOnly && count > 1)
        for (const Part& part : parts) RefuseSidesOverSeveralTables(part.node);
    // Whole tables, until a range is chosen below.
    for (TSourceTable* source : sources_)
        if (source->Cursor().RangeActive()) source->Cursor().CancelRange();
    if (settings.filtersOnly || count == 1) {
        // One table: everything filters it, or an index range serves an equality.
        levels_.assign(1, TTableJoin{});
        levels_[0].table = sources_.front();
        levelOf_.assign(count, 0);
        std::vector<const TExpToken*> conditions;
        conditions.reserve(parts.size());
        for (const Part& part : parts) conditions.push_back(part.node);
        // Must precede the filter: ChooseRange takes the equality it serves out of the list, and
        // only the remaining conditions go to the cursor's filter. If that equality was the only
        // condition, no filter is added.
        if (!settings.filtersOnly) ChooseRange(levels_[0], conditions);
        NaturalOrderWithoutRange();
        if (!conditions.empty()) AddTableFilter(*sources_.front(), conditions);
        // Runs only for filtersOnly with several sources. The others become levels in list order
        // without conditions, since every part has gone to the first source.
        for (std::size_t i = 1; i < count; ++i) {
            TTableJoin join;
            join.table = sources_[i];
            levelOf_[i] = static_cast<int>(levels_.size());
            levels_.push_back(join);
        }
        return;
    }

    // The empty-row side of each outer join: the later table of its ON parts
    // over several tables (in list order, where a RIGHT JOIN put its table first).
    std::vector<bool> outerTarget(count, false);
    bool anyOuter = false;
    for (std::size_t i = 0; i < count && i < settings.leftJoined.size(); ++i) {
        if (settings.leftJoined[i]) outerTarget[i] = anyOuter = true;
    }
    // For a LEFT JOIN b ON a.x = b.x the part reads sources 0 and 1, so b at position 1 becomes
    // the empty-row side.
    for (const Part& part : parts) {
        if (part.outerJoin && part.tables.size() >= 2) {
            outerTarget[static_cast<std::size_t>(part.tables.back())] = true;
            anyOuter = true;
        }
    }

    // Filters first: they decide the order.
    std::vector<std::vector<const TExpToken*>> tableConditions(count);
    for (const Part& part : parts) {
        if (part.tables.size() != 1) continue;
        const auto table = static_cast<std::size_t>(part.tables.front());
        // A WHERE condition on the empty-row side must wait for the joined row. With WHERE b.y = 3
        // and a single matching b record whose y is 4, a filter would hide that record and the
        // join would give an empty row in its place. From an ON clause that is the wanted result,
        // so those parts do filter the table.
        if (outerTarget[table] && !part.joinClause) {
            rowConditions_.push_back(part.node);
        } else {
            tableConditions[table].push_back(part.node);
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        if (!tableConditions[i].empty()) AddTableFilter(*sources_[i], tableConditions[i]);

    PlanSettings order = settings;
    // An empty-row side must come after the tables it is matched against. Ordering by size could
    // put it first, so any outer join keeps the list order.
    if (anyOuter) order.noJoinOptimize = true;
    OrderLevels(parts, order);
    // OrderLevels builds the levels from scratch, so the mark can be set only after it.
    for (std::size_t i = 0; i < count; ++i)
        if (outerTarget[i]) levels_[static_cast<std::size_t>(levelOf_[i])].outer = true;

    // Settles the remaining parts at the level where the last of their tables gets its row; before
    // that they cannot be evaluated. Parts without any table, such as a comparison of constants,
    // are left to the finished row.
    for (const Part& part : parts) {
        if (part.tables.empty()) {
            rowConditions_.push_back(part.node);
            continue;
        }
        if (part.tables.size() == 1) continue;
        // The table that comes last in the plan.
        int last = part.tables.front();
        // Compares levels, not list positions. If the order is source 2, 1, 0, a part that reads
        // sources 0 and 2 belongs to source 0, which sits at level 2.
        for (int table : part.tables)
            if (levelOf_[static_cast<std::size_t>(table)] >
                levelOf_[static_cast<std::size_t>(last)])
                last = table;
        TTableJoin& join =
            levels_[static_cast<std::size_t>(levelOf_[static_cast<std::size_t>(last)])];
        const bool targetIsOuter = outerTarget[static_cast<std::size_t>(last)];
        // The ON condition of an outer join, whatever its shape, decides whether a record counts
        // as a match. Tested only on the finished row, a failing condition would drop the row
        // instead of leading to the empty one.
        if (part.outerJoin && targetIsOuter) {
            join.outer = true;
            join.conditions.push_back(part.node);
        } else if (part.twoTableComparison && !targetIsOuter) {
            join.conditions.push_back(part.node);
        } else {
            // Includes WHERE parts over several tables that end at an empty-row side: they have to
            // see the row after the empty values have been filled in.
            rowConditions_.push_back(part.node);
        }
    }
    // Level 0 is passed over because no earlier table could supply a value for its range.
    for (std::size_t level = 1; level < levels_.size(); ++level) {
        TTableJoin& join = levels_[level];
        ChooseRange(join, join.conditions);
        // With a filter on the cursor a search could pass over many hidden
        // records; the range bounds that walk.
        join.keySearch = join.rangeColumn != nullptr && !join.keyLookup &&
                         join.table->Cursor().FilterCount() == 0;
    }
    NaturalOrderWithoutRange();
}

// Runs after the ranges have been chosen, since a level's rangeColumn is what keeps its cursor on
// an index. A cursor left on an index for any other reason goes back to natural order.
void JoinPlan::NaturalOrderWithoutRange() {
    for (TSourceTable* source : sources_) {
        const bool ranged =
            std::any_of(levels_.begin(), levels_.end(), [source](const TTableJoin& join) {
                return join.table == source && join.rangeColumn != nullptr;
            });
        tablestore::TDataCursor& cursor = source->Cursor();
        if (!ranged && cursor.GetIndexNumber() != tablestore::TDataCursor::kNaturalOrder)
            cursor.SetIndexNumber(tablestore::TDataCursor::kNaturalOrder);
    }
}

// Takes the first equality that an index of this level's table can serve, records its column and
// value in the join and removes it from the conditions. If none fits, the join and the list stay
// as they were.
void JoinPlan::ChooseRange(TTableJoin& join, std::vector<const TExpToken*>& conditions) {
    tablestore::TDataCursor& cursor = join.table->Cursor();
    for (auto it = conditions.begin(); it != conditions.end(); ++it) {
        const TExpToken& node = **it;
        if (node.kind != ExpKind::Binary || node.op != ExpOp::Equal || !node.first || !node.second)
            continue;
        // The column may stand on either side. For table t2 and t1.a = t2.b, the first turn finds
        // a column of another table, and the second takes t2.b as the column and t1.a as the
        // value.
        for (int side = 0; side < 2; ++side) {
            const TExpToken& column = side == 0 ? *node.first : *node.second;
            const TExpToken& value = side == 0 ? *node.second : *node.first;
            if (column.kind != ExpKind::Column || column.sqlPointer != join.table) continue;
            // Whole numbers, dates and times key as they compare.
            const std::uint8_t type = column.resultType;
            const bool keyed = tablestore::IsIntegerLikeType(type) ||
                               type == tablestore::exptype::Date ||
                               type == tablestore::exptype::Time;
            const bool valueFits =
                tablestore::IsIntegerLikeType(value.resultType) || value.resultType == type;
            if (!keyed || !valueFits) continue;
            // The value reads only tables before this one.
            std::vector<int> tables;
            CollectTables(&value, tables);
            const auto self = std::find(sources_.begin(), sources_.end(), join.table);
            // A value that reads this same table, as in t2.b = t2.c, is not known until the record
            // has been read, so it cannot form the key.
            if (std::find(tables.begin(), tables.end(),
                          static_cast<int>(self - sources_.begin())) != tables.end())
                continue;
            if (!cursor.FindIndexForField(column.fieldNumber, false, true)) continue;
            // These point at nodes of the condition tree, not into the list, so they stay valid
            // when the entry is erased below.
            join.rangeColumn = &column;
            join.rangeValue = &value;
            // As long as a whole record, because MakeRangeKey writes the value at the field's
            // place in a record.
            join.rangeKey.assign(cursor.GetRecordSize(), 0);
            const tablestore::IndexDescriptor& index =
                cursor.Table().IndexFile().GetIndexDescriptor(cursor.GetIndexNumber());
            // Only a unique index on this single field promises at most one record for a value.
            // With a unique index on two fields, several records may share the first.
            join.keyLookup = keyLookups_ && index.unique && index.ListedFieldCount() == 1;
            // Erasing invalidates the iterator, so the search ends here; at most one equality is
            // served by the index.
            conditions.erase(it);
            return;
        }
    }
}

void JoinPlan::MakeRangeKey(TTableJoin& join) {
    tablestore::TDataCursor& cursor = join.table->Cursor();
    // Evaluated against the current rows of the earlier levels, so the key has to be made again
    // whenever one of them moves.
    const ExpTokenPtr value = columns_.Evaluate(*join.rangeValue);
    cursor.ClearRecordBuffer(join.rangeKey);
    const tablestore::TableLanguage& language = tablestore::LanguageOf(columns_.Context());
    // A value that cannot be written to the field marks the range as empty, and the level then
    // reads no record for it.
    join.rangeEmpty = !WriteFieldToken(cursor, join.rangeColumn->fieldNumber, join.rangeKey, *value,
                                       language.Settings());
}

void JoinPlan::SetRange(TTableJoin& join) {
    MakeRangeKey(join);
    tablestore::TDataCursor& cursor = join.table->Cursor();
    tablestore::KeySource key;
    // The same key is both bounds and covers one field. On an index over two fields, a value of 7
    // takes in every record whose first field is 7, whatever the second holds.
    key.bytes = join.rangeKey;
    key.fieldCount = 1;
    cursor.SetRange(key, key);
}

void JoinPlan::OrderLevels(const std::vector<Part>& parts, const PlanSettings& settings) {
    const std::size_t count = sources_.size();
    std::vector<std::size_t> order;
    if (settings.noJoinOptimize) {
        for (std::size_t i = 0; i < count; ++i) order.push_back(i);
    } else {
        std::vector<std::int32_t> records(count);
        for (std::size_t i = 0; i < count; ++i) records[i] = sources_[i]->Cursor().GetRecordCount();
        std::vector<bool> placed(count, false);
        // True when some part reads both this table and one already placed, so that the table can
        // be matched on entry and need not be combined with every row so far.
        const auto linked = [&](std::size_t table) {
            for (const Part& part : parts) {
                if (part.tables.size() < 2) continue;
                bool reads = false;
                bool readsPlaced = false;
                for (int t : part.tables) {
                    if (static_cast<std::size_t>(t) == table)
                        reads = true;
                    else if (placed[static_cast<std::size_t>(t)])
                        readsPlaced = true;
                }
                if (reads && readsPlaced) return true;
            }
            return false;
        };
        while (order.size() < count) {
            std::size_t best = count;
            // A table linked to those placed, the smallest; else the smallest.
            for (int pass = 0; pass < 2 && best == count; ++pass) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (placed[i] || (pass == 0 && (order.empty() || !linked(i)))) continue;
                    if (best == count || records[i] < records[best]) best = i;
                }
            }
            placed[best] = true;
            order.push_back(best);
        }
    }
    levelOf_.assign(count, 0);
    levels_.clear();
    for (std::size_t i : order) {
        levelOf_[i] = static_cast<int>(levels_.size());
        TTableJoin join;
        join.table = sources_[i];
        levels_.push_back(join);
    }
}

ExpTokenPtr JoinPlan::BoundForFilter(const TExpToken& tree) const {
    tablestore::BindSettings bind;
    bind.noPartialCompare = true;
    bind.evaluation = columns_.Context();
    // Binding gives a new tree, and the changes that follow are made to that one. The sides are
    // turned last, on the form the cursor will receive.
    ExpTokenPtr bound = tablestore::BindExpression(tree, bind);
    ParametersAsConstants(*bound);
    ColumnsLeft(*bound);
    return bound;
}

// The list must not be empty, as the joined tree is dereferenced at once.
void JoinPlan::AddTableFilter(TSourceTable& table,
                              const std::vector<const TExpToken*>& conditions) {
    ExpTokenPtr bound = BoundForFilter(*AndOfCopies(conditions));
    tablestore::TDataCursor::FilterOptions options;
    options.tree = tablestore::FilterTree(std::move(bound));
    tablestore::TDataCursor& cursor = table.Cursor();
    cursor.ActivateFilter(cursor.AddFilter(std::move(options)));
    tableFilterPlaced_ = true;
}

// Called each time a level without a range starts afresh. Other tables' columns become their
// present values before binding, so the cursor's filter reads only its own table. The first call
// adds the filter and later calls replace its expression; adding one each time would pile up
// filters for rows already passed.
void JoinPlan::RebuildJoinFilter(TTableJoin& join) {
    ExpTokenPtr tree = AndOfCopies(join.conditions);
    SubstituteOtherColumns(*tree, join.table);
    ExpTokenPtr bound = BoundForFilter(*tree);
    tablestore::TDataCursor& cursor = join.table->Cursor();
    if (join.filter == nullptr) {
        tablestore::TDataCursor::FilterOptions options;
        options.tree = tablestore::FilterTree(std::move(bound));
        join.filter = cursor.AddFilter(std::move(options));
        cursor.ActivateFilter(join.filter);
    } else {
        cursor.UpdateFilterExpression(tablestore::FilterTree(std::move(bound)), join.filter);
    }
}

// Needed for levels read through an index, whose leftover conditions are not in a cursor filter.
// Levels without a range have theirs in the join filter and do not come here.
bool JoinPlan::ConditionsHold(const TTableJoin& join) const {
    for (const TExpToken* condition : join.conditions)
        if (!columns_.Holds(*condition)) return false;
    return true;
}

bool JoinPlan::ReadNextOfValue(TTableJoin& join) {
    // An empty range has no records, and a key lookup has already given its only one.
    if (join.rangeEmpty || join.keyLookup) return false;
    if (join.keySearch) return join.table->ReadNextOfKey(join.rangeKey);
    return join.table->ReadNext();
}

// With fresh set, finds the first record that matches the current rows of the earlier levels;
// otherwise the next one for those same rows.
bool JoinPlan::ReadJoined(TTableJoin& join, bool fresh) {
    TSourceTable& table = *join.table;
    if (join.rangeColumn == nullptr) {
        if (fresh) {
            // The filter must carry the new values before the table is rewound and read; otherwise
            // records would be chosen by the preceding row's values.
            if (!join.conditions.empty()) RebuildJoinFilter(join);
            table.Rewind();
        }
        return table.ReadNext();
    }
    bool read = false;
    if (!fresh) {
        read = ReadNextOfValue(join);
    } else if (join.keyLookup || join.keySearch) {
        MakeRangeKey(join);
        // rangeEmpty is set by MakeRangeKey just above, so it is tested only after that call.
        read = !join.rangeEmpty && table.ReadKey(join.rangeKey);
    } else {
        SetRange(join);
        table.Rewind();
        read = ReadNextOfValue(join);
    }
    while (read && !ConditionsHold(join)) read = ReadNextOfValue(join);
    return read;
}

// Moves one level to its next row and tells whether it has one. A level with two matches answers
// true, true, false. An outer level without a match answers true once, with the empty row, and
// then false.
bool JoinPlan::Step(std::size_t level, bool fresh) {
    TTableJoin& join = levels_[level];
    if (fresh) {
        join.rowsRead = 0;
        join.emptyRowGiven = false;
    }
    // Once the empty row has been given, the table is not read again until the level starts
    // afresh.
    if (!join.emptyRowGiven && ReadJoined(join, fresh)) {
        ++join.rowsRead;
        return true;
    }
    // Set on an inner level too, so a table that has run out does not keep its last record as the
    // current row.
    join.table->SetEmptyRow();
    if (join.outer && join.rowsRead == 0 && !join.emptyRowGiven) {
        join.emptyRowGiven = true;
        return true;
    }
    return false;
}

// Goes one level deeper after a row and one level back when a level has run out. If a has rows 1
// and 2 and b matches only 2, the steps are a=1, no b, back to a=2, then b, which is a full row.
// The walk ends when level 0 has no more rows. It needs at least one level.
bool JoinPlan::Walk(std::size_t level, bool fresh) {
    const std::size_t last = levels_.size() - 1;
    for (;;) {
        if (Step(level, fresh)) {
            if (level == last) return true;
            ++level;
            fresh = true;
        } else {
            if (level == 0) return false;
            --level;
            fresh = false;
        }
    }
}

// True when the cursor's own filters decide every record, leaving no range, level condition, empty
// row or row condition to handle besides them.
bool JoinPlan::ReadsOneTableThroughFilters() const {
    return levels_.size() == 1 && levels_[0].rangeColumn == nullptr &&
           levels_[0].conditions.empty() && !levels_[0].outer && rowConditions_.empty();
}

bool JoinPlan::FirstRow() {
    return Walk(0, true);
}

bool JoinPlan::NextRow() {
    // Resumes at the deepest level, from the positions the previous row left behind; the levels
    // above move only when it runs out.
    return Walk(levels_.size() - 1, false);
}

// Walk does not test these conditions, so a row it returns may still fail here and the caller then
// has to move on to the next. Empty rows are already in place by this time.
bool JoinPlan::RowConditionsHold() const {
    for (const TExpToken* condition : rowConditions_)
        if (!columns_.Holds(*condition)) return false;
    return true;
}

}  // namespace lks::sql
