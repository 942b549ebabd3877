#pragma once

// Values of result and target rows: an evaluated token written into a field
// of a record buffer, converted to the field's type where the two differ.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sql/query_clauses.h"
#include "tablestore/data_cursor.h"

namespace lks::sql {

// NULL leaves the field NULL. Answers false when the value does not convert.
bool WriteFieldToken(tablestore::TDataCursor& cursor, int fieldNumber,
                     std::span<std::uint8_t> record, const TExpToken& value,
                     const tablestore::LanguageSettings& settings);

// A BLOB value written into the record's BLOB of the field (NULL: none).
bool WriteBlobToken(tablestore::TDataCursor& cursor, int fieldNumber,
                    std::span<std::uint8_t> record, const TExpToken& value);

// The whole number a field of the type holds in its value bytes (as a read answers them).
std::int64_t WholeValueOf(tablestore::FieldType type, const std::uint8_t* bytes);
// The value bytes a field of the type holds for a whole number (as a write takes them).
std::array<std::uint8_t, 8> WholeValueBytes(tablestore::FieldType type, std::int64_t value);
// Numbers of a record field: whole or floating; NULL as nullopt.
std::optional<std::int64_t> ReadWholeField(const tablestore::TDataCursor& cursor, int fieldNumber,
                                           std::span<const std::uint8_t> record);
std::optional<double> ReadFloatField(const tablestore::TDataCursor& cursor, int fieldNumber,
                                     std::span<const std::uint8_t> record);
void WriteWholeField(tablestore::TDataCursor& cursor, int fieldNumber,
                     std::span<std::uint8_t> record, std::int64_t value);
void WriteFloatField(tablestore::TDataCursor& cursor, int fieldNumber,
                     std::span<std::uint8_t> record, double value);
void WriteNullField(tablestore::TDataCursor& cursor, int fieldNumber,
                    std::span<std::uint8_t> record);

}  // namespace lks::sql
