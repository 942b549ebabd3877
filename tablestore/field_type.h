#pragma once

#include <cstdint>

namespace lks::tablestore {

// Type code of a table field, as stored in a field descriptor. Codes 15 and
// above are all variable bytes; the enum names the ones the engine tells apart.
enum class FieldType : std::uint8_t {
    None = 0,
    String = 1,
    Date = 2,
    Blob = 3,
    Boolean = 4,
    SmallInt = 5,
    Integer = 6,
    Float = 7,
    Bcd = 8,
    Bytes = 9,
    Time = 10,
    Timestamp = 11,
    Word = 12,
    Reserved13 = 13,
    Reserved14 = 14,
    VarBytes = 15,
};

// Subtype codes the engine gives meaning to.
enum class FieldSubtype : std::uint8_t {
    None = 0,
    Money = 21,          // on Float
    Memo = 22,           // on Blob: the BLOB holds text
    AutoIncrement = 29,  // on Integer: the value is the record ID
};

// Largest declared size of a string or byte field, and the largest value a
// field can hold in a value buffer (a 250-character string and its terminator).
inline constexpr int kMaxFieldSize = 250;
inline constexpr int kValueBufferSize = 251;
// Largest number of decimals of a BCD field.
inline constexpr int kMaxBcdScale = 8;

// True for the codes 15 and above.
constexpr bool IsVarBytes(FieldType type) {
    return static_cast<int>(type) >= 15;
}

// String, bytes and variable bytes: the declared size is the field's length.
constexpr bool HasDeclaredLength(FieldType type) {
    return type == FieldType::String || type == FieldType::Bytes || IsVarBytes(type);
}

// Width in bytes that a value of the type takes in a record (without its
// presence byte); `size` is the declared size.
int PhysicalSize(FieldType type, int size);

}  // namespace lks::tablestore
