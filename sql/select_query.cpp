// The SELECT statement: result columns, the live result on a source's own
// cursor, the result table, its rows, grouping, DISTINCT and ORDER BY, and
// the services a sub-select gives the expression language.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/scope_guard.h"
#include "platform/text_case.h"
#include "sql/aggregate_rows.h"
#include "sql/data_query.h"
#include "sql/join_plan.h"
#include "sql/query_statement.h"
#include "sql/result_values.h"
#include "sql/source_columns.h"
#include "sql/source_table.h"
#include "sql/sql_error.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/exp_tree.h"
#include "tablestore/expression_binder.h"
#include "tablestore/expression_checker.h"
#include "tablestore/expression_type_rules.h"
#include "tablestore/expression_value.h"
#include "tablestore/field_descriptor.h"
#include "tablestore/file_names.h"
#include "tablestore/index_file.h"
#include "tablestore/table_definition.h"
#include "tablestore/table_language.h"
#include "tablestore/table_sorter.h"

namespace lks::sql {

using tablestore::ExpKind;
using tablestore::ExpTokenPtr;
using tablestore::FieldDescriptor;
using tablestore::FieldType;
using tablestore::TDataCursor;
namespace exptype = tablestore::exptype;

namespace {

// The error texts about too many columns spell out 1024, so a new limit here has to be carried
// into those messages by hand.
constexpr std::size_t kMaxColumns = 1024;
// The most a temporary result keeps in memory: as much as an open table caches
// of its records.
constexpr std::int64_t kMemoryResultBytes = 16 << 20;
constexpr std::size_t kMaxNameLength = 30;

// Keeps the tail of a text, not its head: 35 characters cut to 30 lose their first 5. A shorter
// text comes back whole.
std::string LastCharacters(std::string_view text, std::size_t count) {
    return std::string(text.size() > count ? text.substr(text.size() - count) : text);
}

// Both quoted parts appear even when the qualifier is empty. The ending is appended as it stands,
// so callers pass it with its own leading blank.
std::string InvalidColumnMessage(std::string_view name, std::string_view qualifier,
                                 std::string_view ending) {
    return "Invalid column name '" + std::string(name) + "'" + " or table correlation name " + "'" +
           std::string(qualifier) + "'" + std::string(ending);
}

// Builds a reference by name only. Field number, type and source pointer are left for CheckTree to
// fill, or for the caller, as ContainsValue does.
ExpTokenPtr ColumnNode(std::string_view name, std::string_view qualifier) {
    ExpTokenPtr node = tablestore::AllocToken();
    node->kind = ExpKind::Column;
    node->text = name;
    node->columnName = name;
    node->tableName = qualifier;
    return node;
}

}  // namespace

// ---- Prepare ----

void TDataQuery::PrepareSelect() {
    // The grouping already yields distinct rows.
    if (flags_.distinct && flags_.groupByPresent) flags_.distinct = false;
    // The sources must be open before the columns are resolved: expanding "*" and looking names up
    // both read the field definitions of their cursors.
    OpenSources();
    ResolveResultColumns();
    if (flags_.havingPresent && !flags_.groupByPresent)
        SignalSqlError("A GROUP BY clause must exist in order to use the HAVING clause");
    const bool allAggregates =
        std::all_of(resultColumns_.begin(), resultColumns_.end(),
                    [](const TResultField& c) { return c.aggregate != Aggregate::None; });
    // A select list made up of aggregates alone, without GROUP BY, folds everything into one row.
    // SELECT MAX(a), COUNT(*) is such a list; SELECT a, COUNT(*) is refused by
    // ResolveResultColumns unless it is grouped.
    singleGroup_ = allAggregates && !flags_.groupByPresent;
    // A lone COUNT(*) over one table needs no row to be built: BuildSingleGroupResult asks the
    // driving cursor for its record count instead.
    countShortcut_ = singleGroup_ && sourceTables_.size() == 1 && resultColumns_.size() == 1 &&
                     resultColumns_.front().star;
    // This has to come before CanBeLive, which turns down an ordered query for which orderIndex_
    // still says natural order.
    if (liveRequested_) FindOrderIndex();
    live_ = CanBeLive();
    if (live_) {
        DefineLiveFields();
        return;
    }
    // The order matters: CreateResultTable compares orderColumns_ with groupColumns_, which
    // CheckResultClauses fills, and CheckHaving marks its column references with the address of
    // the result table, which must exist by then.
    CheckResultClauses();
    CreateResultTable();
    if (having_) CheckHaving();
}

// Works in three passes. The first binds each column to its source and expands "*", the second
// checks the expressions and settles types and sizes, and the last gives out names. Naming comes
// last because MakeColumnName compares a name with those of all the other columns, so the list
// must be complete.
void TDataQuery::ResolveResultColumns() {
    bool anyAggregate = false;
    bool anyPlain = false;
    // Numbers run from 1 without gaps in list order, expanded columns included. The rest of the
    // class relies on it: the column with result number n is resultColumns_[n - 1], and n is also
    // its field number in the result table.
    int nextNumber = 0;
    for (std::size_t i = 0; i < resultColumns_.size(); ++i) {
        TResultField& column = resultColumns_[i];
        if (column.aggregate != Aggregate::None) {
            anyAggregate = true;
        } else {
            anyPlain = true;
        }
        // COUNT(*) has no argument to look up, so it is tied to a table as a whole. The typing
        // pass skips the expression check for it and sets a 4-byte integer directly.
        if (column.aggregate == Aggregate::Count && column.star) {
            TSourceTable* source = FindSource(column.qualifier);
            if (source == nullptr)
                SignalSqlError(
                    InvalidColumnMessage("*", column.qualifier, " specified in source columns"));
            column.source = source;
            column.sourceField = 1;
            column.qualifier = source->CorrelationName();
            column.resultNumber = ++nextNumber;
            continue;
        }
        if (column.columnName != "*" || column.computed) {
            if (!column.computed) {
                int field = 0;
                TSourceTable* source = FindSourceColumn(column.qualifier, column.columnName, field);
                if (source == nullptr || field == 0)
                    SignalSqlError(InvalidColumnMessage(column.columnName, column.qualifier,
                                                        " specified in source columns"));
                column.source = source;
                column.sourceField = field;
                column.qualifier = source->CorrelationName();
            }
            column.resultNumber = ++nextNumber;
            continue;
        }
        // "*" or "name.*": the fields of the tables in the order they were named.
        if (column.nameGiven) {
            // One name cannot serve the several columns a "*" stands for, so an alias on it is an
            // error.
            SignalSqlError("Invalid use of column correlation name '" + column.name + "'" +
                           " for " + "'" + "*" + "'" + " specified in source columns");
        }
        std::vector<TSourceTable*> tables;
        if (!column.qualifier.empty()) {
            TSourceTable* source = FindSource(column.qualifier);
            if (source == nullptr)
                SignalSqlError(
                    InvalidColumnMessage("*", column.qualifier, " specified in source columns"));
            tables.push_back(source);
        } else {
            for (const auto& source : sourceTables_) tables.push_back(source.get());
            // sourceTables_ need not stand in the order of the FROM clause, so the tables are put
            // back by number before their fields are listed.
            std::stable_sort(tables.begin(), tables.end(),
                             [](const TSourceTable* a, const TSourceTable* b) {
                                 return a->TableNumber() < b->TableNumber();
                             });
        }
        std::vector<TResultField> added;
        for (TSourceTable* source : tables) {
            const TDataCursor& cursor = source->Cursor();
            for (int n = 1; n <= cursor.GetFieldCount(); ++n) {
                const FieldDescriptor& field = cursor.GetTableFieldDef(n);
                TResultField plain;
                plain.expression = ColumnNode(field.name, source->CorrelationName());
                plain.expressionText = field.name;
                plain.columnName = field.name;
                plain.qualifier = source->CorrelationName();
                plain.source = source;
                plain.sourceField = n;
                plain.resultNumber = ++nextNumber;
                added.push_back(std::move(plain));
            }
        }
        // From here on the reference named column is stale, since erase and insert shift or
        // reallocate the list. The position is computed again for the insert for the same reason.
        const auto at = resultColumns_.begin() + static_cast<std::ptrdiff_t>(i);
        resultColumns_.erase(at);
        resultColumns_.insert(resultColumns_.begin() + static_cast<std::ptrdiff_t>(i),
                              std::make_move_iterator(added.begin()),
                              std::make_move_iterator(added.end()));
        // Leaves i on the last added column, so that the loop's own step reaches the first one not
        // yet seen. A "*" at index 1 that becomes 3 columns sets i to 3, and the loop goes on at
        // 4. With nothing added, i steps back; at index 0 the unsigned value wraps round and the
        // loop's increment brings it back to 0.
        if (added.empty()) {
            --i;
        } else {
            i += added.size() - 1;
        }
    }
    // Tested only after the expansion, because a single "*" can add many columns.
    if (resultColumns_.size() > kMaxColumns)
        SignalSqlError("Maximum number of columns (1024) in result set exceeded");
    if (anyAggregate && anyPlain && !flags_.groupByPresent)
        SignalSqlError(
            "Invalid use of aggregate function(s), the necessary GROUP BY clause is missing");

    for (TResultField& column : resultColumns_) {
        if (column.star) {
            column.type = exptype::Integer;
            column.size = 4;
        } else {
            // CheckTree resolves the names in the tree and works out its type. The node's source
            // pointer, field number, type and size read below are valid only after it.
            CheckTree(*column.expression, "source columns", false, {});
            TExpToken& node = *column.expression;
            // An expression that turns out to be just a column is treated as a plain column from
            // here on. It then takes over the source field's own definition in CreateResultTable
            // and may be copied byte by byte in BuildRow.
            if (column.computed && column.aggregate == Aggregate::None &&
                node.kind == ExpKind::Column) {
                column.computed = false;
                column.columnName = node.columnName;
                column.qualifier = node.tableName;
                column.source = node.sqlPointer;
                column.sourceField = node.fieldNumber;
            }
            // An aggregate over a bare column remembers that column's source and field;
            // FindDirectCopies needs them to tell that a SUM, MIN or MAX can take the stored bytes
            // as its row's share.
            if (column.aggregate != Aggregate::None && node.first &&
                node.first->kind == ExpKind::Column && !column.computed) {
                column.source = node.first->sqlPointer;
                column.sourceField = node.first->fieldNumber;
            }
            column.type = node.resultType;
            column.subtype = node.resultSubtype;
            column.size = node.size;
            column.scale = node.scale;
        }
        // The type of the result, not of the argument. COUNT is a whole number and AVG a floating
        // one whatever they read, and SUM of a narrow integer type is widened because the total
        // can outgrow it. MIN and MAX fall to the default and keep the argument's type.
        switch (column.aggregate) {
            case Aggregate::Count:
                column.type = exptype::Integer;
                column.subtype = 0;
                column.size = 4;
                break;
            case Aggregate::Avg:
                column.type = exptype::Float;
                column.subtype = 0;
                column.size = 8;
                break;
            case Aggregate::Sum:
                if (column.type == exptype::SmallInt || column.type == exptype::Word) {
                    column.type = exptype::Integer;
                    column.size = 4;
                }
                break;
            default:
                break;
        }
        if (column.type == exptype::Integer && column.subtype == tablestore::expsubtype::AutoInc)
            column.subtype = 0;
        if (column.type == exptype::Blob) resultHasBlob_ = true;
        const std::string text =
            column.expressionText.empty() ? column.columnName : column.expressionText;
        // A string's size counts one byte more than its declared length, as the size - 1 in
        // CreateResultTable shows. Size 251, a length of 250, is the largest that passes, which is
        // the same 250 that Bytes columns are allowed.
        if ((column.type == exptype::String && column.size >= 252) ||
            (column.type == exptype::Bytes && column.size > 250)) {
            SignalSqlError("Column expression '" + text + "'" +
                           " exceeds the maximum allowable field size");
        }
    }
    for (TResultField& column : resultColumns_) {
        const std::string alias = column.nameGiven ? column.name : std::string();
        const std::string base = column.star       ? std::string("*")
                                 : column.computed ? std::string()
                                                   : column.columnName;
        // Names are settled from left to right, but an alias further on already counts as taken.
        // In SELECT a, b AS a the first column finds the alias in use and becomes a_1, and the
        // second then keeps a.
        column.name = MakeColumnName(base, alias, column);
    }
}

// An alias wins, cut to its last 30 characters; without one the name is made from the aggregate
// and the column, such as "Sum Of Price", or "Expression" for a computed column. Whatever results
// is then numbered until no other column has it, ignoring ASCII case.
std::string TDataQuery::MakeColumnName(std::string_view columnName, std::string_view alias,
                                       const TResultField& column) const {
    std::string name = LastCharacters(alias, kMaxNameLength);
    if (name.empty()) {
        // Both arrays are indexed by the numeric value of Aggregate, so their entries must stay in
        // the order of that enumeration and grow along with it.
        static constexpr std::array<std::string_view, 6> kPrefixes = {
            "", "Sum Of ", "Min Of ", "Max Of ", "Average Of ", "Count Of "};
        static constexpr std::array<std::string_view, 6> kExpressions = {
            "Expression",  "Sum Of Expr",     "Min Of Expr",
            "Max Of Expr", "Average Of Expr", "Count Of Expr"};
        const auto kind = static_cast<std::size_t>(column.aggregate);
        if (columnName.empty()) {
            name = kExpressions[kind];
        } else {
            name.reserve(kPrefixes[kind].size() + columnName.size());
            name.append(kPrefixes[kind]).append(columnName);
        }
    }
    const auto clashes = [&](const std::string& candidate) {
        return std::any_of(resultColumns_.begin(), resultColumns_.end(),
                           [&](const TResultField& other) {
                               // The column leaves itself out by address, not by name, so the
                               // argument must be the element inside resultColumns_ and not a copy
                               // of it.
                               return &other != &column &&
                                      platform::EqualsIgnoringAsciiCase(other.name, candidate);
                           });
    };
    if (!clashes(name)) return name;
    const std::string base = name;
    // Each try starts again from base, giving Total_1, Total_2 and not Total_1_2. When the suffix
    // would push the name past 30 characters, the front of the base gives way: a base of 30 with
    // "_1" keeps its last 28.
    for (int counter = 1; clashes(name); ++counter) {
        const std::string suffix = "_" + std::to_string(counter);
        name = base + suffix;
        if (name.size() > kMaxNameLength)
            name = LastCharacters(base, kMaxNameLength - suffix.size()) + suffix;
    }
    return name;
}

// Without a qualifier a name matches either the source column's name or the result column's own
// name, so aliases work; with one, only the source name within that table matches. The first match
// in list order wins, and 0 means that none was found.
int TDataQuery::FindResultColumn(bool includeAggregates, std::string_view name,
                                 std::string_view qualifier) const {
    for (const TResultField& column : resultColumns_) {
        if (column.aggregate != Aggregate::None && !includeAggregates) continue;
        const bool match = qualifier.empty()
                               ? platform::EqualsIgnoringAsciiCase(column.columnName, name) ||
                                     platform::EqualsIgnoringAsciiCase(column.name, name)
                               : platform::EqualsIgnoringAsciiCase(column.qualifier, qualifier) &&
                                     platform::EqualsIgnoringAsciiCase(column.columnName, name);
        if (match) return column.resultNumber;
    }
    return 0;
}

// Answers a result number from 1, or raises an error. An entry with an empty column name is taken
// as a position in the select list, as in ORDER BY 2. BLOB columns are refused here only by
// position; a BLOB found by name is returned, and CheckResultClauses refuses it.
int TDataQuery::ResolveOrderColumn(const TOrderByField& field, bool includeAggregates,
                                   std::string_view clause) const {
    const std::string ending = " specified in " + std::string(clause) + " clause";
    if (field.columnName.empty()) {
        const int number = field.columnNumber;
        if (number < 1 || number > static_cast<int>(resultColumns_.size()) ||
            resultColumns_[static_cast<std::size_t>(number - 1)].type == exptype::Blob)
            SignalSqlError("Invalid column number '" + std::to_string(number) + "'" + ending);
        return number;
    }
    const int number = FindResultColumn(includeAggregates, field.columnName, field.qualifier);
    if (number == 0)
        SignalSqlError(InvalidColumnMessage(field.columnName, field.qualifier, ending));
    return number;
}

// Looks for an index that already delivers the rows in the ORDER BY order, so that the live result
// needs no sort. Leaving early or finding nothing keeps natural order, which CanBeLive reads as
// "no index" when there is an ORDER BY.
void TDataQuery::FindOrderIndex() {
    orderIndex_ = TDataCursor::kNaturalOrder;
    if (!flags_.orderByPresent || flags_.distinct || sourceTables_.size() != 1 ||
        flags_.groupByPresent || flags_.havingPresent || !targetTableName_.empty())
        return;
    TSourceTable& source = *sourceTables_.front();
    std::vector<int> fields;
    bool allDescending = true;
    bool anyString = false;
    for (const TOrderByField& order : orderBy_) {
        const int number = ResolveOrderColumn(order, true, "ORDER BY");
        const TResultField& column = resultColumns_[static_cast<std::size_t>(number - 1)];
        // An index can only serve stored fields of the table; one computed or aggregated sort
        // column rules out all the indexes.
        if (column.computed || column.aggregate != Aggregate::None || column.sourceField == 0)
            return;
        fields.push_back(column.sourceField);
        allDescending = allDescending && order.descending;
        anyString = anyString || column.type == exptype::String;
    }
    TDataCursor& cursor = source.Cursor();
    const tablestore::TIndexFile& indexes = cursor.Table().IndexFile();
    // Slot 0 is the primary index and is passed over when the table has none; the remaining slots
    // run up to and including GetIndexCount.
    for (int slot = cursor.GetNoPrimaryIndex() ? 1 : 0; slot <= cursor.GetIndexCount(); ++slot) {
        const tablestore::IndexDescriptor& index = indexes.GetIndexDescriptor(slot);
        if (index.ListedFieldCount() < static_cast<int>(fields.size()) || fields.size() > 16)
            continue;
        // The sort fields must be the index's first fields in the same sequence, and the index may
        // go on after them. Sorting by fields 3 and 5 can use an index on 3, 5, 1 but not one on
        // 5, 3.
        bool leading = true;
        for (std::size_t i = 0; i < fields.size(); ++i)
            leading = leading && index.fieldNumbers[i] == fields[i];
        if (!leading || index.descending != allDescending) continue;
        // Case handling has to agree only when a string is among the sort columns; for other types
        // the index's setting makes no difference to the order.
        if (anyString && index.caseInsensitive != flags_.orderByNoCase) continue;
        orderIndex_ = slot;
        return;
    }
}

// A live result shows the source's own records through its cursor, so it is possible only where
// each result row is one record of a single table, in an order the table can give. Anything that
// merges, drops duplicates of or sorts rows needs a result table.
bool TDataQuery::CanBeLive() const {
    // The SELECT of an INSERT is read whole first: its target may be its source.
    if (flags_.insertSelect) return false;
    if (!liveRequested_ || !targetTableName_.empty() || flags_.distinct ||
        sourceTables_.size() != 1 || flags_.groupByPresent || singleGroup_ || flags_.havingPresent)
        return false;
    if (flags_.orderByPresent && orderIndex_ == TDataCursor::kNaturalOrder) return false;
    for (const TResultField& column : resultColumns_)
        if (column.computed && column.type == exptype::Blob) return false;
    // Outside a sub-select, a statement with more than one query takes a result table.
    if (!subSelect_ && statement_.QueryCount() > 1) return false;
    // ContainsValue filters a live sub-select by the field number in the source table, which a
    // computed column does not have.
    if (subSelect_ && flags_.computedColumns) return false;
    return true;
}

// Redefines the fields the source cursor shows: plain columns keep the table's field definition
// under their result name and number, and computed ones carry a bound expression that is evaluated
// instead of being stored.
void TDataQuery::DefineLiveFields() {
    TSourceTable& source = *sourceTables_.front();
    TDataCursor& cursor = source.Cursor();
    cursor.SetResultTable(true);
    std::vector<tablestore::CursorField> fields;
    for (const TResultField& column : resultColumns_) {
        tablestore::CursorField view;
        if (!column.computed) {
            view.field = cursor.GetTableFieldDef(column.sourceField);
        } else {
            view.computed = true;
            view.field.type = static_cast<FieldType>(column.type);
            view.field.subtype = static_cast<tablestore::FieldSubtype>(column.subtype);
            view.field.size = column.type == exptype::String ? column.size - 1 : 0;
            view.field.scale = column.scale;
            view.field.notStored = true;
            tablestore::BindSettings bind;
            bind.noPartialCompare = true;
            bind.evaluation = columns_->Context();
            ExpTokenPtr bound = tablestore::BindExpression(*column.expression, bind);
            // The shared pointer takes over the tree from the token pointer and must be given the
            // matching release function, because these nodes come from AllocToken and not from
            // plain new.
            view.expression =
                std::shared_ptr<const TExpToken>(bound.release(), tablestore::ExpTokenRelease{});
        }
        view.field.name = column.name.substr(0, kMaxNameLength);
        view.field.number = column.resultNumber;
        fields.push_back(std::move(view));
    }
    cursor.DefineFields(std::move(fields));
}

// Turns the names and positions of ORDER BY and GROUP BY into result numbers, which
// CreateResultTable, the grouping code and SortResult then use. Both lists are emptied first so
// that preparing again does not append to the old ones.
void TDataQuery::CheckResultClauses() {
    orderColumns_.clear();
    groupColumns_.clear();
    if (orderBy_.size() > kMaxColumns)
        SignalSqlError("Maximum number of columns (1024) in ORDER BY clause exceeded");
    for (const TOrderByField& order : orderBy_) {
        const int number = ResolveOrderColumn(order, false, "ORDER BY");
        // A BLOB column does not sort: named, it is as unknown as it is by number.
        if (resultColumns_[static_cast<std::size_t>(number - 1)].type == exptype::Blob)
            SignalSqlError(InvalidColumnMessage(order.columnName, order.qualifier,
                                                " specified in ORDER BY clause"));
        orderColumns_.push_back(number);
    }
    if (flags_.groupByPresent && !singleGroup_) {
        if (groupBy_.size() > kMaxColumns)
            SignalSqlError("Maximum number of columns (1024) in GROUP BY clause exceeded");
        for (const TGroupByField& group : groupBy_) {
            const int number = ResolveOrderColumn(group, false, "GROUP BY");
            const TResultField& column = resultColumns_[static_cast<std::size_t>(number - 1)];
            if (column.type == exptype::Blob)
                SignalSqlError("Invalid BLOB column '" + column.name + "'" +
                               " specified in GROUP BY clause");
            groupColumns_.push_back(number);
        }
    } else if (flags_.distinct) {
        if (resultColumns_.size() > kMaxColumns)
            SignalSqlError("Maximum number of columns (1024) in DISTINCT clause exceeded");
        for (const TResultField& column : resultColumns_)
            if (column.type == exptype::Blob)
                SignalSqlError("Invalid BLOB column '" + column.name + "'" +
                               " specified in DISTINCT clause");
    }
}

// Where a temporary result starts: a file in the private folder when it
// holds a BLOB or is encrypted, or when even its largest source could not fill
// kMemoryResultBytes with it; otherwise a table in memory. A result that could
// outgrow that room (every combination of source rows making a row would)
// moves to a file once it does.
TDataQuery::ResultPlace TDataQuery::ChooseResultPlace(int recordSize) const {
    if (resultHasBlob_ || options_.encrypted) return ResultPlace::Disk;
    const std::int64_t rowBytes = std::max<std::int64_t>(recordSize, 1);
    // With 1024-byte rows the room is 16777216 / 1024 = 16384 rows. A source of 20000 rows goes to
    // disk at once; sources of 200 and 100 rows could give 20000 combinations, so they start in
    // memory with a limit; 100 and 100 give 10000 and stay in memory without one.
    const std::int64_t rowsInRoom = kMemoryResultBytes / rowBytes;
    std::int64_t largest = 1;
    std::int64_t combinations = 1;
    for (const auto& source : sourceTables_) {
        // An empty table counts as one row, so it does not turn the product of the others into 0.
        const std::int64_t rows = std::max<std::int64_t>(source->Cursor().GetTableRecordCount(), 1);
        largest = std::max(largest, rows);
        // The product stops growing once it is past the room, which is all the decision needs.
        // This keeps many large tables from overflowing the 64-bit value.
        combinations = combinations > rowsInRoom ? combinations : combinations * rows;
    }
    if (largest > rowsInRoom) return ResultPlace::Disk;
    return combinations > rowsInRoom ? ResultPlace::MemoryUntilFull : ResultPlace::Memory;
}

// Lays out the result record, picks the place for it and opens the table. Fields come in result
// number order, followed by one count field for each AVG.
void TDataQuery::CreateResultTable() {
    tablestore::TableDefinition definition;
    for (const TResultField& column : resultColumns_) {
        FieldDescriptor field;
        // A plain column starts from the source's own field definition, which keeps its exact type
        // and size. Rules that belong to entering data, such as defaults, limits and letter case,
        // are taken off again below.
        if (!column.computed && column.aggregate == Aggregate::None && column.source != nullptr) {
            field = static_cast<TSourceTable*>(column.source)
                        ->Cursor()
                        .GetTableFieldDef(column.sourceField);
            field.description.clear();
            field.defaultValue.clear();
            field.minValue.clear();
            field.maxValue.clear();
            // A source without a matching row leaves its fields NULL in BuildRow, so even a field
            // that is required in its table must accept NULL here.
            field.required = false;
            field.charCase = tablestore::CharCase::AsEntered;
        } else {
            field.type = static_cast<FieldType>(column.type);
            field.subtype = static_cast<tablestore::FieldSubtype>(column.subtype);
            // The expression's string size includes one extra byte that a field definition leaves
            // out; types without a declared length take 0.
            field.size = column.type == exptype::String              ? column.size - 1
                         : tablestore::HasDeclaredLength(field.type) ? column.size
                                                                     : 0;
            field.scale = column.scale;
        }
        // The definition copied from the source still carries the auto-increment mark, which is
        // cleared so that the result holds the values read from the source as ordinary numbers.
        if (field.IsAutoIncrement()) field.subtype = tablestore::FieldSubtype::None;
        field.name = column.name.substr(0, kMaxNameLength);
        field.number = column.resultNumber;
        definition.fields.push_back(std::move(field));
    }
    int fieldCount = static_cast<int>(definition.fields.size());
    // An average cannot be folded further without knowing how many values went into it, so each
    // AVG gets a field for its count. With 3 result columns of which 2 are averages, the counts
    // become fields 4 and 5; OpenResultTable hides all the fields past the result columns.
    for (TResultField& column : resultColumns_) {
        if (column.aggregate != Aggregate::Avg) continue;
        FieldDescriptor count;
        count.type = FieldType::Integer;
        count.number = ++fieldCount;
        count.name = "Sys__Avg__Count" + std::to_string(count.number);
        column.countColumn = count.number;
        definition.fields.push_back(std::move(count));
    }
    definition.indexes.emplace_back();
    definition.languageId = languageId_;
    definition.sortId = sortId_;
    definition.blobBlockSize = options_.blobBlockSize;
    definition.description = options_.description;
    definition.encrypted = options_.encrypted;
    definition.password = options_.password;
    definition.userMajorVersion = options_.userMajorVersion;
    definition.userMinorVersion = options_.userMinorVersion;

    const bool into = !targetTableName_.empty();
    // INTO a memory table stays in memory and INTO any other target goes to disk, whatever the
    // size. Only a temporary result is placed by its estimate.
    const ResultPlace place =
        flags_.intoMemory ? ResultPlace::Memory
        : into            ? ResultPlace::Disk
               : ChooseResultPlace(tablestore::RecordLayout::RecordSizeOf(definition.fields));
    resultFieldCount_ = fieldCount;
    OpenResultTable(std::move(definition), place != ResultPlace::Disk);
    // A limit of 0 means none, as AddResultRows reads it. The real limit is set only after the
    // table is open, since it is worked out from the table's actual record size.
    memoryRowLimit_ = 0;
    if (place == ResultPlace::MemoryUntilFull) {
        const std::int64_t rowBytes = std::max<std::int64_t>(resultTable_->GetRecordSize(), 1);
        memoryRowLimit_ = kMemoryResultBytes / rowBytes;
    }
    inOrder_ = false;
    // The grouping or DISTINCT sort already leaves the rows ascending by its columns. When ORDER
    // BY names exactly those columns in that sequence, ascending and with case counting, a second
    // sort would change nothing. GROUP BY 1, 2 with ORDER BY 1, 2 skips it; ORDER BY 2, 1 does
    // not.
    if (flags_.orderByPresent && !flags_.orderByNoCase) {
        const bool ascending = std::none_of(orderBy_.begin(), orderBy_.end(),
                                            [](const TOrderByField& f) { return f.descending; });
        std::vector<int> wanted;
        if (flags_.groupByPresent && !singleGroup_) {
            wanted = groupColumns_;
        } else if (flags_.distinct) {
            for (const TResultField& column : resultColumns_) wanted.push_back(column.resultNumber);
        }
        inOrder_ = ascending && !wanted.empty() && wanted == orderColumns_;
    }
}

// Opens a table for the definition, either a spare one from the session or a newly made one, and
// prepares how rows are copied into it. MoveResultToDisk calls it a second time, so no result
// table may be open on entry.
void TDataQuery::OpenResultTable(tablestore::TableDefinition made, bool inMemory) {
    assert(!resultTable_);
    // Where the result goes.
    tablestore::TDataSession& session = *statement_.Database().session;
    const bool into = !targetTableName_.empty();
    std::string folder;
    std::string name;
    const std::string target = tablestore::TrimName(targetTableName_);
    RequireTableNameInFolder(target);
    if (!inMemory) folder = session.GetPrivateDirectory();
    name = target;
    resultDirectory_ = session.OpenDirectory(inMemory ? "MEMORY" : "", folder);
    // A result the query drops (ReleasePrepared) is temporary: its close
    // discards its rows rather than writing them, and takes its files. In
    // memory it is made open, with no close to take it before its use; an
    // earlier query's emptied result of the same definition serves too, and
    // this one's is kept for a later query in turn.
    dropResult_ = inMemory && !into;
    resultDefinition_.reset();
    // Points at whichever object holds the definition. For a temporary memory table it is moved
    // into resultDefinition_, which MoveResultToDisk needs to make the table again, and made must
    // not be read after that.
    const tablestore::TableDefinition* definition = &made;
    if (dropResult_) {
        resultDefinition_ = std::make_unique<tablestore::TableDefinition>(std::move(made));
        definition = resultDefinition_.get();
        resultTable_ = session.Spares().Take(*definition);
    }
    if (!resultTable_) CreateResultTableFiles(*definition, name, inMemory);
    // There are more fields than result columns only when averages added their counts. Every field
    // is then listed again, and those past the last result column are marked hidden.
    if (resultFieldCount_ > static_cast<int>(resultColumns_.size())) {
        std::vector<tablestore::CursorField> views;
        for (int n = 1; n <= resultFieldCount_; ++n) {
            tablestore::CursorField view;
            view.field = resultTable_->GetTableFieldDef(n);
            view.hidden = n > static_cast<int>(resultColumns_.size());
            views.push_back(std::move(view));
        }
        resultTable_->DefineFields(std::move(views));
    }
    // The copies hold byte offsets into the open result table's record, so they are worked out
    // anew each time a table is opened here.
    FindDirectCopies();
}

void TDataQuery::CreateResultTableFiles(const tablestore::TableDefinition& definition,
                                        std::string_view name, bool inMemory) {
    tablestore::TDataSession& session = *statement_.Database().session;
    const bool into = !targetTableName_.empty();
    resultTable_ = std::make_unique<TDataCursor>(*resultDirectory_);
    resultTable_->SetTableName(
        into ? std::string(name)
             : resultDirectory_->MakeTempTableName(inMemory ? tablestore::FileKind::Memory
                                                            : tablestore::FileKind::Disk));
    resultTable_->SetExclusive(true);
    resultTable_->SetInMemory(inMemory);
    resultTable_->SetTemporary(!into);
    resultTable_->SetResultTable(true);
    // An encrypted result needs its password in the session while the table is made. It is added
    // only if the session lacks it and taken out again on every way out, exceptions included; a
    // password the session already had stays.
    const bool addPassword = options_.encrypted && !session.HasPassword(options_.password);
    if (addPassword) session.AddPassword(options_.password);
    const platform::Finally removePassword([&] {
        if (addPassword) session.RemovePassword(options_.password);
    });
    resultTable_->CreateAndOpenTable(definition, true, true);
}

// Appends whole records and keeps account of the room left in memory. The rows are written before
// the test, so the table may exceed its limit by one batch at the moment of the throw; filling the
// limit exactly is still allowed. ExecuteSelect catches the exception.
void TDataQuery::AddResultRows(std::span<std::uint8_t> rows) {
    if (rows.empty()) return;
    resultTable_->AppendRecords(rows);
    if (memoryRowLimit_ == 0) return;
    memoryRowsLeft_ -= static_cast<std::int64_t>(rows.size() / resultTable_->GetRecordSize());
    if (memoryRowsLeft_ < 0) throw ResultOutgrewMemory{};
}

// The rows built so far go with the memory table; the result starts again in
// a file of the private folder, which it keeps for the runs after.
void TDataQuery::MoveResultToDisk() {
    assert(memoryRowLimit_ > 0 && resultDefinition_ && dropResult_);
    // Taken out before anything is torn down, because OpenResultTable resets resultDefinition_ and
    // the new table is made from this very definition.
    const std::unique_ptr<tablestore::TableDefinition> definition = std::move(resultDefinition_);
    // With no limit left, the second build cannot throw ResultOutgrewMemory again, so the one
    // retry in ExecuteSelect is enough.
    memoryRowLimit_ = 0;
    resultCursor_ = nullptr;
    try {
        DropResultTable();
    } catch (const tablestore::ELksEngineError&) {
        // The memory table goes with its cursor all the same.
    }
    // The cursor was made on resultDirectory_, so it has to go before that directory is closed.
    resultTable_.reset();
    dropResult_ = false;
    statement_.Database().session->CloseDirectory(resultDirectory_);
    resultDirectory_ = nullptr;
    OpenResultTable(std::move(*definition), false);
}

// ---- HAVING ----

namespace {

// The aggregate call of HAVING replaced by a reference to the result
// column that computes the same function of the same argument.
struct HavingBinder {
    const std::vector<TResultField>& columns;
    // An address that serves as a tag: a node whose sqlPointer equals it refers to a result column
    // and not to a column of a source table.
    void* marker;

