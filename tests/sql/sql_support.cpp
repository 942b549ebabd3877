/*
 * Turns parsed statements into text that tests can compare, keeps table definitions in a map for
 * the definer tests, and runs statements on a session in a scratch folder. DumpStatement goes
 * through the queries with DumpQuery, which assembles the clauses from the small formatters above
 * it and leaves expressions to DumpExpression. The fake definer logs a call before it checks or
 * changes its map, so a call that raises is in the log too. The fixture's Run, Select and Change
 * each build a new statement on Database(), prepare it and then execute it.
 */
#include "sql_support.h"

#include <array>
#include <cstdio>
#include <sstream>

#include "expression_dump.h"
#include "platform/text_case.h"
#include "tablestore/bcd_value.h"
#include "tablestore/data_table.h"
#include "tablestore/engine_error.h"

namespace lks::sql::testing {
namespace {

using tablestore::testing::DumpExpression;

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// The type code indexes the table, so the names must keep the order of the codes, 0 for NONE to 12
// for WORD. A code past the end is written as a number: 13 gives "T13".
std::string TypeName(std::uint8_t type) {
    static const char* const kNames[] = {"NONE",     "CHAR",      "DATE",  "BLOB", "BOOLEAN",
                                         "SMALLINT", "INT",       "FLOAT", "BCD",  "BYTES",
                                         "TIME",     "TIMESTAMP", "WORD"};
    return type < std::size(kNames) ? kNames[type] : "T" + std::to_string(type);
}

// Subtype and scale are left out when zero, while the size is always written: type 1 with size 20
// gives "CHAR/20", type 8 with size 10 and scale 2 gives "BCD/10,2".
std::string TypeOf(const TExpToken& column) {
    std::string out = TypeName(column.resultType);
    if (column.resultSubtype != 0) out += ":" + std::to_string(column.resultSubtype);
    out += "/" + std::to_string(column.size);
    if (column.scale != 0) out += "," + std::to_string(column.scale);
    return out;
}

// The join kind indexes kJoins, so its values must stay 0 to 3 in this order. Kind 2 on an
// in-memory table reads "LEFT JOIN MEMORY T2 AS b#2".
std::string Source(const SourceTableName& table) {
    static const char* const kJoins[] = {"", "JOIN ", "LEFT JOIN ", "RIGHT JOIN "};
    std::string out = kJoins[static_cast<int>(table.join)];
    if (table.inMemory) out += "MEMORY ";
    out += table.name + " AS " + table.correlationName + "#" + std::to_string(table.tableNumber);
    return out;
}

std::string Column(const TResultField& field) {
    std::string out = DumpExpression(field.expression.get());
    if (field.nameGiven) out += " AS " + field.name;
    return out;
}

// A non-zero column number wins over the names, so a sort on position 2 dumps as "2". DumpQuery
// passes GROUP BY fields through here as well.
std::string OrderColumn(const TOrderByField& field) {
    std::string out = field.columnNumber != 0   ? std::to_string(field.columnNumber)
                      : field.qualifier.empty() ? field.columnName
                                                : field.qualifier + "." + field.columnName;
    if (field.descending) out += " DESC";
    return out;
}

// Writes the parts in one fixed order. The given flags matter because an empty default is still a
// default and has to show up as DEFAULT ''.
std::string ColumnDefinition(const TCreateField& field) {
    static const char* const kChanges[] = {"", "ADD ", "REDEFINE ", "DROP "};
    std::string out = kChanges[static_cast<int>(field.change)] + field.name;
    if (!field.newName.empty()) out += "->" + field.newName;
    if (field.typeGiven) out += " " + TypeOf(*field.column);
    if (field.position != 0) out += " AT " + std::to_string(field.position);
    if (field.descriptionGiven) out += " DESCRIPTION '" + field.description + "'";
    if (field.requiredGiven) out += " NOT NULL";
    if (field.defaultGiven) out += " DEFAULT '" + field.defaultValue + "'";
    if (field.minimumGiven) out += " MIN '" + field.minimum + "'";
    if (field.maximumGiven) out += " MAX '" + field.maximum + "'";
    if (field.charCaseGiven) out += " CHARCASE " + std::to_string(field.charCase);
    return out;
}

// An index without a name is the primary key, the same convention as in
// FakeTableDefiner::DeleteIndex. A compression other than None is written as its number.
std::string Index(const TCreateIndex& index) {
    static const char* const kChanges[] = {"", "ADD ", "REDEFINE ", "DROP "};
    std::string out = kChanges[static_cast<int>(index.change)];
    if (index.unique) out += "UNIQUE ";
    if (index.descending) out += "DESC ";
    if (index.caseInsensitive) out += "NOCASE ";
    out += index.name.empty() ? "PRIMARY KEY" : "INDEX " + index.name;
    if (!index.columns.empty()) out += " (" + Join(index.CollectColumnNames(), ", ") + ")";
    if (index.compression != KeyCompression::None)
        out += " COMPRESS " + std::to_string(static_cast<int>(index.compression));
    return out;
}

// Each option brings its own leading space, so callers append the result directly and a query
// without options adds nothing.
std::string Options(const TDataQuery& query) {
    const TableOptions& o = query.Options();
    std::string out;
    if (o.descriptionGiven) out += " DESCRIPTION '" + o.description + "'";
    if (o.blobBlockSizeGiven) out += " BLOCK " + std::to_string(o.blobBlockSize);
    if (o.languageGiven) out += " LANGUAGE " + std::to_string(o.languageId);
    if (o.sortGiven) out += " SORT " + std::to_string(o.sortId);
    if (o.encryptionGiven) out += " ENCRYPTED '" + o.password + "'";
    if (o.userMajorGiven) out += " MAJOR " + std::to_string(o.userMajorVersion);
    if (o.userMinorGiven) out += " MINOR " + std::to_string(o.userMinorVersion);
    // There is no given flag here: -1 stands for not set, so a value of 0 is still written as LAST
    // 0.
    if (o.lastAutoInc != -1) out += " LAST " + std::to_string(o.lastAutoInc);
    if (o.noBackup) out += " NOBACKUP";
    if (o.noAutoInc) out += " NOAUTOINC";
    if (o.commitIntervalGiven) out += " COMMIT " + std::to_string(o.commitInterval);
    return out;
}

std::string Target(const TDataQuery& query) {
    return (query.TargetInMemory() ? "MEMORY " : "") + query.TargetTableName();
}

// Finds the query by address, not by content, and returns its position counted from 1, the number
// DumpStatement puts after "#". A query the statement does not hold gives 0.
int QueryNumber(const TDataQuery& query) {
    const TQueryStatement& statement = query.Statement();
    for (int i = 0; i < statement.QueryCount(); ++i) {
        if (&statement.Query(i) == &query) return i + 1;
    }
    return 0;
}

}  // namespace

std::string DumpQuery(const TDataQuery& query) {
    std::string out;
    const ClauseFlags& flags = query.Flags();
    switch (query.Kind()) {
        case StatementKind::Select: {
            out = "SELECT";
            if (flags.distinct) out += " DISTINCT";
            std::vector<std::string> columns;
            for (const TResultField& field : query.ResultColumns())
                columns.push_back(Column(field));
            out += " [" + Join(columns, ", ") + "]";
            if (!query.TargetTableName().empty()) out += " INTO " + Target(query);
            std::vector<std::string> sources;
            for (const SourceTableName& table : query.Sources()) sources.push_back(Source(table));
            out += " FROM " + Join(sources, ", ");
            if (query.Where()) out += " WHERE " + DumpExpression(query.Where());
            std::vector<std::string> group, order;
            for (const TGroupByField& field : query.GroupBy()) group.push_back(OrderColumn(field));
            for (const TOrderByField& field : query.OrderBy()) order.push_back(OrderColumn(field));
            // The flag decides, not the list, so the dump shows the clause even if its list is
            // empty.
            if (flags.groupByPresent) out += " GROUP BY " + Join(group, ", ");
            if (query.Having()) out += " HAVING " + DumpExpression(query.Having());
            if (flags.orderByPresent) out += " ORDER BY " + Join(order, ", ");
            if (flags.orderByNoCase) out += " NOCASE";
            if (flags.withLocks) out += " WITH LOCKS";
            out += Options(query);
            if (flags.noJoinOptimize) out += " NOJOINOPTIMIZE";
            break;
        }
        case StatementKind::Insert:
        case StatementKind::Update: {
            const bool insert = query.Kind() == StatementKind::Insert;
            out = insert ? "INSERT INTO " : "UPDATE ";
            // The target of an insert or update is the first source, so the list must not be
            // empty.
            out += Source(query.Sources().front());
            std::vector<std::string> columns, values;
            for (const TUpdateField& field : query.TargetColumns())
                columns.push_back(DumpExpression(field.column.get()));
            for (const TUpdateValue& value : query.Values())
                values.push_back(DumpExpression(value.expression.get()));
            if (insert) {
                out += " (" + Join(columns, ", ") + ")";
                // A source query is named by its number, not expanded: SELECT #2 points to the
                // "#2" line that DumpStatement writes.
                if (query.InsertSource() != nullptr) {
                    out += " SELECT #" + std::to_string(QueryNumber(*query.InsertSource()));
                } else {
                    out += " VALUES (" + Join(values, ", ") + ")";
                }
            } else {
                std::vector<std::string> sets;
                // Columns and values pair up by index. With two columns and one value, the second
                // assignment gets "?" instead of reading past the end of values.
                for (std::size_t i = 0; i < columns.size(); ++i)
                    sets.push_back(columns[i] + " = " + (i < values.size() ? values[i] : "?"));
                out += " SET " + Join(sets, ", ");
                if (query.Where()) out += " WHERE " + DumpExpression(query.Where());
            }
            out += Options(query);
            break;
        }
        case StatementKind::Delete:
            out = "DELETE FROM " + Source(query.Sources().front());
            if (query.Where()) out += " WHERE " + DumpExpression(query.Where());
            out += Options(query);
            break;
        case StatementKind::CreateTable:
        case StatementKind::AlterTable: {
            const bool create = query.Kind() == StatementKind::CreateTable;
            out = (create ? "CREATE TABLE " : "ALTER TABLE ") + Target(query);
            std::vector<std::string> parts;
            for (const TCreateField& field : query.ColumnDefinitions())
                parts.push_back(ColumnDefinition(field));
            for (const TCreateIndex& index : query.IndexDefinitions())
                parts.push_back(Index(index));
            out += " (" + Join(parts, ", ") + ")" + Options(query);
            break;
        }
        case StatementKind::CreateIndex:
            out = "CREATE " + Index(query.IndexDefinitions().front()) + " ON " + Target(query);
            break;
        case StatementKind::DropTable:
            out = "DROP TABLE " + Target(query);
            break;
        case StatementKind::DropIndex:
            out = "DROP INDEX " + Target(query) + " . " + query.IndexName();
            break;
        case StatementKind::None:
            out = "NONE";
            break;
    }
    return out;
}

// Query 0 is read in any case, so the statement must hold at least one query. Index 1 gets the
// label "#2", matching QueryNumber.
std::string DumpStatement(const TQueryStatement& statement) {
    std::string out = DumpQuery(statement.Query(0));
    for (int i = 1; i < statement.QueryCount(); ++i)
        out += "\n#" + std::to_string(i + 1) + " " + DumpQuery(statement.Query(i));
    return out;
}

// Only engine errors are turned into text; an exception of another type passes through to the
// test.
std::string SqlErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const tablestore::ELksEngineError& error) {
        const std::string what = error.what();
        const std::string prefix = "SQL error - ";
        const std::size_t at = what.find(prefix);
        // Both the code and the prefix must fit; a SqlError whose text lacks the prefix falls
        // through to the coded form below.
        if (error.Code() == tablestore::err::SqlError && at != std::string::npos)
            return what.substr(at + prefix.size());
        const std::string head = "Table Engine Error # " + std::to_string(error.Code()) + " ";
        // Drops the standard head so that the code is not written twice: with code 100, "Table
        // Engine Error # 100 Bad file" becomes "100: Bad file".
        const std::string text = what.starts_with(head) ? what.substr(head.size()) : what;
        return std::to_string(error.Code()) + ": " + text;
    }
    return "no error";
}

