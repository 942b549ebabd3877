#pragma once

// TDataQuery: one query of a prepared SQL text, the main statement or a
// sub-select nested in it. It holds the parsed clauses, runs the prepare
// step and executes the statement.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sql/query_clauses.h"
#include "tablestore/data_cursor.h"
#include "tablestore/sub_select.h"
#include "tablestore/table_definition.h"

namespace lks::tablestore {
class TDataDirectory;
class TableLanguage;
struct LanguageSettings;
}  // namespace lks::tablestore

namespace lks::tablestore {
class RecordLayout;
}

namespace lks::sql {

class TQueryStatement;
class TSourceTable;
class SourceColumns;
class JoinPlan;

enum class StatementKind : std::uint8_t {
    None = 0,
    Select = 1,
    Insert = 2,
    Update = 3,
    Delete = 4,
    CreateTable = 5,
    AlterTable = 6,
    DropTable = 7,
    CreateIndex = 8,
    DropIndex = 9,
};

// The clause flags the parser sets.
struct ClauseFlags {
    bool distinct = false;
    bool severalTables = false;  // a comma list or a JOIN
    bool noJoinOptimize = false;
    bool wherePresent = false;
    bool havingPresent = false;
    bool orderByPresent = false;
    bool orderByNoCase = false;
    bool groupByPresent = false;
    bool withLocks = false;
    bool insertSelect = false;     // this query is the SELECT of an INSERT
    bool intoMemory = false;       // SELECT INTO MEMORY
    bool avgPresent = false;       // some column is an AVG
    bool computedColumns = false;  // some column is a computed expression
};

// Table options of SELECT INTO, CREATE TABLE and ALTER TABLE, and the
// options of the data-changing statements; the "given" flags say which the
// statement named.
struct TableOptions {
    bool encrypted = false;
    std::string password;
    std::uint16_t languageId = 0;
    std::uint16_t sortId = 0;
    std::uint16_t blobBlockSize = 512;
    std::string description;
    std::uint16_t userMajorVersion = 1;
    std::uint16_t userMinorVersion = 0;
    std::int32_t lastAutoInc = -1;  // -1: unchanged
    bool noAutoInc = false;
    bool noBackup = false;
    std::int32_t commitInterval = 0;

    bool encryptionGiven = false;
    bool languageGiven = false;
    bool sortGiven = false;
    bool blobBlockSizeGiven = false;
    bool descriptionGiven = false;
    bool userMajorGiven = false;
    bool userMinorGiven = false;
    bool commitIntervalGiven = false;
};

class TDataQuery final : public tablestore::SubSelectQuery {
  public:
    // Called by long loops with the row reached and the percentage done;
    // setting stop ends the loop as if the data had ended.
    using ProgressCallback = std::function<void(std::int32_t row, int percent, bool& stop)>;

    explicit TDataQuery(TQueryStatement& statement);
    ~TDataQuery() override;
    TDataQuery(const TDataQuery&) = delete;
    TDataQuery& operator=(const TDataQuery&) = delete;

    // Clears the parse state back to the defaults; the clause lists stay.
    void Reset();
    // Reads one statement from the parser's current token. Does nothing once
    // the query has been executed as a SELECT.
    void ParseStatement(bool subSelect);
    void PrepareQuery();
    // The result cursor, or nullptr for statements without a result.
    tablestore::TDataCursor* Execute();

    TQueryStatement& Statement() const { return statement_; }
    StatementKind Kind() const { return kind_; }
    bool IsSubSelect() const { return subSelect_; }
    bool Executed() const { return executed_; }
    double ExecutionTime() const { return executionTime_; }
    std::int32_t RowsAffected() const { return rowsAffected_; }

    bool LiveRequested() const { return liveRequested_; }
    void SetRequestLive(bool live) { liveRequested_ = live; }
    std::int32_t MaxRowCount() const { return maxRows_; }
    void SetMaxRowCount(std::int32_t rows) { maxRows_ = rows; }
    void SetPasswordHandler(tablestore::TDataCursor::PasswordHandler handler) {
        passwordHandler_ = std::move(handler);
    }
    void SetProgressHandler(ProgressCallback callback) { progress_ = std::move(callback); }
    // Marks this query as the SELECT of an INSERT before it is parsed.
    void MarkInsertSelect() { flags_.insertSelect = true; }

    // The parsed clauses.
    const ClauseFlags& Flags() const { return flags_; }
    const TableOptions& Options() const { return options_; }
    const std::vector<SourceTableName>& Sources() const { return sources_; }
    const std::vector<TResultField>& ResultColumns() const { return resultColumns_; }
    const std::vector<TUpdateField>& TargetColumns() const { return targetColumns_; }
    const std::vector<TUpdateValue>& Values() const { return values_; }
    const std::vector<TCreateField>& ColumnDefinitions() const { return columnDefinitions_; }
    const std::vector<TCreateIndex>& IndexDefinitions() const { return indexDefinitions_; }
    const std::vector<TOrderByField>& OrderBy() const { return orderBy_; }
    const std::vector<TGroupByField>& GroupBy() const { return groupBy_; }
    const std::string& TargetTableName() const { return targetTableName_; }
    bool TargetInMemory() const { return targetInMemory_; }
    const std::string& IndexName() const { return indexName_; }
    const TExpToken* Where() const { return where_.get(); }
    const TExpToken* Having() const { return having_.get(); }
    // The SELECT of an INSERT ... SELECT.
    TDataQuery* InsertSource() const { return insertSource_; }

