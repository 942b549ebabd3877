#pragma once

#include <cstdint>

namespace lks::tablestore {

// Field kinds of the dataset layer, as its field definitions name them.
enum class FieldKind : std::uint8_t {
    Unknown,
    String,
    SmallInt,
    Integer,
    Word,
    Boolean,
    Float,
    Currency,
    Bcd,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    AutoInc,
    Blob,
    Memo,
    Graphic,
};

// The size rule of a restructure field definition: strings, bytes and
// variable bytes 1 to 250, BCD 0 to 8 (its decimals), every other kind 0.
// Any other size raises EDatabaseError "Invalid field size".
void CheckFieldDefSize(FieldKind kind, int size);

}  // namespace lks::tablestore