// ---- FakeTableDefiner ----

std::string FakeTableDefiner::Key(const TableTarget& target) {
    // In-memory tables get "MEMORY:" in place of a folder, so a table of the same name in a folder
    // has another key. Only the name is upper-cased; the folder counts as written.
    return (target.inMemory ? "MEMORY:" : target.folder) +
           platform::AsciiUpperCase(target.tableName);
}

void FakeTableDefiner::CreateTable(const TableTarget& target, const TableDefinition& definition) {
    calls.push_back("create " + Key(target));
    if (tables.contains(Key(target)))
        tablestore::SignalEngineError(tablestore::err::TableExists, target.tableName);
    tables[Key(target)] = definition;
}

// Returns a copy, so a caller's changes do not reach the map until they come back through
// AlterTable. The password handler is not used.
TableDefinition FakeTableDefiner::ReadTable(const TableTarget& target,
                                            const tablestore::TDataCursor::PasswordHandler&) {
    calls.push_back("read " + Key(target));
    const auto it = tables.find(Key(target));
    if (it == tables.end())
        tablestore::SignalEngineError(tablestore::err::ReadError, target.tableName);
    return it->second;
}

void FakeTableDefiner::AlterTable(const TableTarget& target, const TableDefinition& definition,
                                  const RestructureOptions& options) {
    calls.push_back("alter " + Key(target));
    // at() throws std::out_of_range for an unknown table, which SqlErrorOf does not catch.
    // lastRestructure then keeps its earlier value.
    tables.at(Key(target)) = definition;
    lastRestructure = options;
}

