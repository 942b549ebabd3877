#pragma once

// Where a table component's files are, and the engine session in which the address table's
// creation, rebuild and upgrade run; whether a table of a name is there, the name a
// conversion may take, counting or removing a table by its file name, and opening a table
// for a long run of appends.

#include "tabledb/table.h"
#include "tablestore/data_session.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::addresses {

// Runs the work on the engine session of the default session, holding its lock.
void WithEngineSession(const std::function<void(tablestore::TDataSession&)>& work);

// The full file name of the component's table: its folder and table name.
std::filesystem::path TableFileName(const tabledb::TLksTable& table);
// The file of the table with another extension (".idx", ".blb"), as it exists on disk in
// any case, else spelt as given.
std::filesystem::path CompanionFile(const std::filesystem::path& tableFile,
                                    std::string_view extension);

// Whether the data file exists, its name taken in any letter case.
bool TableFileExists(const std::filesystem::path& fileName);

// The data file of the name as it exists, its letter case whatever the name says
// (with ".DAT" when the name has no extension).
std::filesystem::path ExistingTableFile(const std::filesystem::path& fileName);

// The source's name with ".dat", or with "_1", "_2"... before the extension,
// the first that no file has (ADDR.dat, ADDR_1.dat, ADDR_2.dat).
std::filesystem::path FreeTableName(const std::filesystem::path& source);

// The records of the table of that name, opened for the count.
int CountTableRecords(const std::filesystem::path& fileName);

// Opens the closed table for a long run of appends: exclusively when nobody else has it
// open, which spares the engine a lock and a flush for every record, else shared.
void OpenForAppending(tabledb::TLksTable& table);
// Closes the table and makes it shared again for its next opening.
void CloseShared(tabledb::TLksTable& table);
// An exclusively open table closed and opened again shared; errors are left to the next
// opening. Does nothing to a table open shared or closed.
void ReopenShared(tabledb::TLksTable& table) noexcept;

// Creates an empty address table of the file name, replacing one of that name.
void MakeAddressTable(const std::filesystem::path& fileName);

// The table's fields as the engine describes them (open or closed table).
std::vector<tablestore::FieldDescriptor> TableFields(tabledb::TLksTable& table);

}  // namespace lks::addresses