    // Walks down from the given node and changes aggregate calls in place. HAVING SUM(x) > 10
    // becomes a comparison of the result field that holds SUM(x) with 10, so the condition can be
    // evaluated on a finished group row without touching the sources.
    void Replace(TExpToken& node, const std::function<void(TExpToken&)>& checkArgument) {
        if (node.kind == ExpKind::Function && tablestore::IsAggregate(node.op)) {
            const bool star =
                node.first && node.first->kind == ExpKind::Column && node.first->columnName == "*";
            // The argument is resolved before the search, since the select list's expressions it
            // is compared with have been through CheckTree as well.
            if (node.first && !star) checkArgument(*node.first);
            const TResultField* found = nullptr;
            for (const TResultField& column : columns) {
                if (column.aggregate == Aggregate::None || !column.expression) continue;
                if (static_cast<ExpOpCode>(column.expression->op) !=
                    static_cast<ExpOpCode>(node.op))
                    continue;
                // COUNT(*) matches only another COUNT(*); a call with an argument must have an
                // equal argument tree.
                if (star ? column.star
                         : !column.star && tablestore::ExpressionsEqual(
                                               column.expression->first.get(), node.first.get())) {
                    found = &column;
                    break;
                }
            }
            // Only aggregates that are computed for the select list have a field to refer to, so
            // HAVING cannot bring in a new one.
            if (found == nullptr)
                SignalSqlError("Expression in HAVING clause not found in source columns");
            // The node becomes a leaf: its argument is freed, and number, type and size are those
            // of the result field.
            tablestore::FreeExpression(node.first);
            node.kind = ExpKind::Column;
            node.op = tablestore::ExpOp::None;
            node.columnName = found->name;
            node.tableName.clear();
            node.fieldNumber = static_cast<std::uint16_t>(found->resultNumber);
            node.resultType = found->type;
            node.resultSubtype = found->subtype;
            node.size = found->size;
            node.scale = found->scale;
            node.sqlPointer = marker;
            return;
        }
        for (TExpToken* link :
             {node.first.get(), node.second.get(), node.third.get(), node.next.get()})
            if (link != nullptr) Replace(*link, checkArgument);
    }
    using ExpOpCode = std::uint8_t;
};

}  // namespace

// Aggregate calls are replaced first, so the type check meets only references to result fields,
// whose types are known. Every column in the checked condition then reads from the result row.
void TDataQuery::CheckHaving() {
    void* marker = resultTable_.get();
    HavingBinder binder{resultColumns_, marker};
    binder.Replace(
        *having_, [this](TExpToken& argument) { CheckTree(argument, "HAVING clause", false, {}); });
    const tablestore::LanguageSettings& settings = FormatSettings();
    tablestore::TypeCheckSettings check;
    check.errorCode = tablestore::err::SqlError;
    check.context = "HAVING clause";
    check.booleanContext = true;
    check.bindColumn = [this, marker](TExpToken& column) {
        // Already bound by HavingBinder. Looking it up again by name could land on an earlier
        // column, since a search takes the first match.
        if (column.sqlPointer == marker && column.fieldNumber > 0) return true;
        // Other names are sought among the result columns, aggregates included, so HAVING can use
        // the alias of a SUM. Answering false reports the name as not bound.
        const int number = FindResultColumn(true, column.columnName, column.tableName);
        if (number == 0) return false;
        const TResultField& found = resultColumns_[static_cast<std::size_t>(number - 1)];
        column.fieldNumber = static_cast<std::uint16_t>(number);
        column.tableName = found.qualifier;
        column.resultType = found.type;
        column.resultSubtype = found.subtype;
        column.size = found.size;
        column.scale = found.scale;
        column.sqlPointer = marker;
        return true;
    };
    check.formatSettings = &settings;
    tablestore::CheckExpressionTypes(check, nullptr, *having_);
    if (having_->resultType != exptype::Boolean)
        SignalSqlError("HAVING clause must be a boolean expression");
}

// Evaluates the condition on one result record, with column values fetched from that record
// through the result cursor. A condition that comes out NULL does not hold, just like one that is
// false.
bool TDataQuery::HavingHolds(std::span<const std::uint8_t> row) const {
    TDataCursor& result = *resultTable_;
    // The context keeps only a pointer to this function, so it must stay alive until the
    // evaluation is done.
    const tablestore::ValueFetch fetch = [&result](std::span<const std::uint8_t> record,
                                                   TExpToken& column) {
        result.FetchColumnValue(record, column);
    };
    tablestore::EvaluationContext context;
    context.language = language_;
    context.fetch = &fetch;
    const ExpTokenPtr value = tablestore::EvaluateExpression(*having_, row, context);
    return !value->isNull && tablestore::IsTrueValue(*value);
}

// ---- Execute ----

void TDataQuery::BeginReadLocks() {
    for (const auto& source : sourceTables_) source->Cursor().BeginReadLock();
}

void TDataQuery::EndReadLocks() {
    for (const auto& source : sourceTables_) {
        try {
            source->Cursor().EndReadLock();
        } catch (const tablestore::ELksEngineError&) {
            // Every lock is given back; the first failure is the one reported.
        }
    }
}

void TDataQuery::ExecuteSelect() {
    // A filter left from an earlier run belongs to that run's rows. Clearing the pointer makes
    // ContainsValue add a new one, and the build below drops the old one from the result table.
    containsFilter_ = nullptr;
    // A live query copies no rows: the source cursor is planned, put on the chosen index and
    // handed out as the result itself.
    if (live_) {
        TSourceTable& source = *sourceTables_.front();
        PlanExecution(true);
        source.Cursor().SetIndexNumber(orderIndex_);
        source.Cursor().First();
        resultCursor_ = &source.Cursor();
        rowsAffected_ = resultCursor_->GetRecordCount();
        return;
    }
    if (flags_.withLocks) BeginReadLocks();
    const platform::Finally endLocks([&] {
        if (flags_.withLocks) EndReadLocks();
    });
    // May run twice, the second time on the disk table, so it begins by clearing whatever an
    // earlier run or a broken-off build left behind and by resetting the count of rows left.
    const auto build = [&] {
        InSourceOperations([&] {
            if (resultTable_->FilterCount() > 0) resultTable_->DropFilter(nullptr);
            // A result table that holds no record slot is as emptying leaves it.
            if (resultTable_->GetPhysicalRecordCount() > 0 || resultTable_->RangeActive())
                resultTable_->EmptyTable();
            memoryRowsLeft_ = memoryRowLimit_;
            JoinPlan& plan = SelectPlan();
            if (singleGroup_) {
                BuildSingleGroupResult(plan);
            } else {
                BuildResultRows(plan);
            }
        });
    };
    try {
        build();
    } catch (const ResultOutgrewMemory&) {
        // The half-built rows are thrown away, not moved: the table is replaced and the whole join
        // is read again.
        MoveResultToDisk();
        build();
    }
    resultTable_->First();
    resultTable_->Refresh();
    resultCursor_ = resultTable_.get();
    rowsAffected_ = resultTable_->GetRecordCount();
}

namespace {

// The size of BuildRow's buffer for a single field value. FindDirectCopies also uses it as the
// widest field it copies directly.
constexpr std::size_t kFieldValueRoom = 512;

// Writes a stored field into a cleared row as reading its value and writing
// it back would: a NULL stays all zero, a string keeps its bytes before the
// first zero without trailing blanks, another value is marked present.
void CopyStoredField(std::span<const std::uint8_t> record, std::span<std::uint8_t> row,
                     int sourceOffset, int resultOffset, int width, bool text) {
    // A stored field is one presence byte followed by its value bytes, and both offsets point at
    // the presence byte.
    const std::uint8_t* from = record.data() + sourceOffset;
    std::uint8_t* to = row.data() + resultOffset;
    if (from[0] == 0) return;
    const auto bytes = static_cast<std::size_t>(width);
    assert(std::all_of(to, to + bytes + 1, [](std::uint8_t b) { return b == 0; }));
    if (!text) {
        to[0] = 1;
        std::memcpy(to + 1, from + 1, bytes);
        return;
    }
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(from + 1, 0, bytes));
    // Take a 5-byte field holding "ab", two blanks and a zero. The zero is found after 4 bytes,
    // the blanks bring the length down to 2, and "ab" is written. Because the value starts at
    // from[1], from[length] is its last character.
    std::size_t length = end != nullptr ? static_cast<std::size_t>(end - (from + 1)) : bytes;
    while (length > 0 && from[length] == ' ') --length;
    // The last byte of the field is kept for the closing zero; the cleared row already supplies
    // it.
    length = std::min(length, bytes - 1);
    std::memcpy(to + 1, from + 1, length);
    // A string that is empty once its blanks are gone is stored as NULL, so a field of blanks only
    // arrives without its presence byte.
    to[0] = length > 0 ? 1 : 0;
}

}  // namespace

