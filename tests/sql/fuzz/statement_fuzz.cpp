// Prepares a statement made of the fuzzer's bytes. Anything but an engine
// error is a finding; nothing runs against tables.

#include "sql/query_statement.h"
#include "tablestore/engine_error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lks::sql::TQueryStatement statement(lks::sql::QueryDatabase{});
    int position = 0;
    try {
        statement.Prepare(std::string_view(reinterpret_cast<const char*>(data), size), position);
    } catch (const lks::tablestore::ELksEngineError&) {
    }
    return 0;
}