void FakeTableDefiner::DeleteTable(const TableTarget& target) {
    calls.push_back("delete " + Key(target));
    // Erasing an absent key does nothing, so dropping an unknown table raises no error here.
    tables.erase(Key(target));
}

void FakeTableDefiner::AddSecondaryIndex(const TableTarget& target, const IndexDefinition& index) {
    calls.push_back("add index " + index.name + " " + Key(target));
    tables.at(Key(target)).secondary.push_back(index);
}

void FakeTableDefiner::DeleteIndex(const TableTarget& target, std::string_view name) {
    calls.push_back("delete index '" + std::string(name) + "' " + Key(target));
    TableDefinition& table = tables.at(Key(target));
    if (name.empty()) {
        if (!table.primary)
            tablestore::SignalEngineError(tablestore::err::InvalidIndexName, target.tableName);
        table.primary.reset();
        return;
    }
    // Names match without regard to case. If no index has the name, the list stays as it is and no
    // error is raised.
    std::erase_if(table.secondary, [name](const IndexDefinition& index) {
        return platform::SameText(index.name, name);
    });
}

std::string DescribeFields(const TableDefinition& table) {
    std::vector<std::string> parts;
    for (const tablestore::FieldDescriptor& field : table.fields) {
        std::string part = field.name + "#" + std::to_string(field.number) + ":" +
                           TypeName(static_cast<std::uint8_t>(field.type));
        if (field.size != 0) part += "(" + std::to_string(field.size) + ")";
        parts.push_back(part);
    }
    return Join(parts, " ");
}

