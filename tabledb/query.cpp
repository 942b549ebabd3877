/*
 * Runs one SQL statement as a dataset and reruns it when a master dataset moves. New SQL lines
 * become a statement text with "?" markers plus a parameter list; opening then prepares the
 * statement, fills unbound parameters from the master, binds and executes. The result cursor
 * belongs to the statement, so the query must be closed before it is unprepared, and Disconnect
 * keeps that order. The data link calls back into the query, which closes and reopens with the
 * master's current values.
 */
#include "tabledb/query.h"

#include "dataset/data_source.h"
#include "dataset/dataset_error.h"
#include "platform/scope_guard.h"
#include "sql/query_statement.h"
#include "tabledb/session.h"
#include "tablestore/data_directory.h"

namespace lks::tabledb {

// ---- Master link ---------------------------------------------------------------------------

void TLksQueryDataLink::ActiveChanged() {
    if (query_.Active()) query_.RefreshParams();
}

void TLksQueryDataLink::RecordChanged(dataset::TField* field) {
    // A null field stands for a change of the whole record; a change to a single field leaves the
    // current result open.
    if (field == nullptr && query_.Active()) query_.RefreshParams();
}

void TLksQueryDataLink::CheckBrowseMode() {
    if (query_.Active()) query_.CheckBrowseMode();
}

// ---- Query -----------------------------------------------------------------------------------

TLksQuery::TLksQuery() : dataLink_(*this) {}

TLksQuery::~TLksQuery() {
    try {
        Disconnect();
    } catch (...) {
        // A destructor cannot throw: closing goes as far as it can.
    }
    dataLink_.SetDataSource(nullptr);
}

void TLksQuery::SetSQL(std::vector<std::string> lines) {
    // Equal lines return early, which keeps an open cursor, the prepared statement and the
    // parameter values.
    if (lines == sql_) return;
    Disconnect();
    sql_ = std::move(lines);
    QueryChanged();
}

void TLksQuery::QueryChanged() {
    text_.clear();
    for (std::size_t i = 0; i < sql_.size(); ++i) {
        if (i > 0) text_ += '\n';
        text_ += sql_[i];
    }
    // While loading, the text is converted but the stored data and the parameters stay as they
    // are.
    if (loading_) {
        ReplaceParamMarkers(text_, nullptr);
        return;
    }
    Disconnect();
    storedData_.reset();
    if (paramCheck_) {
        std::vector<std::string> names;
        ReplaceParamMarkers(text_, &names);
        TLksParams rebuilt;
        for (const std::string& name : names)
            rebuilt.CreateParam(dataset::FieldType::Unknown, name, 0);
        // Markers that kept their exact name take over the old type, value and bound state. Going
        // from ":a" to ":a, :b" keeps a and adds b as a null of type Unknown.
        rebuilt.AssignValues(params_);
        params_.Assign(rebuilt);
    } else {
        ReplaceParamMarkers(text_, nullptr);
    }
    DataEvent(dataset::DataEventKind::PropertyChange, {});
}

void TLksQuery::SetMaxRowCount(std::int32_t rows) {
    if (rows == maxRowCount_) return;
    maxRowCount_ = rows;
    if (statement_) statement_->SetMaxRowCount(rows);
}

void TLksQuery::SetDataSource(dataset::TDataSource* source) {
    // Checked before the link changes, so a refused source leaves the old one in place.
    if (source != nullptr && source->IsLinkedTo(this))
        dataset::DatabaseError(dataset::msg::kCircularDataLink);
    dataLink_.SetDataSource(source);
}

void TLksQuery::SetPrepared(bool value) {
    // Tested ahead of the no-change return, so even a repeated Prepare fails while the cursor is
    // open.
    if (IsCursorOpen()) dataset::DatabaseError(dataset::msg::kDataSetOpen);
    if (value == Prepared()) return;
    if (!value) {
        statement_.reset();
        return;
    }
    if (text_.size() < 2) dataset::DatabaseError(kNoSqlStatement);
    SetDBFlag(DBFlag::Prepared, true);
    try {
        TLksDatabase& database = *Database();
        tablestore::TDataDirectory& directory = *database.Handle();
        sql::QueryDatabase where;
        where.session = &directory.Session();
        where.databaseName = directory.DatabaseName();
        where.directory = directory.Path();
        auto statement = std::make_unique<sql::TQueryStatement>(where);
        statement->SetRequestLive(requestLive_);
        statement->SetMaxRowCount(maxRowCount_);
        TLksSession* session = &database.Session();
        statement->SetPasswordHandler([session] { return SessionPasswordHandler(*session); });
        int position = 0;
        statement->Prepare(text_, position);
        // Stored only once Prepare has succeeded, because Prepared() tests nothing but this
        // pointer.
        statement_ = std::move(statement);
    } catch (...) {
        SetDBFlag(DBFlag::Prepared, false);
        throw;
    }
}

void TLksQuery::Disconnect() {
    // The cursor goes first because SetPrepared refuses to run while it is open.
    // SetPrepared(false) drops just the statement, so the flag is lowered separately.
    Close();
    SetPrepared(false);
    SetDBFlag(DBFlag::Prepared, false);
}

void TLksQuery::SetDBFlag(DBFlag flag, bool value) {
    // The statement is kept while another of the five flags is set: clearing Open with Prepared
    // still up leaves it ready for the next open.
    if (!value && DBFlagSet(flag)) {
        bool othersSet = false;
        for (const DBFlag other : {DBFlag::Open, DBFlag::Prepared, DBFlag::ClosedTableWork,
                                   DBFlag::FieldDefs, DBFlag::IndexDefs}) {
            if (other != flag && DBFlagSet(other)) othersSet = true;
        }
        if (!othersSet) statement_.reset();
    }
    TLksDBDataSet::SetDBFlag(flag, value);
}

CursorHandle TLksQuery::CreateHandle() {
    if (sql_.empty()) dataset::DatabaseError(kNoSqlStatement);
    SetPrepared(true);
    if (DataSource() != nullptr) SetParamsFromCursor();
    return CursorHandle(ExecuteCursor(), CursorRelease::Kept());
}

void TLksQuery::SetParamsFromCursor() {
    // The master's fields, which an open master has, name the values.
    dataset::TDataSet* master = DataSource()->DataSet();
    if (master == nullptr) return;
    for (int i = 0; i < params_.Count(); ++i) {
        TLksParam& param = params_.Items(i);
        if (param.Bound()) continue;
        param.AssignField(master->FieldByName(param.Name()));
        // AssignField marks the parameter bound; undoing that lets the next open read the master
        // again.
        param.SetBound(false);
    }
}

tablestore::TDataCursor* TLksQuery::ExecuteCursor() {
    if (params_.Count() > 0) params_.Bind(*statement_);
    statement_->SetProgressHandler([this](std::int32_t row, int percent, bool& stop) {
        bool abort = false;
        if (OnQueryProgress) OnQueryProgress(*this, row, percent, abort);
        if (abort) stop = true;
    });
    tablestore::TDataCursor* result = statement_->Execute();
    rowsAffected_ = statement_->GetRowsAffected();
    executionTime_ = statement_->GetExecutionTime();
    return result;
}

void TLksQuery::RefreshParams() {
    DisableControls();
    // Runs on every way out, so the controls are enabled again even if Open throws.
    const platform::Finally enable([this] { EnableControls(); });
    dataset::TDataSet* master = DataSource() != nullptr ? DataSource()->DataSet() : nullptr;
    if (master != nullptr && master->Active() && master->State() != dataset::DataSetState::SetKey) {
        Close();
        Open();
    }
}

}  // namespace lks::tabledb