// Decides for each column whether BuildRow may copy the stored bytes instead of converting a
// value. Columns that do not qualify keep the default entry, which BuildRow recognises by a source
// offset below 0.
void TDataQuery::FindDirectCopies() {
    directCopies_.assign(resultColumns_.size(), DirectCopy{});
    for (std::size_t i = 0; i < resultColumns_.size(); ++i) {
        const TResultField& column = resultColumns_[i];
        if (column.computed || column.source == nullptr) continue;
        // A SUM, MIN or MAX of a plain column takes its row's share as the
        // column's own value: the same copy serves when the result keeps the
        // column's type.
        const bool ownValue = column.aggregate == Aggregate::None;
        // The argument must be the very column the result column is bound to, not an expression
        // around it. A SUM widened to Integer is turned down further on, where the source and
        // result types must be equal.
        const bool columnValue =
            (column.aggregate == Aggregate::Sum || column.aggregate == Aggregate::Min ||
             column.aggregate == Aggregate::Max) &&
            column.expression && column.expression->first &&
            column.expression->first->kind == ExpKind::Column &&
            column.expression->first->sqlPointer == column.source &&
            column.expression->first->fieldNumber == column.sourceField;
        if (!ownValue && !columnValue) continue;
        const TDataCursor& cursor = static_cast<const TSourceTable*>(column.source)->Cursor();
        const FieldDescriptor& from = cursor.GetTableFieldDef(column.sourceField);
        const FieldDescriptor& to = resultTable_->GetTableFieldDef(column.resultNumber);
        // Blobs refer to buffers, booleans and auto-increment fields are
        // converted, case rules change letters: those take the long way.
        const bool plain = from.type != FieldType::Blob && from.type != FieldType::Boolean &&
                           !from.IsAutoIncrement() && !from.notStored && from.type == to.type &&
                           from.physicalSize == to.physicalSize && !to.notStored &&
                           to.charCase == tablestore::CharCase::AsEntered &&
                           from.physicalSize > 0 &&
                           static_cast<std::size_t>(from.physicalSize) <= kFieldValueRoom;
        if (!plain) continue;
        directCopies_[i] = {from.offset, to.offset, from.physicalSize,
                            from.type == FieldType::String};
    }
}

