#pragma once

// TQueryStatement: one prepared SQL text. It owns the expression parser that
// reads the text, the queries the text produced (the main query first, then
// every sub-select in the order the parser met it) and the list of "?"
// parameter tokens in order of appearance.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "sql/data_query.h"
#include "sql/table_definer.h"
#include "tablestore/expression_parser.h"

namespace lks::sql {

// The database a statement runs in: the session (passwords, private folder)
// and the folder of every table named without a path. Language and sort
// select the format settings that numbers and dates are read with.
struct QueryDatabase {
    tablestore::TDataSession* session = nullptr;
    std::string databaseName;
    std::string directory;
    std::uint16_t languageId = 0;
    std::uint16_t sortId = 0;
};

// One parameter value for SetParamValues. At `offset` the buffer holds one
// byte, 1 when the parameter has a value and 0 for NULL, then the value: for
// a BLOB (type 3) a 32-bit length and the address of the data, otherwise
// `size` bytes.
struct ParamDescriptor {
    std::uint16_t number = 0;
    std::string name;  // up to 30 characters
    std::uint8_t type = 0;
    std::uint8_t subtype = 0;
    std::uint16_t size = 0;
    std::uint8_t scale = 0;
    std::uint32_t offset = 0;
};

class TQueryStatement final : private tablestore::ExpressionStatement {
  public:
    // The definer runs the definition statements; without one they run on
    // the table engine through the database's session.
    explicit TQueryStatement(QueryDatabase database, std::unique_ptr<TableDefiner> definer = {});
    ~TQueryStatement() override;
    TQueryStatement(const TQueryStatement&) = delete;
    TQueryStatement& operator=(const TQueryStatement&) = delete;

    // Parses and prepares the text; adds to position the offset of the token
    // at which parsing stopped (after a closing ";" the next statement).
    void Prepare(std::string_view text, int& position);
    // Runs the sub-selects from the last to the first, then the main query,
    // and answers the main query's result cursor (nullptr when it has none).
    tablestore::TDataCursor* Execute();
    // Copies the values into the parameter tokens in order; 0.
    int SetParamValues(std::span<const ParamDescriptor> descriptors,
                       std::span<const std::uint8_t> buffer);

    void AddQuery(std::unique_ptr<TDataQuery> query);
    void SetRequestLive(bool live) { mainQuery().SetRequestLive(live); }
    void SetMaxRowCount(std::int32_t rows) { mainQuery().SetMaxRowCount(rows); }
    void SetPasswordHandler(tablestore::TDataCursor::PasswordHandler handler) {
        mainQuery().SetPasswordHandler(std::move(handler));
    }
    void SetProgressHandler(TDataQuery::ProgressCallback callback) {
        mainQuery().SetProgressHandler(std::move(callback));
    }
    double GetExecutionTime() const;
    std::int32_t GetRowsAffected() const;

    // Where the last failed Prepare stopped: the offset of the offending token.
    int FailurePosition() const { return failurePosition_; }

    const QueryDatabase& Database() const { return database_; }
    TableDefiner& Definer() { return *definer_; }
    tablestore::TExpressionParser& Parser() { return parser_; }
    const platform::Clock& Clock() const { return *clock_; }
    void SetClock(const platform::Clock& clock);

    int QueryCount() const { return static_cast<int>(queries_.size()); }
    TDataQuery& Query(int index) const { return *queries_.at(static_cast<std::size_t>(index)); }
    int ParameterCount() const { return static_cast<int>(parameters_.size()); }
    const TExpToken& Parameter(int index) const {
        return *parameters_.at(static_cast<std::size_t>(index));
    }

  private:
    // ExpressionStatement.
    void AddParameter(TExpToken& parameter) override;
    ExpTokenPtr ParseSubSelect(tablestore::TExpressionParser& parser) override;

    TDataQuery& mainQuery() const { return *queries_.front(); }

    QueryDatabase database_;
    std::unique_ptr<TableDefiner> definer_;
    const platform::Clock* clock_;
    tablestore::TExpressionParser parser_;
    std::vector<std::unique_ptr<TDataQuery>> queries_;
    std::vector<TExpToken*> parameters_;  // owned by the queries' trees
    int failurePosition_ = -1;
};

}  // namespace lks::sql
