#pragma once

// CREATE TABLE, ALTER TABLE, DROP TABLE, CREATE INDEX and DROP INDEX: the
// parsed definitions turned into field and index definitions and handed to
// the table definer.

#include <string>
#include <string_view>

#include "sql/table_definer.h"
#include "tablestore/data_cursor.h"

namespace lks::sql {

class TDataQuery;
struct TCreateField;

// Where a definition statement's table lives: a MEMORY table among the
// in-memory tables under the file part of its name, a name with a folder in
// that folder, any other name in the database's folder.
TableTarget ResolveTarget(std::string_view tableName, bool inMemory,
                          std::string_view databaseDirectory);

// A column definition as a field description with the given number.
tablestore::FieldDescriptor FillFieldDef(const TCreateField& field, int number);

class DefinitionStatements {
  public:
    DefinitionStatements(TableDefiner& definer, std::string databaseDirectory,
                         tablestore::TDataCursor::PasswordHandler passwordHandler);

    void ExecuteCreateTable(const TDataQuery& query);
    void ExecuteAlterTable(const TDataQuery& query);
    void ExecuteDropTable(const TDataQuery& query);
    void ExecuteCreateIndex(const TDataQuery& query);
    void ExecuteDropIndex(const TDataQuery& query);

  private:
    TableTarget TargetOf(const TDataQuery& query) const;

    TableDefiner& definer_;
    std::string databaseDirectory_;
    tablestore::TDataCursor::PasswordHandler passwordHandler_;
};

}  // namespace lks::sql
