/*
 * Takes one SQL text from parsing to its result cursor. Prepare has the parser build the queries,
 * and while it reads, the parser calls back into ParseSubSelect and AddParameter, which fill the
 * shared query and parameter lists. SetParamValues then writes values straight into the listed
 * tokens, and Execute runs the queries. The main query stays at index 0 with sub-selects after it,
 * and both preparing and executing go from the last back to the main one, so a nested query comes
 * before the one around it.
 */
#include "sql/query_statement.h"

#include <cstring>

#include "sql/engine_table_definer.h"
#include "sql/sql_error.h"
#include "tablestore/engine_error.h"
#include "tablestore/table_language.h"

namespace lks::sql {
namespace {

// A function-local static is built on first use and lives until the program ends, so its address
// can serve as the default clock of any number of statements.
const platform::Clock& SystemClockInstance() {
    static const platform::SystemClock clock;
    return clock;
}

}  // namespace

TQueryStatement::TQueryStatement(QueryDatabase database, std::unique_ptr<TableDefiner> definer)
    : database_(std::move(database)),
      definer_(std::move(definer)),
      clock_(&SystemClockInstance()),
      parser_(this) {
    // The tests use the members, because the constructor's parameters were moved from above.
    if (!definer_) definer_ = std::make_unique<EngineTableDefiner>(database_.session);
    queries_.push_back(std::make_unique<TDataQuery>(*this));
}

// A vector does not promise an order for destroying its elements, so popping fixes it: sub-selects
// go from the last to the first, and the main query goes last.
TQueryStatement::~TQueryStatement() {
    while (!queries_.empty()) queries_.pop_back();
}

// Only the address is kept here, so the clock must outlive the statement.
void TQueryStatement::SetClock(const platform::Clock& clock) {
    clock_ = &clock;
    parser_.SetClock(clock);
}

void TQueryStatement::Prepare(std::string_view text, int& position) {
    failurePosition_ = -1;
    parser_.SetErrorCode(tablestore::err::SqlError);
    parser_.SetTableName({});
    parser_.SetContext("SQL statement");
    // Numbers and dates read with the database language's format settings.
    const tablestore::TableLanguage* language =
        tablestore::TableLanguage::Find(database_.languageId, database_.sortId);
    parser_.SetFormatSettings(language != nullptr ? language->Settings()
                                                  : tablestore::TableLanguage::Ansi().Settings());
    parser_.SetExpression(text);
    // The list points into trees that the queries own, so it is emptied before sub-selects of an
    // earlier text are destroyed. The main query object stays, as the setters for live requests,
    // row limits and handlers act on it before a Prepare.
    parameters_.clear();
    queries_.resize(1);
    try {
        parser_.NextToken();
        mainQuery().ParseStatement(false);
        // Without a session a statement is only parsed.
        if (database_.session != nullptr)
            for (auto it = queries_.rbegin(); it != queries_.rend(); ++it) (*it)->PrepareQuery();
    } catch (const tablestore::ELksEngineError&) {
        // The parser still stands at the offending token here. The caller's position is left as it
        // was, since only a successful pass reaches the addition below.
        failurePosition_ = parser_.GetTokenPosition();
        throw;
    }
    // Added, not assigned: a caller at offset 40 whose statement stops at token offset 25 goes on
    // at 65.
    position += parser_.GetTokenPosition();
}

tablestore::TDataCursor* TQueryStatement::Execute() {
    // The index is tested before it is lowered: with three queries the body sees 2, then 1, and
    // with the main query alone it does not run.
    for (std::size_t i = queries_.size(); i-- > 1;) queries_[i]->Execute();
    return mainQuery().Execute();
}

int TQueryStatement::SetParamValues(std::span<const ParamDescriptor> descriptors,
                                    std::span<const std::uint8_t> buffer) {
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        // More descriptors than parameters is an error, raised after the earlier values were
        // already stored. Fewer leave the remaining tokens unchanged.
        if (i >= parameters_.size()) SignalSqlError("Internal parameter error");
        const ParamDescriptor& descriptor = descriptors[i];
        TExpToken& token = *parameters_[i];
        // Every read stays inside the caller's buffer.
        const auto need = [&](std::size_t from, std::size_t count) {
            // Comparing with the remaining room avoids a sum that could overflow. With 10 bytes,
            // offset 8 and count 4, 4 exceeds the 2 left and is refused.
            if (from > buffer.size() || count > buffer.size() - from)
                SignalSqlError("Internal parameter error");
        };
        need(descriptor.offset, 1);
        const std::size_t valueAt = descriptor.offset + 1;
        token.resultType = descriptor.type;
        token.resultSubtype = descriptor.subtype;
        token.isNull = buffer[descriptor.offset] == 0;
        if (descriptor.type == tablestore::exptype::Blob) {
            need(valueAt, sizeof(std::uint32_t) + sizeof(const void*));
            std::uint32_t length = 0;
            const std::uint8_t* data = nullptr;
            // The length and the address may lie at any offset, so they are copied out bytewise
            // instead of being read through a cast pointer.
            std::memcpy(&length, buffer.data() + valueAt, sizeof length);
            std::memcpy(&data, buffer.data() + valueAt + sizeof length, sizeof data);
            token.SetDataSize(static_cast<std::int32_t>(length));
            token.scale = 0;
            if (length > 0 && data != nullptr) std::memcpy(token.Data(), data, length);
        } else {
            // The value's bytes must be present even for NULL: offset 4 and size 8 need a buffer
            // of at least 13 bytes.
            need(valueAt, descriptor.size);
            token.SetDataSize(descriptor.size);
            token.scale = descriptor.scale;
            if (descriptor.size > 0)
                std::memcpy(token.Data(), buffer.data() + valueAt, descriptor.size);
        }
    }
    return 0;
}

void TQueryStatement::AddQuery(std::unique_ptr<TDataQuery> query) {
    queries_.push_back(std::move(query));
}

double TQueryStatement::GetExecutionTime() const {
    return queries_.empty() ? 0 : mainQuery().ExecutionTime();
}

std::int32_t TQueryStatement::GetRowsAffected() const {
    return queries_.empty() ? 0 : mainQuery().RowsAffected();
}

void TQueryStatement::AddParameter(TExpToken& parameter) {
    parameters_.push_back(&parameter);
}

ExpTokenPtr TQueryStatement::ParseSubSelect(tablestore::TExpressionParser& /*parser*/) {
    auto query = std::make_unique<TDataQuery>(*this);
    query->SetRequestLive(true);
    TDataQuery& select = *query;
    // Added before it is parsed, so a sub-select nested inside it gets a higher index and runs
    // earlier. The reference stays good when the vector grows, because the vector holds pointers.
    AddQuery(std::move(query));
    select.ParseStatement(true);
    ExpTokenPtr node = tablestore::AllocToken();
    node->kind = tablestore::ExpKind::SubSelect;
    node->text = "SELECT";
    // The node only refers to the query. The statement owns it and drops it at the next Prepare.
    node->subSelect = static_cast<tablestore::SubSelectQuery*>(&select);
    return node;
}

}  // namespace lks::sql
