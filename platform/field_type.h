#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lks::platform {

// Field types. The ordinals are written into files and must not change.
enum TFieldType : std::uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftGraphic = 17,
    ftFmtMemo = 18,
    ftParadoxOle = 19,
    ftDBaseOle = 20,
    ftTypedBinary = 21,
    ftCursor = 22,
};

inline constexpr int kLastFieldType = ftCursor;

// True for a code that names one of the types above.
constexpr bool IsKnownFieldTypeCode(int code) {
    return code >= 0 && code <= kLastFieldType;
}

// The BLOB types: their value lives outside the record.
constexpr bool IsBlobType(TFieldType type) {
    return type >= ftBlob && type <= ftTypedBinary;
}

// Types whose values are text in the table's character set.
constexpr bool IsTextType(TFieldType type) {
    return type == ftString || type == ftMemo || type == ftFmtMemo;
}

// The size in bytes of a field's value in the native buffer form that fields and datasets
// exchange: strings size + 1 (zero-terminated), 16-bit types 2, 32-bit types 4, doubles 8,
// BCD 34, bytes size, variable bytes size + 2 (16-bit length first), BLOBs and cursors 0.
std::size_t FieldDataSize(TFieldType type, int size);

// The type's name as the class library spells it ("ftString").
std::string_view FieldTypeName(TFieldType type);

}  // namespace lks::platform
