#pragma once

// Every failure of the SQL engine is the table engine's SQL error (11949),
// whose text is "SQL error - " followed by the message.

#include <string_view>

namespace lks::sql {

[[noreturn]] void SignalSqlError(std::string_view message);

}  // namespace lks::sql
