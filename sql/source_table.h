#pragma once

// TSourceTable: one table that a query reads or changes, opened through the
// session's directory of its folder, with its cursor and its current record.
// A source at its end (or standing on the empty row of an outer join) reads
// every column as NULL.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/query_clauses.h"
#include "tablestore/data_cursor.h"

namespace lks::tablestore {
class TDataDirectory;
class TDataSession;
}  // namespace lks::tablestore

namespace lks::sql {

class TSourceTable {
  public:
    // A name with a folder is read from that folder, any other from the
    // database's folder; MEMORY tables from the in-memory store.
    TSourceTable(const SourceTableName& name, std::string_view databaseDirectory);
    ~TSourceTable();
    TSourceTable(const TSourceTable&) = delete;
    TSourceTable& operator=(const TSourceTable&) = delete;

    // Writable only for a live result (the data-changing statements ask
    // for one); natural record order.
    void Open(tablestore::TDataSession& session,
              const tablestore::TDataCursor::PasswordHandler& handler, bool writable);

    tablestore::TDataCursor& Cursor() const { return *cursor_; }
    tablestore::TDataDirectory& Directory() const { return *directory_; }
    const std::string& CorrelationName() const { return correlationName_; }
    const std::string& TableName() const { return tableName_; }
    int TableNumber() const { return tableNumber_; }
    // The number of the first field of that name (case ignored); 0 for none.
    int FieldNumberByName(std::string_view name) const;

    std::span<std::uint8_t> Record() { return record_; }
    std::span<const std::uint8_t> Record() const { return record_; }
    bool AtEnd() const { return atEnd_; }

    // Before the first record of the cursor's current view.
    void Rewind();
    // The next record into the record buffer; false (and the empty row) at the end.
    bool ReadNext();
    // The cursor's current record into the record buffer; false when it has none.
    bool ReadCurrent();
    // The record whose key (a unique index of the cursor's order, built from
    // the key record) is that of the key record; false (and the empty row)
    // when no visible record has it.
    bool ReadKey(std::span<const std::uint8_t> keyRecord);
    // The next record in the cursor's order when it holds the key record's
    // value in the first field of that order's index (NULL matching NULL);
    // false (and the empty row) otherwise.
    bool ReadNextOfKey(std::span<const std::uint8_t> keyRecord);
    // The empty row: no current record, every column NULL.
    void SetEmptyRow();

    // A bound column of this table from the current record; a BLOB is read whole.
    void ReadColumn(TExpToken& column) const;

  private:
    std::string folder_;
    std::string tableName_;
    std::string correlationName_;
    int tableNumber_ = 0;
    bool inMemory_ = false;

    tablestore::TDataSession* session_ = nullptr;
    tablestore::TDataDirectory* directory_ = nullptr;
    std::unique_ptr<tablestore::TDataCursor> cursor_;
    std::vector<std::uint8_t> record_;
    bool atEnd_ = true;
};

}  // namespace lks::sql
