#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lks::dataset {

// Field types. The ordinals are written into files and must not change.
enum class FieldType : std::uint8_t {
    Unknown = 0,
    String = 1,
    Smallint = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    Bcd = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,
    VarBytes = 13,
    AutoInc = 14,
    Blob = 15,
    Memo = 16,
    Graphic = 17,
    FmtMemo = 18,
    ParadoxOle = 19,
    DBaseOle = 20,
    TypedBinary = 21,
    Cursor = 22,
};

inline constexpr int kLastFieldType = static_cast<int>(FieldType::Cursor);

// True for a code that names one of the types above.
constexpr bool IsKnownFieldTypeCode(int code) {
    return code >= 0 && code <= kLastFieldType;
}

// The BLOB types: their value lives outside the record.
constexpr bool IsBlobType(FieldType type) {
    return type >= FieldType::Blob && type <= FieldType::TypedBinary;
}

// Types whose values are text in the table's character set.
constexpr bool IsTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::Memo || type == FieldType::FmtMemo;
}

// The size in bytes of a field's value in the native buffer form that fields and datasets
// exchange: strings size + 1 (zero-terminated), 16-bit types 2, 32-bit types 4, doubles 8,
// BCD 34, bytes size, variable bytes size + 2 (16-bit length first), BLOBs and cursors 0.
std::size_t FieldDataSize(FieldType type, int size);

// The type's name as the class library spells it ("ftString").
std::string_view FieldTypeName(FieldType type);

}  // namespace lks::dataset