// Fills one result record from the current rows of the sources. Plain columns get their value;
// aggregate columns get this row's share, which AggregateRows later folds with the shares of other
// rows. Every path that skips a column relies on the record having been cleared, which makes the
// field NULL.
void TDataQuery::BuildRow(std::span<std::uint8_t> row) {
    TDataCursor& result = *resultTable_;
    result.ClearRecordBuffer(row);
    const tablestore::LanguageSettings& settings = FormatSettings();
    for (std::size_t i = 0; i < resultColumns_.size(); ++i) {
        const TResultField& column = resultColumns_[i];
        const int field = column.resultNumber;
        if (column.aggregate == Aggregate::None && !column.computed &&
            column.type != exptype::Blob) {
            const auto* source = static_cast<const TSourceTable*>(column.source);
            // The source has no row for this combination, so its columns stay NULL.
            if (source->AtEnd()) continue;
            const DirectCopy& copy = directCopies_[i];
            if (copy.sourceOffset >= 0) {
                CopyStoredField(source->Record(), row, copy.sourceOffset, copy.resultOffset,
                                copy.width, copy.text);
                continue;
            }
            // The slower way, for fields whose value has to be converted when written, such as
            // booleans. When the read answers true nothing is written and the field stays NULL.
            std::array<std::uint8_t, kFieldValueRoom> value{};
            if (!source->Cursor().GetTableFieldValue(column.sourceField, source->Record(), value))
                result.SetTableFieldValue(field, row, std::span<const std::uint8_t>(value));
            continue;
        }
        if (directCopies_[i].sourceOffset >= 0) {
            // A SUM, MIN or MAX of a plain column: NULL on the empty row.
            const auto* source = static_cast<const TSourceTable*>(column.source);
            const DirectCopy& copy = directCopies_[i];
            if (!source->AtEnd())
                CopyStoredField(source->Record(), row, copy.sourceOffset, copy.resultOffset,
                                copy.width, copy.text);
            continue;
        }
        // Computed columns and BLOBs go through the expression evaluator; here a value that does
        // not fit the column's type is an error.
        if (column.aggregate == Aggregate::None) {
            const ExpTokenPtr computed = columns_->Evaluate(*column.expression);
            if (!WriteFieldToken(result, field, row, *computed, settings))
                SignalSqlError("Column expression '" + column.expressionText + "'" +
                               " cannot be converted");
            continue;
        }
        // Each row counts as 1 or 0: COUNT(*) takes every row, COUNT(x) only those where x is not
        // NULL.
        if (column.aggregate == Aggregate::Count) {
            bool present = column.star;
            if (!present) present = !columns_->Evaluate(*column.expression->first)->isNull;
            WriteWholeField(result, field, row, present ? 1 : 0);
            continue;
        }
        const ExpTokenPtr argument = columns_->Evaluate(*column.expression->first);
        // The row's share of an average is its value plus a count of 1, or NULL and 0. Values 4,
        // NULL and 8 thus give shares that add up to 12 and 2, an average of 6.
        if (column.aggregate == Aggregate::Avg) {
            if (!argument->isNull)
                WriteFloatField(result, field, row, tablestore::FloatValue(*argument));
            if (column.countColumn > 0)
                WriteWholeField(result, column.countColumn, row, argument->isNull ? 0 : 1);
            continue;
        }
        // A NULL adds nothing to SUM, MIN or MAX, so the field is left NULL.
        if (argument->isNull) continue;
        if (column.type == exptype::Integer && argument->resultType != exptype::Integer) {
            WriteWholeField(result, field, row, tablestore::IntegerValue(*argument));
        } else {
            WriteFieldToken(result, field, row, *argument, settings);
        }
    }
}

