#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/field_descriptor.h"

namespace lks::tablestore::testing {

// "01 80 00 00 01" -> bytes.
std::vector<std::uint8_t> Hex(std::string_view text);
// Bytes -> "01 80 00 00 01".
std::string ToHex(const std::uint8_t* data, std::size_t size);
inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    return ToHex(bytes.data(), bytes.size());
}

// A descriptor with its physical size and scale set.
FieldDescriptor Field(FieldType type, int size = 0, int scale = 0, std::string name = "F");

// A value buffer of the field's physical size holding the value as stored.
std::vector<std::uint8_t> Int16Value(std::int16_t v);
std::vector<std::uint8_t> UInt16Value(std::uint16_t v);
std::vector<std::uint8_t> Int32Value(std::int32_t v);
std::vector<std::uint8_t> Int64Value(std::int64_t v);
std::vector<std::uint8_t> DoubleValue(double v);
std::vector<std::uint8_t> TextValue(std::string_view text, int size);  // zero-padded to size + 1

}  // namespace lks::tablestore::testing