    // The result of an executed SELECT: a result table, or the source
    // table's own cursor for a live result.
    tablestore::TDataCursor* ResultCursor() const { return resultCursor_; }
    bool LiveResult() const { return live_; }

    // Sub-select services of the expression language: the type of the
    // single result column, and whether the result holds a value.
    int ResultColumnCount() const override { return static_cast<int>(resultColumns_.size()); }
    bool BindColumn(TExpToken& token) override;
    bool ContainsValue(const TExpToken& value) override;

  private:
    friend class StatementParser;

    void ExecuteDefinition();
    // Closes the sources and the result table of an earlier prepare.
    void ReleasePrepared();
    // Closes the result table; one the query drops goes too.
    void DropResultTable();

    // Source tables (source_tables.cpp).
    void OpenSources();
    TSourceTable* FindSource(std::string_view correlationName) const;
    // The source and field of a column; the source is nullptr when none has it.
    TSourceTable* FindSourceColumn(std::string_view correlationName, std::string_view columnName,
                                   int& fieldNumber) const;
    bool BindSourceColumn(TExpToken& column) const;
    // Validates a tree (under the database's language) with source columns.
    void CheckTree(TExpToken& tree, std::string_view context, bool boolean,
                   std::string_view notBooleanMessage) const;
    // Fails for a column of the WHERE tree qualified by a name no source table has.
    void RequireWhereCorrelationNames(const TExpToken& node) const;
    void DropSourceFilters();
    // Runs the steps inside one reading operation on every source cursor.
    void InSourceOperations(const std::function<void()>& steps);
    void NestSourceOperations(const std::function<void()>& steps, std::size_t from);
    // The plan of one execution: WHERE checked and placed.
    std::unique_ptr<JoinPlan> PlanExecution(bool filtersOnly);
    // The plan of a SELECT's execution: the one kept from the last execution
    // while its key still holds, else a new one.
    JoinPlan& SelectPlan();
    // What a kept plan was made for: the statement's parameter types and
    // each source's layout, indexes, order and filters.
    std::vector<std::uint64_t> PlanKey() const;
    bool RowPasses(const JoinPlan& plan) const;
    // The format settings of the query's language (language 0's without one).
    const tablestore::LanguageSettings& FormatSettings() const;
    void Progress(std::int32_t row, std::int32_t total, bool& stop) const;

    // SELECT (select_query.cpp).
    void PrepareSelect();
    void ResolveResultColumns();
    std::string MakeColumnName(std::string_view columnName, std::string_view alias,
                               const TResultField& column) const;
    int FindResultColumn(bool includeAggregates, std::string_view name,
                         std::string_view qualifier) const;
    int ResolveOrderColumn(const TOrderByField& field, bool includeAggregates,
                           std::string_view clause) const;
    void FindOrderIndex();
    bool CanBeLive() const;
    void DefineLiveFields();
    void CheckResultClauses();
    void CreateResultTable();
    enum class ResultPlace { Memory, MemoryUntilFull, Disk };
    ResultPlace ChooseResultPlace(int recordSize) const;
    void OpenResultTable(tablestore::TableDefinition definition, bool inMemory);
    // Makes the result table's files: name is the target's, or a new
    // temporary name when the query has no target.
    void CreateResultTableFiles(const tablestore::TableDefinition& definition,
                                std::string_view name, bool inMemory);
    // Inserts result rows of record size, one after the other (or a single
    // row); a memory result that outgrows its room throws
    // ResultOutgrewMemory, and the build starts again in a file.
    struct ResultOutgrewMemory {};
    void AddResultRows(std::span<std::uint8_t> rows);
    void MoveResultToDisk();
    void ExecuteSelect();
    // Calls row for each combined row that passes the per-row conditions,
    // with progress by the driving table's rows, until it answers false.
    void WalkJoinedRows(JoinPlan& plan, const std::function<bool()>& row);
    void BuildResultRows(JoinPlan& plan);
    // Whether folding the rows of a group in memory, before the grouping
    // sort, leaves the result exactly as the sort alone would make it.
    bool CanFoldGroupsInMemory() const;
    void BuildFoldedGroupRows(JoinPlan& plan);
    void BuildSingleGroupResult(JoinPlan& plan);
    void BuildRow(std::span<std::uint8_t> row);
    // Marks the columns whose stored bytes BuildRow may copy as they stand:
    // plain columns, and the plain columns that a SUM, MIN or MAX takes.
    void FindDirectCopies();
    void SortResult();
    void BeginReadLocks();
    void EndReadLocks();

    // HAVING (aggregate_rows.cpp).
    void CheckHaving();
    bool HavingHolds(std::span<const std::uint8_t> row) const;