// Goes through the joined rows and hands those that pass the conditions to the callback, which
// ends the walk by answering false. Progress is measured in driving records, not joined rows: a
// driving record joined to 50 others moves the counter once, when its number first appears.
void TDataQuery::WalkJoinedRows(JoinPlan& plan, const std::function<bool()>& row) {
    TDataCursor& driving = plan.Driving().Cursor();
    std::int32_t counter = 0;
    std::int32_t lastRecord = -1;
    bool stop = false;
    bool more = plan.FirstRow();
    // Counting the driving rows costs a walk over its record set: only for progress.
    const std::int32_t total = progress_ ? driving.GetRecordCount() : 0;
    for (; more; more = plan.NextRow()) {
        if (progress_) {
            const std::int32_t record = driving.GetRecordNumber();
            if (record != lastRecord) {
                lastRecord = record;
                ++counter;
                Progress(counter, total, stop);
                if (stop) break;
            }
        }
        if (RowPasses(plan) && !row()) break;
    }
    // Brings the display to its end when the walk stopped short of the total. Without a progress
    // handler both values are 0 and nothing is reported.
    if (counter != total) Progress(total, total, stop);
}

// Writes one result row for each joined row and leaves grouping, DISTINCT and ordering to
// SortResult. Where the groups can be folded on the way, far fewer rows reach the table and the
// same sort finishes them.
void TDataQuery::BuildResultRows(JoinPlan& plan) {
    if (CanFoldGroupsInMemory()) {
        BuildFoldedGroupRows(plan);
        SortResult();
        return;
    }
    // Rows without BLOBs go to the result in batches of about this many bytes.
    constexpr std::size_t kBatchBytes = 16384;
    TDataCursor& result = *resultTable_;
    const auto rowBytes = static_cast<std::size_t>(result.GetRecordSize());
    // Whole rows only: 100-byte rows make batches of 16384 / 100 = 163 rows, or 16300 bytes, and a
    // row larger than the batch size still gets a batch of its own. With BLOBs a batch is one row,
    // because their buffers are released after each row.
    const std::size_t batchBytes =
        resultHasBlob_ ? rowBytes : std::max<std::size_t>(1, kBatchBytes / rowBytes) * rowBytes;
    // BuildRow clears each row before it fills it.
    const auto batch = std::make_unique_for_overwrite<std::uint8_t[]>(batchBytes);
    const std::span<std::uint8_t> rows(batch.get(), batchBytes);
    std::size_t staged = 0;
    std::int32_t inserted = 0;
    {
        // The rows are appended; the result's hidden index of deleted
        // records is built once for them all.
        result.BeginAppend();
        // Tied to this block so that appending has ended before SortResult works on the rows, and
        // also when AddResultRows throws because memory is full.
        const auto endAppend =
            platform::ReleaseOnExit<tablestore::ELksEngineError>([&result] { result.EndAppend(); });
        const auto addRows = [&] {
            AddResultRows(rows.first(staged));
            staged = 0;
        };
        WalkJoinedRows(plan, [&] {
            BuildRow(rows.subspan(staged, rowBytes));
            // A negative maxRows_ means no limit and 0 keeps no row. The row just built past the
            // limit is left out, since staged has not moved on.
            if (maxRows_ >= 0 && inserted >= maxRows_) return false;
            ++inserted;
            staged += rowBytes;
            if (staged == batchBytes) addRows();
            if (resultHasBlob_) {
                // The row is already in the table here, as a batch with BLOBs holds just one, so
                // the buffers its values referred to can go.
                result.FreeBlobBuffers(true);
                for (const auto& source : sourceTables_) source->Cursor().FreeBlobBuffers(true);
            }
            return true;
        });
        // Writes the last batch, which is usually not full; an empty one is ignored.
        addRows();
    }
    SortResult();
}

