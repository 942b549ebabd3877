#include "sql/sql_error.h"

#include "tablestore/engine_error.h"

namespace lks::sql {

void SignalSqlError(std::string_view message) {
    tablestore::SignalEngineError(tablestore::err::SqlError, {}, {}, {}, message);
}

}  // namespace lks::sql
