/*
 * Answers two questions about a field type, how many bytes its value takes in a native buffer and
 * what it is called, with a neutral result for codes outside the enum.
 */
#include "dataset/field_type.h"

#include <array>

namespace lks::dataset {

std::size_t FieldDataSize(FieldType type, int size) {
    // A negative size counts as 0, so the cast cannot wrap to a huge number; a String then still
    // takes 1 byte and a VarBytes 2.
    const std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 0;
    switch (type) {
        case FieldType::String:
            return n + 1;
        case FieldType::Smallint:
        case FieldType::Word:
        case FieldType::Boolean:
            return 2;
        case FieldType::Integer:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::AutoInc:
            return 4;
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::DateTime:
            return 8;
        case FieldType::Bcd:
            return 34;
        case FieldType::Bytes:
            return n;
        case FieldType::VarBytes:
            return n + 2;
        default:
            return 0;
    }
}

std::string_view FieldTypeName(FieldType type) {
    // Indexed by ordinal, so the order must follow FieldType. A name left out at the end would
    // compile and give an empty view.
    static constexpr std::array<std::string_view, kLastFieldType + 1> kNames = {
        "ftUnknown", "ftString",     "ftSmallint", "ftInteger",     "ftWord",  "ftBoolean",
        "ftFloat",   "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",  "ftDateTime",
        "ftBytes",   "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",  "ftGraphic",
        "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor"};
    const auto code = static_cast<std::size_t>(type);
    return code < kNames.size() ? kNames[code] : std::string_view("ftUnknown");
}

}  // namespace lks::dataset
