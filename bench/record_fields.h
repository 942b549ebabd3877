#pragma once

// Filling a table's record buffer by field name, for the benchmarks that build their tables
// through the engine.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "tablestore/data_cursor.h"

namespace lks::bench {

// Puts the text into the named field of the record, cut to leave the field's closing zero.
inline void PutFieldText(tablestore::TDataCursor& cursor, std::vector<std::uint8_t>& record,
                         const char* field, std::string_view text) {
    const tablestore::FieldDescriptor* def = cursor.FindFieldDef(field);
    std::vector<std::uint8_t> value(static_cast<std::size_t>(def->physicalSize));
    std::memcpy(value.data(), text.data(), std::min(text.size(), value.size() - 1));
    cursor.SetTableFieldValue(def->number, record, value);
}

}  // namespace lks::bench
