#pragma once

// Engine work on the files of a table component while the component is closed: reading the
// format version, repairing, adding and deleting indexes, emptying and copying. Each runs on
// a temporary cursor made like the component's own, holding the component's database and
// the session's lock while it lives; the cursor is freed also after a failure.

#include "tabledb/table.h"
#include "tablestore/data_cursor.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lks::addresses {

class ClosedTableCursor {
  public:
    // The cursor is not opened. The table must be closed and named.
    ClosedTableCursor(tabledb::TLksTable& table, bool exclusive);
    ~ClosedTableCursor();
    ClosedTableCursor(const ClosedTableCursor&) = delete;
    ClosedTableCursor& operator=(const ClosedTableCursor&) = delete;

    tablestore::TDataCursor& Cursor() { return *cursor_; }

  private:
    tabledb::TLksTable& table_;
    tabledb::TLksSession* session_ = nullptr;
    std::unique_ptr<tablestore::TDataCursor> cursor_;
};

// Runs the work on the engine session of the default session, holding its lock.
void WithEngineSession(const std::function<void(tablestore::TDataSession&)>& work);

using PercentProgress = std::function<void(int percent)>;

// The full file name of the component's table: its folder and table name.
std::filesystem::path TableFileName(const tabledb::TLksTable& table);
// The file of the table with another extension (".idx", ".blb"), as it exists on disk in
// any case, else spelt as given.
std::filesystem::path CompanionFile(const std::filesystem::path& tableFile,
                                    std::string_view extension);

// The format version text of the closed table's files ("2.00"); "Error" when it cannot be
// read.
std::string TableVersionText(tabledb::TLksTable& table);
// Mends the closed table's files and rebuilds its indexes from the records.
void RepairClosedTable(tabledb::TLksTable& table, const PercentProgress& progress);
// Adds a case-insensitive secondary index over the ";"-separated fields.
void AddClosedTableIndex(tabledb::TLksTable& table, std::string_view name, std::string_view fields);
void DeleteClosedTableIndex(tabledb::TLksTable& table, std::string_view name);
// Removes every record.
void EmptyClosedTable(tabledb::TLksTable& table);
// Copies the records and index definitions into a new table of the full file name.
void CopyClosedTable(tabledb::TLksTable& table, const std::filesystem::path& newFile);

}  // namespace lks::addresses
