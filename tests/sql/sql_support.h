#pragma once

// Shared helpers of the SQL tests: a text form of parsed statements, the
// message of a failing call, a table definer that keeps definitions in
// memory, and a statement on a scratch folder with a real session.

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files_support.h"
#include "sql/query_statement.h"
#include "sql/table_definer.h"
#include "tablestore/data_session.h"

namespace lks::sql::testing {

// One line per query: the main query, then "#2 ..." for each sub-select.
std::string DumpStatement(const TQueryStatement& statement);
std::string DumpQuery(const TDataQuery& query);

// The text after "SQL error - " of the SQL error the action raises; for any
// other engine error "<code>: <message>"; "no error" when it raises none.
std::string SqlErrorOf(const std::function<void()>& action);

// Keeps table definitions by folder and name, and the calls made.
class FakeTableDefiner final : public TableDefiner {
  public:
    void CreateTable(const TableTarget& target, const TableDefinition& definition) override;
    TableDefinition ReadTable(const TableTarget& target,
                              const tablestore::TDataCursor::PasswordHandler& handler) override;
    void AlterTable(const TableTarget& target, const TableDefinition& definition,
                    const RestructureOptions& options) override;
    void DeleteTable(const TableTarget& target) override;
    void AddSecondaryIndex(const TableTarget& target, const IndexDefinition& index) override;
    void DeleteIndex(const TableTarget& target, std::string_view name) override;

    std::map<std::string, TableDefinition> tables;  // by Key(target)
    std::vector<std::string> calls;
    RestructureOptions lastRestructure;
    static std::string Key(const TableTarget& target);
};

// Field names in order, "NAME#number:type".
std::string DescribeFields(const TableDefinition& table);

// A field of a record as text: NULL, numbers in decimal (floats with six
// significant digits), strings as they stand.
std::string FieldText(const tablestore::TDataCursor& cursor, int n,
                      std::span<const std::uint8_t> record);
// Every record of a result in its order, the first `columns` fields as text
// joined by "|".
std::vector<std::string> ResultRows(tablestore::TDataCursor& cursor, int columns);

// A session on a scratch folder whose tables are engine tables.
class SqlFixture {
  public:
    SqlFixture();
    ~SqlFixture();
    const std::string& Folder() const { return scratch_.Path(); }
    tablestore::TDataSession& Session() { return *session_; }
    QueryDatabase Database();
    // Prepares and executes one statement on the engine.
    void Run(std::string_view text);
    // The rows of a SELECT (ResultRows); the rows affected of another statement.
    std::vector<std::string> Select(std::string_view text);
    std::int32_t Change(std::string_view text);

  private:
    tablestore::testing::ScratchDir scratch_;
    std::unique_ptr<tablestore::TDataSession> session_;
};

}  // namespace lks::sql::testing