// Tells whether rows may be folded into their groups before they reach the result table without
// changing the outcome. A row limit rules it out because it counts the single rows, and BLOBs
// because they lie outside the record's bytes.
bool TDataQuery::CanFoldGroupsInMemory() const {
    if (!flags_.groupByPresent || singleGroup_ || maxRows_ >= 0 || resultHasBlob_) return false;
    // Every plain column is a grouping column: a group's rows agree on it.
    for (const TResultField& column : resultColumns_)
        if (column.aggregate == Aggregate::None &&
            std::find(groupColumns_.begin(), groupColumns_.end(), column.resultNumber) ==
                groupColumns_.end())
            return false;
    // Rows whose grouping values compare equal in other bytes fold into
    // separate partial groups that the sort folds again; whole-number keys
    // have one partial group each, otherwise every fold must be exact in
    // any order.
    const bool wholeKeys =
        std::all_of(groupColumns_.begin(), groupColumns_.end(), [this](int field) {
            return tablestore::IsIntegerLikeType(
                resultColumns_[static_cast<std::size_t>(field - 1)].type);
        });
    if (wholeKeys) return true;
    return std::all_of(resultColumns_.begin(), resultColumns_.end(), [](const TResultField& c) {
        switch (c.aggregate) {
            case Aggregate::None:
            case Aggregate::Count:
                return true;
            case Aggregate::Sum:
            case Aggregate::Min:
            case Aggregate::Max:
                // Floating sums are left out because their rounding depends on the order: 1e16 + 1
                // + 1 added from the left stays at 1e16, while 1e16 + 2 does not. AVG falls under
                // the default for the same reason.
                return tablestore::IsIntegerLikeType(c.type) || c.type == exptype::Bcd;
            default:
                return false;
        }
    });
}

