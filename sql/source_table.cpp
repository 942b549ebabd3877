/*
 * Keeps a table's cursor, one record buffer and an end flag in step. Open comes first, since it
 * creates the cursor and sizes the buffer. Each read then either fills the buffer and clears the
 * flag or falls back to the empty row, which ReadColumn turns into NULL.
 */
#include "sql/source_table.h"

#include "sql/sql_error.h"

#include <algorithm>

#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"
#include "tablestore/expression_columns.h"
#include "tablestore/file_names.h"

namespace lks::sql {

using tablestore::TDataCursor;

TSourceTable::TSourceTable(const SourceTableName& name, std::string_view databaseDirectory)
    : correlationName_(name.correlationName),
      tableNumber_(name.tableNumber),
      inMemory_(name.inMemory) {
    tableName_ = tablestore::TrimName(name.name);
    RequireTableNameInFolder(tableName_);
    folder_ = inMemory_ ? std::string("Memory") : std::string(databaseDirectory);
    // Derived from the trimmed name, so it has to follow the trimming above.
    if (correlationName_.empty()) correlationName_ = DefaultCorrelationName(tableName_);
}

// The cursor goes first because it was built on the directory. Open may have thrown partway, so
// either can still be unset.
TSourceTable::~TSourceTable() {
    if (cursor_) {
        try {
            if (cursor_->IsOpen()) cursor_->Close();
        } catch (const tablestore::ELksEngineError&) {
            // Closing while already failing: the first error is the one reported.
        }
        cursor_.reset();
    }
    if (directory_ != nullptr) session_->CloseDirectory(directory_);
}

void TSourceTable::Open(tablestore::TDataSession& session,
                        const TDataCursor::PasswordHandler& handler, bool writable) {
    session_ = &session;
    directory_ = session.OpenDirectory(inMemory_ ? "MEMORY" : "", inMemory_ ? "" : folder_);
    cursor_ = std::make_unique<TDataCursor>(*directory_);
    cursor_->SetTableName(tableName_);
    cursor_->SetReadOnly(!writable);
    cursor_->SetExclusive(false);
    cursor_->SetInMemory(inMemory_);
    cursor_->SetQuerySource(true);
    cursor_->SetPasswordHandler(handler);
    cursor_->Open();
    cursor_->SetPasswordHandler({});
    // The record size is read from the open cursor. atEnd_ is untouched, so columns stay NULL
    // until a first read or Rewind.
    record_.assign(cursor_->GetRecordSize(), 0);
}

int TSourceTable::FieldNumberByName(std::string_view name) const {
    return tablestore::FindFieldByName(cursor_->Table().Layout(), name);
}

void TSourceTable::Rewind() {
    cursor_->First();
    // No record is loaded here; ReadNext must follow before columns are read.
    atEnd_ = false;
}

bool TSourceTable::ReadNext() {
    // Zero means a record was read, whereas the key lookups below return true for that.
    if (cursor_->GetNextRecord(record_) == 0) {
        atEnd_ = false;
        return true;
    }
    SetEmptyRow();
    return false;
}

bool TSourceTable::ReadCurrent() {
    if (cursor_->GetCurrentRecord(record_) == 0) {
        atEnd_ = false;
        return true;
    }
    SetEmptyRow();
    return false;
}

bool TSourceTable::ReadKey(std::span<const std::uint8_t> keyRecord) {
    tablestore::KeySource key;
    key.bytes = keyRecord;
    key.fieldCount = 1;
    if (cursor_->FindKey(key, false, record_)) {
        atEnd_ = false;
        return true;
    }
    SetEmptyRow();
    return false;
}

bool TSourceTable::ReadNextOfKey(std::span<const std::uint8_t> keyRecord) {
    tablestore::KeySource key;
    key.bytes = keyRecord;
    // With an index on (A, B), only A is compared: from (5, 1) the next record (5, 2) matches,
    // while (6, 1) ends the run.
    key.fieldCount = 1;
    if (cursor_->GetNextRecordOfKey(key, record_)) {
        atEnd_ = false;
        return true;
    }
    SetEmptyRow();
    return false;
}

void TSourceTable::SetEmptyRow() {
    // Overwrites the bytes but keeps the buffer's length, so the next read can reuse it.
    std::fill(record_.begin(), record_.end(), 0);
    atEnd_ = true;
}

void TSourceTable::ReadColumn(TExpToken& column) const {
    if (atEnd_) {
        column.ZeroValue();
        column.isNull = true;
        return;
    }
    cursor_->FetchColumnValue(record_, column);
}

}  // namespace lks::sql
