#pragma once

// Every failure of the SQL engine is the table engine's SQL error (11949),
// whose text is "SQL error - " followed by the message.

#include <string_view>

namespace lks::sql {

[[noreturn]] void SignalSqlError(std::string_view message);

// A table a statement names lies in the statement's folder: a name holding
// a folder separator or ".." fails with the engine's invalid-name error
// (11010), before any file is touched.
void RequireTableNameInFolder(std::string_view name);

}  // namespace lks::sql
