#include "sql/data_query.h"

#include <chrono>

#include "sql/definition_statements.h"
#include "sql/query_statement.h"
#include "sql/sql_error.h"
#include "sql/statement_parser.h"

namespace lks::sql {

TDataQuery::TDataQuery(TQueryStatement& statement) : statement_(statement) {}

TDataQuery::~TDataQuery() = default;

void TDataQuery::Reset() {
    kind_ = StatementKind::None;
    executed_ = false;
    subSelect_ = false;
    executionTime_ = 0;
    rowsAffected_ = 0;
    flags_ = {};
    options_ = {};
    // A statement parsed again starts from empty clauses.
    sources_.clear();
    resultColumns_.clear();
    targetColumns_.clear();
    values_.clear();
    columnDefinitions_.clear();
    indexDefinitions_.clear();
    orderBy_.clear();
    groupBy_.clear();
    targetTableName_.clear();
    targetInMemory_ = false;
    indexName_.clear();
    where_.reset();
    having_.reset();
    insertSource_ = nullptr;
}

void TDataQuery::ParseStatement(bool subSelect) {
    if (executed_ && kind_ == StatementKind::Select) return;
    const bool insertSelect = flags_.insertSelect;
    Reset();
    flags_.insertSelect = insertSelect;
    StatementParser(*this, statement_.Parser()).ParseStatement(subSelect);
}

void TDataQuery::PrepareQuery() {
    // The prepare steps of SELECT, INSERT, UPDATE and DELETE open their
    // source tables; the definition statements resolve their target when
    // they run.
}

tablestore::TDataCursor* TDataQuery::Execute() {
    const auto started = statement_.Clock().MonotonicTicks();
    switch (kind_) {
        case StatementKind::CreateTable:
        case StatementKind::AlterTable:
        case StatementKind::DropTable:
        case StatementKind::CreateIndex:
        case StatementKind::DropIndex:
            ExecuteDefinition();
            break;
        case StatementKind::None:
            SignalSqlError("No statement has been prepared");
        default:
            SignalSqlError("SELECT, INSERT, UPDATE and DELETE statements cannot be executed yet");
    }
    const auto finished = statement_.Clock().MonotonicTicks();
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const auto ticks = duration_cast<milliseconds>(finished - started).count();
    executionTime_ = ticks > 0 ? static_cast<double>(ticks) * 0.001 : 0;
    return nullptr;
}

void TDataQuery::ExecuteDefinition() {
    DefinitionStatements definitions(statement_.Definer(), statement_.Database().directory,
                                     passwordHandler_);
    switch (kind_) {
        case StatementKind::CreateTable:
            definitions.ExecuteCreateTable(*this);
            break;
        case StatementKind::AlterTable:
            definitions.ExecuteAlterTable(*this);
            break;
        case StatementKind::DropTable:
            definitions.ExecuteDropTable(*this);
            break;
        case StatementKind::CreateIndex:
            definitions.ExecuteCreateIndex(*this);
            break;
        case StatementKind::DropIndex:
            definitions.ExecuteDropIndex(*this);
            break;
        default:
            break;
    }
}

}  // namespace lks::sql
