#pragma once

// Expressions meet a table's fields through its record layout: column
// references bind to fields by name, and column values are read from record
// buffers.

#include <cstdint>
#include <span>
#include <string_view>

#include "tablestore/exp_token.h"
#include "tablestore/field_descriptor.h"

namespace lks::tablestore {

// The number of the field with that name, compared ignoring case; 0 when none.
int FindFieldByName(const RecordLayout& layout, std::string_view name);

// A bind-column callback: looks the node's column name up and, when found,
// sets its field number, type, subtype, value size and scale and clears its
// table name.
bool BindLayoutColumn(const RecordLayout& layout, TExpToken& column);

// A value-fetch callback: copies the stored value of the node's field from
// the record into the node and sets its NULL flag. A BLOB field holds only its
// reference in the record; reading the BLOB itself is the cursor's.
void FetchLayoutValue(const RecordLayout& layout, std::span<const std::uint8_t> record,
                      TExpToken& column);

}  // namespace lks::tablestore
