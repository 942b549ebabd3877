#pragma once

// The definition statements' operations on the table engine of one session,
// run by a cursor on the target set up for a structure change. A restructure
// drops the values of dropped columns and values the new type cannot hold,
// but fails rather than leave out a record.

#include "sql/table_definer.h"
#include "tablestore/data_session.h"

namespace lks::sql {

class EngineTableDefiner final : public TableDefiner {
  public:
    // Without a session every operation fails.
    explicit EngineTableDefiner(tablestore::TDataSession* session) : session_(session) {}

    void CreateTable(const TableTarget& target, const TableDefinition& definition) override;
    TableDefinition ReadTable(const TableTarget& target,
                              const tablestore::TDataCursor::PasswordHandler& handler) override;
    void AlterTable(const TableTarget& target, const TableDefinition& definition,
                    const RestructureOptions& options) override;
    void DeleteTable(const TableTarget& target) override;
    void AddSecondaryIndex(const TableTarget& target, const IndexDefinition& index) override;
    void DeleteIndex(const TableTarget& target, std::string_view name) override;

  private:
    tablestore::TDataSession& Session() const;

    tablestore::TDataSession* session_;
};

}  // namespace lks::sql
