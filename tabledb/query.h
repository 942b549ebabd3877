#pragma once

// The query component: a dataset on the result of one SQL statement, with
// parameters that fill the statement's ":name" markers, optionally from the
// current record of a master dataset.

#include "dataset/data_link.h"
#include "tabledb/db_dataset.h"
#include "tabledb/query_params.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::sql {
class TQueryStatement;
}

namespace lks::tabledb {

inline constexpr std::string_view kNoSqlStatement = "No SQL statement available";

class TLksQuery;

// Reopens the query when its master's record or state changes.
class TLksQueryDataLink : public dataset::TDataLink {
  public:
    explicit TLksQueryDataLink(TLksQuery& query) : query_(query) {}

  protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void RecordChanged(dataset::TField* field) override;

  private:
    TLksQuery& query_;
};

class TLksQuery : public TLksDBDataSet {
  public:
    TLksQuery();
    ~TLksQuery() override;

    static constexpr std::string_view EngineVersion() { return "2.12"; }

    const std::vector<std::string>& SQL() const { return sql_; }
    // A different text closes and unprepares the query, then rebuilds the parameters.
    void SetSQL(std::vector<std::string> lines);
    const std::vector<std::string>& SQLScript() const { return sqlScript_; }
    void SetSQLScript(std::vector<std::string> lines) { sqlScript_ = std::move(lines); }
    // The text the statement is prepared with: one "?" per marker.
    const std::string& StatementText() const { return text_; }

    TLksParams& Params() { return params_; }
    // Copies values by name into the existing parameters.
    void SetParams(const TLksParams& params) { params_.AssignValues(params); }
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool value) { paramCheck_ = value; }
    bool RequestLive() const { return requestLive_; }
    void SetRequestLive(bool value) { requestLive_ = value; }
    std::int32_t MaxRowCount() const { return maxRowCount_; }
    void SetMaxRowCount(std::int32_t rows);

    // The master whose current record fills the parameters that are not bound.
    dataset::TDataSource* DataSource() const { return dataLink_.DataSource(); }
    void SetDataSource(dataset::TDataSource* source);
    dataset::TDataSource* GetDataSource() const override { return DataSource(); }

    bool Prepared() const { return statement_ != nullptr; }
    void SetPrepared(bool value);
    void Prepare() { SetPrepared(true); }
    void UnPrepare() { SetPrepared(false); }
    // Closes and unprepares.
    void Disconnect() override;
    void SetDBFlag(DBFlag flag, bool value) override;

    std::int32_t RowsAffected() const { return rowsAffected_; }
    double ExecutionTime() const { return executionTime_; }

    // Loading from a form: markers are replaced but no parameters made.
    void SetLoading(bool value) { loading_ = value; }
    // The query's stored data block, kept from the form as it was; dropped by SQL changes.
    const std::optional<std::vector<std::uint8_t>>& StoredData() const { return storedData_; }
    void SetStoredData(std::vector<std::uint8_t> data) { storedData_ = std::move(data); }

    // The row reached and the percentage done; setting abortQuery stops the statement.
    using TQueryProgressEvent =
        std::function<void(TLksQuery&, int currentRecord, int percentDone, bool& abortQuery)>;
    TQueryProgressEvent OnQueryProgress;

    // Closes and opens again while the master is open and not editing keys.
    void RefreshParams();

  protected:
    // Prepares, binds and executes; the statement keeps the result cursor.
    CursorHandle CreateHandle() override;

  private:
    void QueryChanged();
    void SetParamsFromCursor();
    tablestore::TDataCursor* ExecuteCursor();

    std::unique_ptr<sql::TQueryStatement> statement_;
    std::vector<std::string> sql_;
    std::vector<std::string> sqlScript_;
    TLksParams params_;
    std::string text_;
    TLksQueryDataLink dataLink_;
    bool requestLive_ = false;
    std::int32_t maxRowCount_ = -1;
    std::int32_t rowsAffected_ = 0;
    double executionTime_ = 0;
    std::optional<std::vector<std::uint8_t>> storedData_;
    bool paramCheck_ = true;
    bool loading_ = false;
};

}  // namespace lks::tabledb
