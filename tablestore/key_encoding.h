#pragma once

#include <cstdint>
#include <span>

#include "tablestore/field_descriptor.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {

// Sortable encodings: unsigned byte comparison of two encodings orders the
// values numerically. Each writes its width at `out`, most significant byte first.
void EncodeInt32Key(std::int32_t value, std::uint8_t* out);  // sign bit inverted
void EncodeInt16Key(std::int16_t value, std::uint8_t* out);  // sign bit inverted
void EncodeWordKey(std::uint16_t value, std::uint8_t* out);  // unchanged
void EncodeInt64Key(std::int64_t value, std::uint8_t* out);  // sign bit inverted
// 0 and above: sign bit set; below 0: all eight bytes inverted.
void EncodeFloatKey(double value, std::uint8_t* out);

// Replaces each byte by its complement.
void InvertBytes(std::span<std::uint8_t> bytes);

// Encodes a field's stored value (physicalSize bytes as in a record) into a
// key part: `keyPart` is the presence byte, already written by the caller,
// followed by physicalSize bytes that this fills. Case-insensitive indexes
// upper-case strings by the language's locale. A descending part of a
// language-0 table is inverted (a string's terminator byte excepted); with a
// locale it is left for the key comparison to reverse.
void FieldValueToKeyPart(const FieldDescriptor& field, std::span<const std::uint8_t> value,
                         std::span<std::uint8_t> keyPart, bool caseInsensitive, bool descending,
                         const TableLanguage& language);

}  // namespace lks::tablestore
