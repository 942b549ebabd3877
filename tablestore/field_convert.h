#pragma once

#include <cstdint>
#include <span>

#include "tablestore/field_type.h"
#include "tablestore/language_settings.h"

namespace lks::tablestore {

// Converts a field value in place from one type to another. `buffer` holds
// the value as stored (at least kValueBufferSize bytes); text steps follow the
// settings. Same type: strings and byte types are cut to the target size,
// others stay. BLOB, no-type and reserved sources stay as they are. A pair
// without a rule leaves the buffer zero and answers false; a value that does
// not convert leaves 0 in the target form (30 December 1899 at midnight for
// date and timestamp targets) and answers false.
bool ConvertFieldValue(FieldType sourceType, int sourceSize, std::span<std::uint8_t> buffer,
                       int targetScale, int targetSize, FieldType targetType,
                       const LanguageSettings& settings);

// For date, time and timestamp: reads the text in the buffer and writes the
// stored form over it; false when the text does not read (the buffer then
// holds 30 December 1899 at midnight). Other types: true, unchanged.
bool TextToDateTimeValue(std::span<std::uint8_t> buffer, FieldType type,
                         const LanguageSettings& settings);

}  // namespace lks::tablestore
