/*
 * Lays the fields of a table out in a record buffer, finds a field's bytes there again, and turns
 * numbers into stored bytes and back. FromFields derives every size and offset itself, while
 * FromStoredFields keeps the offsets it is given and checks them against the record size.
 * ReadField relies on the offsets and physical sizes the descriptor carries by then. The number
 * functions work byte by byte, so neither the alignment of the pointer nor the byte order of the
 * machine matters.
 */
#include "tablestore/field_descriptor.h"

#include "tablestore/engine_error.h"

#include <bit>
#include <cassert>
#include <stdexcept>
#include <type_traits>

namespace lks::tablestore {

void SetPhysicalSize(FieldDescriptor& field) {
    field.physicalSize = PhysicalSize(field.type, field.size);
}

void SetPhysicalScale(FieldDescriptor& field) {
    field.physicalScale = field.scale;
}

RecordLayout RecordLayout::FromFields(std::vector<FieldDescriptor> fields) {
    RecordLayout layout;
    int offset = kRecordHeaderSize;
    int number = 1;
    for (FieldDescriptor& field : fields) {
        field.number = number++;
        // Must come before RecordWidth is asked for below, as the width is built from the physical
        // size.
        SetPhysicalSize(field);
        SetPhysicalScale(field);
        if (field.IsAutoIncrement()) {
            field.offset = kRecordIdOffset;
        } else if (field.notStored) {
            field.offset = 0;
        } else {
            // A string of size 10 followed by an Integer: the string gets offset 9 and takes 1 +
            // 11 bytes, the integer gets 21 and takes 1 + 4, and the record size becomes 26.
            field.offset = offset;
            offset += field.RecordWidth();
        }
    }
    layout.fields_ = std::move(fields);
    layout.recordSize_ = offset;
    assert(layout.recordSize_ == RecordSizeOf(layout.fields_));
    return layout;
}

int RecordLayout::RecordSizeOf(std::span<const FieldDescriptor> fields) {
    int size = kRecordHeaderSize;
    for (const FieldDescriptor& field : fields)
        if (!field.IsAutoIncrement() && !field.notStored)
            size += PhysicalSize(field.type, field.size) + 1;
    return size;
}

RecordLayout RecordLayout::FromStoredFields(std::vector<FieldDescriptor> fields, int recordSize) {
    RecordLayout layout;
    for (const FieldDescriptor& field : fields) {
        if (field.RecordWidth() > 0 && field.offset + field.RecordWidth() > recordSize)
            SignalEngineError(err::HeaderCorrupt);
    }
    layout.fields_ = std::move(fields);
    layout.recordSize_ = recordSize;
    return layout;
}

FieldValueView RecordLayout::ReadField(std::span<const std::uint8_t> record,
                                       const FieldDescriptor& field) const {
    // The record ID has no presence byte, so this value is never null.
    if (field.IsAutoIncrement()) return {false, record.subspan(kRecordIdOffset, 4)};
    if (field.notStored || field.offset <= 0) return {true, {}};
    const auto part = record.subspan(field.offset, field.physicalSize + 1);
    // A presence byte of 0 means null; the value bytes are handed out even then.
    return {part[0] == 0, part.subspan(1)};
}

namespace {
template <typename T>
T ReadLe(const std::uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    // Collected unsigned so that the top byte brings no sign along: FE FF gives 0xFFFE, which the
    // final cast turns into -2.
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    return static_cast<T>(v);
}
template <typename T>
void WriteLe(std::uint8_t* p, T value) {
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

std::int16_t ReadInt16(const std::uint8_t* p) {
    return ReadLe<std::int16_t>(p);
}
std::uint16_t ReadUInt16(const std::uint8_t* p) {
    return ReadLe<std::uint16_t>(p);
}
std::int32_t ReadInt32(const std::uint8_t* p) {
    return ReadLe<std::int32_t>(p);
}
std::int64_t ReadInt64(const std::uint8_t* p) {
    return ReadLe<std::int64_t>(p);
}
double ReadDouble(const std::uint8_t* p) {
    return std::bit_cast<double>(ReadLe<std::uint64_t>(p));
}
void WriteInt16(std::uint8_t* p, std::int16_t v) {
    WriteLe(p, v);
}
void WriteUInt16(std::uint8_t* p, std::uint16_t v) {
    WriteLe(p, v);
}
void WriteInt32(std::uint8_t* p, std::int32_t v) {
    WriteLe(p, v);
}
void WriteInt64(std::uint8_t* p, std::int64_t v) {
    WriteLe(p, v);
}
void WriteDouble(std::uint8_t* p, double v) {
    WriteLe(p, std::bit_cast<std::uint64_t>(v));
}

}  // namespace lks::tablestore
