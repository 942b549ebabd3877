// Reads the fuzzer's bytes as an HTML page, as the import does, and reads its first table;
// then the bytes as they stand, as a page already in UTF-8. Nothing may throw, and no row may
// be wider than the table.

#include "transfer/html_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void ReadTable(std::string_view page) {
    const lks::transfer::HtmlTable table = lks::transfer::ReadHtmlTable(page);
    for (const auto& row : table.rows)
        if (row.size() > table.width) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadTable(lks::transfer::HtmlPageToUtf8(bytes));
    ReadTable(bytes);
    return 0;
}
