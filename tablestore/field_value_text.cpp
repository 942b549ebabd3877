/*
 * Decides whether a text can stand as a value of a field type, trying the fixed words of the type
 * and then the text checks for its values, which follow the language settings where the form
 * depends on them.
 */
#include "tablestore/field_value_text.h"

#include "platform/text_case.h"

#include <algorithm>

#include "tablestore/value_text.h"

namespace lks::tablestore {
namespace {

// `word` is upper case.
bool IsWord(std::string_view text, std::string_view word) {
    return platform::EqualsIgnoringAsciiCase(text, word);
}

}  // namespace

bool IsValidFieldValueText(std::string_view text, FieldType type,
                           const LanguageSettings& settings) {
    // Comes before the type is looked at, so an empty text passes even for types refused below.
    if (text.empty()) return true;
    switch (type) {
        case FieldType::String:
        case FieldType::Bytes:
        case FieldType::Blob:
            return true;
        case FieldType::Date:
            return IsWord(text, "DATE") || IsDateText(text, settings);
        case FieldType::Time:
            return IsWord(text, "TIME") || IsTimeText(text, settings);
        case FieldType::Timestamp:
            // A date alone or a time alone is enough for a timestamp.
            return IsWord(text, "NOW") || IsWord(text, "DATE") || IsWord(text, "TIME") ||
                   IsDateText(text, settings) || IsTimestampText(text, settings) ||
                   IsTimeText(text, settings);
        case FieldType::Boolean:
            return IsWord(text, "TRUE") || IsWord(text, "FALSE");
        case FieldType::SmallInt:
            return IsSmallIntText(text);
        case FieldType::Integer:
            return IsIntegerText(text);
        case FieldType::Word:
            return IsWordText(text);
        case FieldType::Float:
            return IsFloatText(text, settings);
        case FieldType::Bcd:
            return IsCurrencyText(text, settings);
        default:
            // Codes 15 and above take any text; no-type and the reserved codes 13 and 14 take
            // none.
            return IsVarBytes(type);
    }
}

}  // namespace lks::tablestore