void TDataQuery::BuildFoldedGroupRows(JoinPlan& plan) {
    // Each group's rows fold into one partial row as they come; the partial
    // rows go to the result in the order of their last rows, so the stable
    // grouping sort folds them as it would have folded the rows themselves.
    // Past the memory limit the partial rows go out and the rest of the rows
    // follow one by one.
    constexpr std::size_t kMaxFoldBytes = std::size_t{64} << 20;
    TDataCursor& result = *resultTable_;
    // A row joins the partial row whose grouping fields hold the same bytes, and every plain
    // column is a grouping column.
    const AggregateRows aggregates(result, resultColumns_, true);
    struct Partial {
        // A result record that starts as a copy of the group's first row and takes in the shares
        // of the later ones.
        std::vector<std::uint8_t> row;
        std::size_t lastRow = 0;
    };
    std::vector<Partial> partials;
    std::unordered_map<std::string, std::size_t> byKey;
    std::vector<std::pair<int, int>> keyParts;  // offset and width of each grouping field
    for (int field : groupColumns_) {
        // The key is made of the fields' bytes as they stand in the record, presence byte first,
        // so NULL differs from 0. Fixed widths keep neighbouring fields from running into each
        // other.
        const FieldDescriptor& def = result.GetTableFieldDef(field);
        keyParts.emplace_back(def.offset, def.RecordWidth());
    }
    std::vector<std::uint8_t> row(result.GetRecordSize());
    std::string key;
    std::size_t rowNumber = 0;
    std::size_t bytes = 0;
    bool folding = true;
    const auto flush = [&] {
        // For rows of groups A, B, A the last rows are 3 for A and 2 for B, so B goes out before
        // A.
        std::sort(partials.begin(), partials.end(),
                  [](const Partial& a, const Partial& b) { return a.lastRow < b.lastRow; });
        for (Partial& partial : partials) AddResultRows(partial.row);
        partials.clear();
        byKey.clear();
        // From now on rows are no longer gathered but written singly. A group may then have a
        // partial row and single rows in the table; SortResult folds them together.
        folding = false;
    };
    WalkJoinedRows(plan, [&] {
        BuildRow(row);
        ++rowNumber;
        if (!folding) {
            AddResultRows(row);
            return true;
        }
        key.clear();
        for (const auto& [offset, width] : keyParts)
            key.append(reinterpret_cast<const char*>(row.data()) + offset,
                       static_cast<std::size_t>(width));
        // The index stored for a new key is the place the partial row is about to take at the end
        // of the list, so the push_back must follow directly.
        const auto [it, added] = byKey.try_emplace(key, partials.size());
        if (added) {
            partials.push_back({row, rowNumber});
            // Counts only the record and key bytes, not what the containers themselves need, and
            // grows only with new groups: a million rows in ten groups take the room of ten.
            bytes += row.size() + key.size();
            if (bytes > kMaxFoldBytes) flush();
        } else {
            Partial& partial = partials[it->second];
            // The partial row already holds the group's earlier rows, so this row is added to it
            // and not taken as a first one.
            aggregates.Accumulate(false, row, partial.row);
            partial.lastRow = rowNumber;
        }
        return true;
    });
    // The partial rows have not been written if the limit was never reached. After an earlier
    // flush there is nothing left to write.
    if (folding) flush();
}