    // INSERT, UPDATE, DELETE (data_changes.cpp).
    void PrepareChange();
    void ResolveTargetColumns(bool isInsert);
    void MakeInsertSelectValues();
    void CheckUpdateValues();
    void SetTargetColumn(std::size_t column, const TExpToken& value, bool isUpdate);
    // Closes the BLOB buffers SetTargetColumn opened on the target's record.
    void CloseTargetBlobs();
    void ExecuteInsertValues();
    void ExecuteInsertSelect();
    // Runs the change on each record of the target that qualifies, the
    // record read into the target's buffer, in the statement's transaction.
    // With a batch change, where the target's cursor deletes in batches, the
    // records go to it in batches instead (it answers how many it changed),
    // each ending at the next intermediate commit.
    using BatchChange = std::function<std::size_t(std::span<const std::uint32_t> records)>;
    void ChangeQualifyingRecords(const std::function<void()>& change,
                                 const BatchChange& batch = {});
    void ExecuteUpdate();
    void ExecuteDelete();
    // Runs the walk of a bulk change inside the statement's transaction;
    // the walk answers whether the progress callback stopped it.
    void RunBulkChange(const std::function<bool(const std::function<void()>& counted)>& walk);
    std::int32_t DefaultCommitInterval() const;

    TQueryStatement& statement_;
    StatementKind kind_ = StatementKind::None;
    bool executed_ = false;
    bool subSelect_ = false;
    bool liveRequested_ = false;
    double executionTime_ = 0;
    std::int32_t rowsAffected_ = 0;
    std::int32_t maxRows_ = -1;
    tablestore::TDataCursor::PasswordHandler passwordHandler_;
    ProgressCallback progress_;

    ClauseFlags flags_;
    TableOptions options_;
    std::vector<SourceTableName> sources_;
    std::vector<TResultField> resultColumns_;
    std::vector<TUpdateField> targetColumns_;
    std::vector<TUpdateValue> values_;
    std::vector<TCreateField> columnDefinitions_;
    std::vector<TCreateIndex> indexDefinitions_;
    std::vector<TOrderByField> orderBy_;
    std::vector<TGroupByField> groupBy_;
    std::string targetTableName_;
    bool targetInMemory_ = false;
    std::string indexName_;
    ExpTokenPtr where_;
    ExpTokenPtr having_;
    TDataQuery* insertSource_ = nullptr;

    // Prepared and executed state.
    std::vector<std::unique_ptr<TSourceTable>> sourceTables_;  // in list order
    std::uint16_t languageId_ = 0;
    std::uint16_t sortId_ = 0;
    const tablestore::TableLanguage* language_ = nullptr;
    std::unique_ptr<SourceColumns> columns_;
    bool prepared_ = false;
    bool live_ = false;
    bool singleGroup_ = false;    // every column an aggregate, no GROUP BY
    bool countShortcut_ = false;  // a lone COUNT(*) over one table
    bool inOrder_ = false;        // the grouping or DISTINCT sort gives the ORDER BY
    bool resultHasBlob_ = false;
    bool dropResult_ = false;   // the result is a memory table of this query's own
    int resultFieldCount_ = 0;  // with the hidden AVG counts
    // A memory result that may outgrow its room (it starts again in a file
    // from resultDefinition_): the rows it may hold, 0 for any other.
    std::int64_t memoryRowLimit_ = 0;
    std::int64_t memoryRowsLeft_ = 0;
    int orderIndex_ = tablestore::TDataCursor::kNaturalOrder;
    std::vector<int> orderColumns_;  // result fields of ORDER BY
    std::vector<int> groupColumns_;  // result fields of GROUP BY
    // By result column: where the stored field of a plain column (or of the
    // column a SUM, MIN or MAX takes) lies in the source record and in the
    // result row, when the two fields are alike (offset -1: the column goes
    // through the field values).
    struct DirectCopy {
        int sourceOffset = -1;
        int resultOffset = 0;
        int width = 0;  // value bytes after the presence byte
        bool text = false;
    };
    std::vector<DirectCopy> directCopies_;
    tablestore::TDataDirectory* resultDirectory_ = nullptr;
    std::unique_ptr<tablestore::TDataCursor> resultTable_;
    // What a temporary result in memory was made from, to shelve it by.
    std::unique_ptr<tablestore::TableDefinition> resultDefinition_;
    tablestore::TDataCursor* resultCursor_ = nullptr;
    tablestore::TFilter* containsFilter_ = nullptr;
    // Target columns of INSERT and UPDATE: field numbers and definitions.
    std::vector<int> targetFields_;
    std::int32_t commitInterval_ = 0;
    // While a bulk change runs: its rows between intermediate commits, 0 for none.
    std::int32_t bulkCommitEvery_ = 0;
    // The last SELECT plan; it serves the next execution only when reusable
    // and made for the same key. Declared last: it reads the columns above.
    std::unique_ptr<JoinPlan> keptPlan_;
    std::vector<std::uint64_t> keptPlanKey_;
    bool keptPlanReusable_ = false;
};

}  // namespace lks::sql
