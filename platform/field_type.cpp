/*
 * Gives the buffer size and the printed name of each field type; only the string and byte types
 * take the declared size into account.
 */
#include "platform/field_type.h"

#include <array>

namespace lks::platform {

std::size_t FieldDataSize(TFieldType type, int size) {
    // A negative size counts as 0 rather than wrapping to a huge unsigned number, so ftString
    // still gets 1 byte for its terminator.
    const std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 0;
    switch (type) {
        case ftString:
            return n + 1;
        case ftSmallint:
        case ftWord:
        case ftBoolean:
            return 2;
        case ftInteger:
        case ftDate:
        case ftTime:
        case ftAutoInc:
            return 4;
        case ftFloat:
        case ftCurrency:
        case ftDateTime:
            return 8;
        case ftBCD:
            return 34;
        case ftBytes:
            return n;
        case ftVarBytes:
            return n + 2;
        default:
            return 0;
    }
}

std::string_view FieldTypeName(TFieldType type) {
    // Indexed by ordinal, so the names must stay in the order of TFieldType.
    static constexpr std::array<std::string_view, kLastFieldType + 1> kNames = {
        "ftUnknown", "ftString",     "ftSmallint", "ftInteger",     "ftWord",  "ftBoolean",
        "ftFloat",   "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",  "ftDateTime",
        "ftBytes",   "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",  "ftGraphic",
        "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor"};
    // A value read from elsewhere may exceed 22, the last ordinal; the test keeps it from indexing
    // past the array.
    return type <= kLastFieldType ? kNames[type] : std::string_view("ftUnknown");
}

}  // namespace lks::platform