// Inserts exactly one record, even when no row passes: the group record starts out cleared and is
// finished and stored all the same. The insert bypasses AddResultRows, as a single row needs no
// memory limit.
void TDataQuery::BuildSingleGroupResult(JoinPlan& plan) {
    TDataCursor& result = *resultTable_;
    std::vector<std::uint8_t> group(result.GetRecordSize());
    result.ClearRecordBuffer(group);
    if (countShortcut_) {
        plan.FirstRow();  // the driving table takes its range
        const std::int32_t count = plan.Driving().Cursor().GetRecordCount();
        WriteWholeField(result, resultColumns_.front().resultNumber, group, count);
        bool stop = false;
        Progress(count, count, stop);
        result.InsertRecord(group, false);
        return;
    }
    const AggregateRows aggregates(result, resultColumns_);
    std::vector<std::uint8_t> row(result.GetRecordSize());
    WalkJoinedRows(plan, [&] {
        BuildRow(row);
        aggregates.Accumulate(false, row, group);
        return true;
    });
    // Run once, after the last row, because until then an average field holds a running value and
    // not yet the mean.
    aggregates.Finish(group);
    result.InsertRecord(group, false);
}

// Sorts in up to two passes. The first removes duplicates or folds groups, the second puts the
// surviving rows in ORDER BY order. DISTINCT and GROUP BY do not meet here, as PrepareSelect drops
// DISTINCT when there is grouping.
void TDataQuery::SortResult() {
    TDataCursor& result = *resultTable_;
    if (flags_.distinct) {
        tablestore::SortRequest request;
        for (const TResultField& column : resultColumns_)
            request.fields.push_back({column.resultNumber, false});
        request.distinct = true;
        result.SortRecords(request);
    } else if (flags_.groupByPresent && !singleGroup_) {
        tablestore::SortRequest request;
        for (int field : groupColumns_) request.fields.push_back({field, false});
        // The callbacks below hold a reference to this object, so it has to outlive the
        // SortRecords call.
        const AggregateRows aggregates(result, resultColumns_);
        request.group.aggregate = [&aggregates](bool first, std::span<const std::uint8_t> source,
                                                std::span<std::uint8_t> target) {
            aggregates.Accumulate(first, source, target);
        };
        request.group.finalize = [&aggregates](std::span<std::uint8_t> record) {
            aggregates.Finish(record);
        };
        if (having_)
            request.group.having = [this](std::span<const std::uint8_t> record) {
                return HavingHolds(record);
            };
        result.SortRecords(request);
    }
    // Ordering comes after grouping because a sort column given by position can be an aggregate,
    // whose value is complete only once its group is folded.
    if (flags_.orderByPresent && !inOrder_) {
        tablestore::SortRequest request;
        // orderColumns_ and orderBy_ run in parallel: CheckResultClauses adds one number for each
        // entry of the clause, in the same order.
        for (std::size_t i = 0; i < orderColumns_.size(); ++i)
            request.fields.push_back({orderColumns_[i], orderBy_[i].descending});
        request.caseInsensitive = flags_.orderByNoCase;
        result.SortRecords(request);
    }
}

// ---- Sub-select services ----

bool TDataQuery::BindColumn(TExpToken& token) {
    // A sub-select stands in an expression for its first column, so the token takes that column's
    // number and type. Before the query is prepared these are not settled, and the answer is
    // false.
    if (resultColumns_.empty() || !prepared_) return false;
    const TResultField& column = resultColumns_.front();
    token.fieldNumber = static_cast<std::uint16_t>(column.resultNumber);
    token.tableName = column.qualifier;
    token.resultType = column.type;
    token.resultSubtype = column.subtype;
    token.size = column.size;
    token.scale = column.scale;
    return true;
}

// Answers whether the first column of the executed result holds the value, by filtering the result
// on "column = value" and counting what remains. Before the query has been executed there is no
// result cursor and the answer is false.
bool TDataQuery::ContainsValue(const TExpToken& value) {
    TDataCursor* result = resultCursor_;
    if (result == nullptr || resultColumns_.empty()) return false;
    const TResultField& first = resultColumns_.front();
    // column = value, with the value converted to the column's type.
    ExpTokenPtr condition = tablestore::AllocToken();
    condition->kind = ExpKind::Binary;
    condition->op = tablestore::ExpOp::Equal;
    condition->text = "=";
    condition->resultType = exptype::Boolean;
    condition->size = 2;
    condition->first = ColumnNode(first.name, {});
    TExpToken& column = *condition->first;
    // A live result is the source table itself, so the filter has to use the table's field number:
    // for SELECT c on a table where c is field 3 that is 3, while a result table has it as field
    // 1.
    column.fieldNumber = static_cast<std::uint16_t>(live_ ? first.sourceField : first.resultNumber);
    column.resultType = first.type;
    column.resultSubtype = first.subtype;
    column.size = first.size;
    column.scale = first.scale;
    ExpTokenPtr constant = tablestore::AllocToken();
    constant->Assign(value);
    // The copy may come from a column of the outer query. Its kind is changed and its column
    // details are wiped so that it binds as a fixed value and not as a field of this result.
    constant->kind = ExpKind::Constant;
    constant->columnName.clear();
    constant->fieldNumber = 0;
    constant->sqlPointer = nullptr;
    constant->text = "value";
    condition->second = std::move(constant);
    tablestore::BindSettings bind;
    bind.noPartialCompare = true;
    bind.evaluation.language = language_;
    ExpTokenPtr bound = tablestore::BindExpression(*condition, bind);
    // The first call after an execution adds and activates the filter; later calls only exchange
    // its expression. The filter stays active afterwards, so the result cursor remains narrowed to
    // the value asked for last.
    if (containsFilter_ == nullptr) {
        TDataCursor::FilterOptions options;
        options.tree = tablestore::FilterTree(std::move(bound));
        containsFilter_ = result->AddFilter(std::move(options));
        result->ActivateFilter(containsFilter_);
    } else {
        result->UpdateFilterExpression(tablestore::FilterTree(std::move(bound)), containsFilter_);
    }
    return result->GetRecordCount() > 0;
}

}  // namespace lks::sql
