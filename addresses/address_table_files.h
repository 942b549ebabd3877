#pragma once

// Where a table component's files are, and the engine session in which the address table's
// creation, rebuild and upgrade run.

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

// The table's fields as the engine describes them (open or closed table).
std::vector<tablestore::FieldDescriptor> TableFields(tabledb::TLksTable& table);

}  // namespace lks::addresses
