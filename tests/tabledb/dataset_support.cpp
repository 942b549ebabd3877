/*
 * Builds the shared PEOPLE table and the table component whose two overrides can answer null on
 * demand. CreatePeople turns the callers' rows into engine rows and writes them through an engine
 * session of its own, apart from the component under test. ErrorOf and Column then reduce an
 * outcome to plain strings, so that tests can compare it directly.
 */
#include "dataset_support.h"

#include "tablestore/data_cursor.h"

namespace lks::tabledb::testing {

using tablestore::FieldSubtype;
using EngineType = tablestore::FieldType;

TestTable::TestTable(std::string_view folder, std::string_view table, std::string_view index) {
    SetDatabaseName(folder);
    SetTableName(table);
    SetIndexName(index);
}

CursorHandle TestTable::CreateHandle() {
    if (FailHandle) return nullptr;
    return TLksTable::CreateHandle();
}

tablestore::TDataCursor* TestTable::GetLookupCursor(std::string_view keyFields,
                                                    bool caseInsensitive) {
    if (NoLookupCursor) return nullptr;
    return TLksTable::GetLookupCursor(keyFields, caseInsensitive);
}

void CreatePeople(const std::string& folder, const std::vector<PeopleRow>& rows,
                  std::string_view name, std::string_view password) {
    tablestore::testing::EngineSession maker(folder);
    std::vector<tablestore::testing::Row> values;
    for (const PeopleRow& row : rows) {
        // The values stand in field order, so the loop below can address LAST, FIRST and CITY as
        // positions 1 to 3.
        tablestore::testing::Row value{0, row.last, row.first, row.city, row.n, std::monostate{}};
        for (std::size_t i = 1; i <= 3; ++i) {
            // An empty text is stored as null: a row with city "" gets no CITY value. std::get
            // cannot throw here, since these three positions were filled with strings.
            if (std::get<std::string>(value[i]).empty()) value[i] = std::monostate{};
        }
        values.push_back(std::move(value));
    }
    tablestore::testing::CreateTable(maker, name,
                                     {{"ID", EngineType::Integer, 0, FieldSubtype::AutoIncrement},
                                      {"LAST", EngineType::String, 20},
                                      {"FIRST", EngineType::String, 12},
                                      {"CITY", EngineType::String, 12},
                                      {"N", EngineType::Integer},
                                      {"NOTES", EngineType::Blob, 0, FieldSubtype::Memo}},
                                     {{"", {kId}},
                                      {"ByLast", {kLast}},
                                      {"ByLastCI", {kLast}, false, false, true},
                                      {"ByCity", {kCity, kLast}}},
                                     values, 0, password);
}

std::string ErrorOf(const std::function<void()>& work) {
    // Exceptions not derived from std::exception pass through to the caller.
    try {
        work();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::vector<std::string> Column(dataset::TDataSet& dataSet, std::string_view field) {
    std::vector<std::string> values;
    // Walks in the current order and leaves the dataset at its end, so a caller's current record
    // is lost.
    dataSet.First();
    while (!dataSet.Eof()) {
        values.push_back(dataSet.FieldByName(field).AsString());
        dataSet.Next();
    }
    return values;
}

}  // namespace lks::tabledb::testing
