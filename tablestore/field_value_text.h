#pragma once

// Whether a text can stand as a value of a field type: the check on field
// default, minimum and maximum texts.

#include <cstdint>
#include <string_view>

#include "tablestore/field_type.h"
#include "tablestore/language_settings.h"

namespace lks::tablestore {

// An empty text is valid for every type. Strings, bytes and BLOBs take any
// text; dates "DATE", times "TIME", timestamps "NOW", "DATE" or "TIME" (any
// case) besides their value texts; booleans "TRUE" or "FALSE"; numbers their
// number texts within the type's range. Date, time and number forms follow
// the settings.
bool IsValidFieldValueText(std::string_view text, FieldType type, const LanguageSettings& settings);

}  // namespace lks::tablestore
