/*
 * Turns a message or a rejected table name into a table engine error. The name check is purely
 * textual, so even a..b is refused.
 */
#include "sql/sql_error.h"

#include "tablestore/engine_error.h"

namespace lks::sql {

void SignalSqlError(std::string_view message) {
    tablestore::SignalEngineError(tablestore::err::SqlError, {}, {}, {}, message);
}

void RequireTableNameInFolder(std::string_view name) {
    if (name.find_first_of("/\\") != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        tablestore::SignalEngineError(tablestore::err::InvalidPath, name);
}

}  // namespace lks::sql