// ---- SqlFixture ----

SqlFixture::SqlFixture()
    : session_(std::make_unique<tablestore::TDataSession>(tablestore::TDataTable::Factory())) {
    // Result tables and sort runs stay in the scratch folder.
    session_->SetPrivateDirectory(scratch_.Path());
}

// scratch_ is declared before session_, so the session is destroyed first and the folder is still
// there while it shuts down.
SqlFixture::~SqlFixture() = default;

// Lends the session by raw pointer, so neither this value nor a statement built on it may outlive
// the fixture.
QueryDatabase SqlFixture::Database() {
    QueryDatabase database;
    database.session = session_.get();
    database.databaseName = "TEST";
    database.directory = scratch_.Path();
    return database;
}

void SqlFixture::Run(std::string_view text) {
    TQueryStatement statement(Database());
    int position = 0;
    statement.Prepare(text, position);
    statement.Execute();
}

}  // namespace lks::sql::testing

namespace lks::sql::testing {

std::string FieldText(const tablestore::TDataCursor& cursor, int n,
                      std::span<const std::uint8_t> record) {
    // The zeroed buffer supplies the terminator for a string shorter than the buffer, which the
    // String case below depends on.
    std::array<std::uint8_t, 512> value{};
    if (cursor.GetFieldValue(n, record, value)) return "NULL";
    using tablestore::FieldType;
    char text[64];
    switch (cursor.GetFieldDef(n).field.type) {
        case FieldType::String:
            return std::string(reinterpret_cast<const char*>(value.data()));
        case FieldType::SmallInt:
            return std::to_string(tablestore::ReadInt16(value.data()));
        case FieldType::Word:
        case FieldType::Boolean:
            return std::to_string(tablestore::ReadUInt16(value.data()));
        case FieldType::Float:
        case FieldType::Timestamp:
            // SqliteDatabase::Rows in the differential test uses the same format, so both sides
            // round alike: 2.0 gives "2", the same text as an integer 2. Changing one side alone
            // would make equal results differ.
            std::snprintf(text, sizeof text, "%.6g", tablestore::ReadDouble(value.data()));
            return text;
        case FieldType::Bcd:
            std::snprintf(text, sizeof text, "%.6g",
                          tablestore::BcdValueToFloat(
                              tablestore::BcdValue{tablestore::ReadInt64(value.data())}));
            return text;
        default:
            return std::to_string(tablestore::ReadInt32(value.data()));
    }
}

// Rewinds first, so the result does not depend on where the cursor stands, and stops at the first
// non-zero code. The record buffer is reused, so each row becomes text before the next read.
std::vector<std::string> ResultRows(tablestore::TDataCursor& cursor, int columns) {
    std::vector<std::string> rows;
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    cursor.First();
    while (cursor.GetNextRecord(record) == 0) {
        std::string row;
        for (int n = 1; n <= columns; ++n) {
            if (n > 1) row += '|';
            row += FieldText(cursor, n, record);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> SqlFixture::Select(std::string_view text) {
    TQueryStatement statement(Database());
    int position = 0;
    statement.Prepare(text, position);
    tablestore::TDataCursor* result = statement.Execute();
    // A statement without a result cursor gives the same empty list as a select without rows.
    if (result == nullptr) return {};
    return ResultRows(*result, static_cast<int>(statement.Query(0).ResultColumns().size()));
}

std::int32_t SqlFixture::Change(std::string_view text) {
    TQueryStatement statement(Database());
    int position = 0;
    statement.Prepare(text, position);
    statement.Execute();
    return statement.GetRowsAffected();
}

}  // namespace lks::sql::testing
