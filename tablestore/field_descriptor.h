#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tablestore/field_type.h"

namespace lks::tablestore {

// Bytes 0 to 8 of every record buffer.
inline constexpr int kDeletedFlagOffset = 0;   // uint8: 1 when the slot is free
inline constexpr int kRecordNumberOffset = 1;  // int32: physical record number
inline constexpr int kRecordIdOffset = 5;      // int32: record ID (the auto-increment value)
inline constexpr int kRecordHeaderSize = 9;    // the first field starts here

// How a string value is cased when stored.
enum class CharCase : std::uint8_t { AsEntered = 0, Lower = 1, Upper = 2 };

// One field of a table: what a data-file field descriptor holds, as a value.
// `physicalSize`, `physicalScale` and `offset` are derived (SetPhysicalSize,
// SetPhysicalScale, RecordLayout); the rest is declared by the table's creator.
struct FieldDescriptor {
    int number = 0;  // 1-based position in the table
    std::string name;
    std::string description;
    FieldType type = FieldType::None;
    FieldSubtype subtype = FieldSubtype::None;
    int size = 0;   // declared length of strings and byte fields, else 0
    int scale = 0;  // declared decimals of a BCD field, else 0
    int physicalSize = 0;
    int physicalScale = 0;
    int offset =
        0;  // record offset of the presence byte (of the value for the auto-increment field)
    bool required = false;
    CharCase charCase = CharCase::AsEntered;
    std::string minValue;  // validity checks and default, as text
    std::string maxValue;
    std::string defaultValue;
    bool notStored = false;  // computed by a cursor, takes no room in the record

    bool IsAutoIncrement() const {
        return type == FieldType::Integer && subtype == FieldSubtype::AutoIncrement;
    }
    // Bytes the field takes in a record: presence byte and value, none for the
    // auto-increment field (kept in the record ID) and for computed fields.
    int RecordWidth() const { return IsAutoIncrement() || notStored ? 0 : physicalSize + 1; }

    bool operator==(const FieldDescriptor&) const = default;
};

// Physical size from type and declared size.
void SetPhysicalSize(FieldDescriptor& field);
// Physical scale: a copy of the declared scale.
void SetPhysicalScale(FieldDescriptor& field);

// A field's value as read from a record buffer.
struct FieldValueView {
    bool isNull = true;
    std::span<const std::uint8_t> value;  // physicalSize bytes (the record ID for auto-increment)
};

// The fields of a table with their record offsets, and the record size.
class RecordLayout {
  public:
    RecordLayout() = default;

    // Numbers the fields 1..n, sets their physical sizes and scales, and lays
    // them out after the record header in order without gaps; the
    // auto-increment field sits at the record ID, computed fields take no room.
    static RecordLayout FromFields(std::vector<FieldDescriptor> fields);
    // The record size FromFields lays the fields out in.
    static int RecordSizeOf(std::span<const FieldDescriptor> fields);

    // Takes descriptors as stored (offsets and sizes already set), e.g. read
    // from a data file, and derives the record size from them.
    static RecordLayout FromStoredFields(std::vector<FieldDescriptor> fields, int recordSize);

    int RecordSize() const { return recordSize_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const std::vector<FieldDescriptor>& Fields() const { return fields_; }
    // 1-based, as field numbers are.
    const FieldDescriptor& Field(int number) const { return fields_.at(number - 1); }

    // Reads a field from a record buffer of RecordSize() bytes.
    FieldValueView ReadField(std::span<const std::uint8_t> record,
                             const FieldDescriptor& field) const;

  private:
    std::vector<FieldDescriptor> fields_;
    int recordSize_ = kRecordHeaderSize;
};

// Little-endian reads and writes of record and value bytes.
std::int16_t ReadInt16(const std::uint8_t* p);
std::uint16_t ReadUInt16(const std::uint8_t* p);
std::int32_t ReadInt32(const std::uint8_t* p);
std::int64_t ReadInt64(const std::uint8_t* p);
double ReadDouble(const std::uint8_t* p);
void WriteInt16(std::uint8_t* p, std::int16_t v);
void WriteUInt16(std::uint8_t* p, std::uint16_t v);
void WriteInt32(std::uint8_t* p, std::int32_t v);
void WriteInt64(std::uint8_t* p, std::int64_t v);
void WriteDouble(std::uint8_t* p, double v);

}  // namespace lks::tablestore
