/*
 * Moves values between expression tokens or plain numbers and the fields of a record, with the
 * cursor doing the access to the record. A token is written as it is when its type matches the
 * field, through the blob calls for a BLOB field, and otherwise after conversion in a scratch
 * buffer. The whole-number readers and writers share one mapping from field type to width, so
 * WholeValueOf and WholeValueBytes must change together. NULL is an empty optional on reading and
 * goes through WriteNullField on writing.
 */
#include "sql/result_values.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tablestore/engine_error.h"
#include "tablestore/field_convert.h"
#include "tablestore/field_descriptor.h"

namespace lks::sql {

using tablestore::FieldType;

namespace {

using ValueBuffer = std::array<std::uint8_t, 512>;
// A whole number or float is at most 8 bytes: reading and writing one needs no more room,
// and the read fills only these bytes.
using NumberBuffer = std::array<std::uint8_t, 8>;

}  // namespace

// The type decides width and sign: the bytes FF FF are -1 for a SmallInt and 65535 for a Word. A
// Float gives its 64 bits taken as an integer, not its numeric value, which ReadFloatField reads.
std::int64_t WholeValueOf(FieldType type, const std::uint8_t* bytes) {
    switch (type) {
        case FieldType::SmallInt:
            return tablestore::ReadInt16(bytes);
        case FieldType::Word:
            return tablestore::ReadUInt16(bytes);
        case FieldType::Bcd:
        case FieldType::Float:
        case FieldType::Timestamp:
            return tablestore::ReadInt64(bytes);
        // Types not named above are taken as 4-byte signed integers.
        default:
            return tablestore::ReadInt32(bytes);
    }
}

// Failures of the cursor are raised as engine errors with the table's name, so a return always
// means the value was written.
bool WriteBlobToken(tablestore::TDataCursor& cursor, int fieldNumber,
                    std::span<std::uint8_t> record, const TExpToken& value) {
    // The size counts one byte beyond the content, so a size of 1 is an empty value and is stored
    // as NULL.
    if (value.isNull || value.size <= 1) {
        WriteNullField(cursor, fieldNumber, record);
        return true;
    }
    using Access = tablestore::TDataCursor::BlobAccess;
    if (int code = cursor.OpenBlob(fieldNumber, record, false, true, Access::Write); code != 0)
        tablestore::SignalEngineError(static_cast<tablestore::EngineErrorCode>(code),
                                      cursor.TableName());
    // Leaves out that extra byte: a value "abc" of size 4 writes 3 bytes.
    const auto length = static_cast<std::size_t>(value.size - 1);
    const auto* bytes = reinterpret_cast<const std::byte*>(value.Data());
    if (int code = cursor.WriteBlob(fieldNumber, record, true, {bytes, length}, 0); code != 0)
        tablestore::SignalEngineError(static_cast<tablestore::EngineErrorCode>(code),
                                      cursor.TableName());
    return true;
}

// False means only that the value could not be converted to the field's type. The field has not
// been written then, and reporting it is up to the caller.
bool WriteFieldToken(tablestore::TDataCursor& cursor, int fieldNumber,
                     std::span<std::uint8_t> record, const TExpToken& value,
                     const tablestore::LanguageSettings& settings) {
    if (value.isNull) {
        WriteNullField(cursor, fieldNumber, record);
        return true;
    }
    const tablestore::FieldDescriptor& field = cursor.GetTableFieldDef(fieldNumber);
    const auto type = static_cast<std::uint8_t>(field.type);
    // Tested before the comparison of types, so that even a BLOB token goes through the blob calls
    // and is not set as plain field bytes.
    if (field.type == FieldType::Blob) return WriteBlobToken(cursor, fieldNumber, record, value);
    if (value.resultType == type) {
        cursor.SetTableFieldValue(
            fieldNumber, record,
            std::span<const std::uint8_t>(value.Data(),
                                          static_cast<std::size_t>(value.ValueCapacity())));
        return true;
    }
    // Conversion overwrites its buffer with the result, so it works on a copy and the token keeps
    // its value and type.
    ValueBuffer buffer{};
    const std::size_t length =
        std::min(buffer.size(), static_cast<std::size_t>(value.ValueCapacity()));
    std::memcpy(buffer.data(), value.Data(), length);
    if (!tablestore::ConvertFieldValue(static_cast<FieldType>(value.resultType), value.size, buffer,
                                       field.scale, field.size, field.type, settings))
        return false;
    cursor.SetTableFieldValue(fieldNumber, record,
                              std::span<const std::uint8_t>(buffer.data(), buffer.size()));
    return true;
}

std::optional<std::int64_t> ReadWholeField(const tablestore::TDataCursor& cursor, int fieldNumber,
                                           std::span<const std::uint8_t> record) {
    NumberBuffer buffer;
    // The cursor answers true for a NULL field, and the buffer is then not decoded.
    if (cursor.GetTableFieldValue(fieldNumber, record, buffer)) return std::nullopt;
    return WholeValueOf(cursor.GetTableFieldDef(fieldNumber).type, buffer.data());
}

// The field's type is not checked: the 8 bytes are taken as a double, so the caller must name a
// float field.
std::optional<double> ReadFloatField(const tablestore::TDataCursor& cursor, int fieldNumber,
                                     std::span<const std::uint8_t> record) {
    NumberBuffer buffer;
    if (cursor.GetTableFieldValue(fieldNumber, record, buffer)) return std::nullopt;
    return tablestore::ReadDouble(buffer.data());
}

// The inverse of WholeValueOf. Values are narrowed without a range check, so callers keep them in
// range: 70000 for a SmallInt would become 4464.
std::array<std::uint8_t, 8> WholeValueBytes(FieldType type, std::int64_t value) {
    // Starts zeroed, so the bytes after a 2-byte or 4-byte value are 0.
    NumberBuffer buffer{};
    switch (type) {
        case FieldType::SmallInt:
            tablestore::WriteInt16(buffer.data(), static_cast<std::int16_t>(value));
            break;
        case FieldType::Word:
            tablestore::WriteUInt16(buffer.data(), static_cast<std::uint16_t>(value));
            break;
        case FieldType::Bcd:
        case FieldType::Float:
        case FieldType::Timestamp:
            tablestore::WriteInt64(buffer.data(), value);
            break;
        default:
            tablestore::WriteInt32(buffer.data(), static_cast<std::int32_t>(value));
            break;
    }
    return buffer;
}

void WriteWholeField(tablestore::TDataCursor& cursor, int fieldNumber,
                     std::span<std::uint8_t> record, std::int64_t value) {
    const NumberBuffer buffer = WholeValueBytes(cursor.GetTableFieldDef(fieldNumber).type, value);
    // All 8 bytes are handed over whatever the field's width, with the value in the leading ones.
    cursor.SetTableFieldValue(fieldNumber, record,
                              std::span<const std::uint8_t>(buffer.data(), buffer.size()));
}

void WriteFloatField(tablestore::TDataCursor& cursor, int fieldNumber,
                     std::span<std::uint8_t> record, double value) {
    NumberBuffer buffer{};
    tablestore::WriteDouble(buffer.data(), value);
    cursor.SetTableFieldValue(fieldNumber, record,
                              std::span<const std::uint8_t>(buffer.data(), buffer.size()));
}

void WriteNullField(tablestore::TDataCursor& cursor, int fieldNumber,
                    std::span<std::uint8_t> record) {
    // An absent value, unlike zero bytes, is what marks the field as NULL.
    cursor.SetTableFieldValue(fieldNumber, record, std::nullopt);
}

}  // namespace lks::sql
