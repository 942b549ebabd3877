/*
 * Turns stored field values into byte strings that sort as the values do when compared as unsigned
 * bytes. FieldValueToKeyPart picks an encoder by field type; the encoders adjust the sign and hand
 * an unsigned number to WriteBigEndian. Descending order comes last, as a complement of the
 * finished bytes. No state is kept: callers own the buffers.
 */
#include "tablestore/key_encoding.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "tablestore/locale_text.h"

namespace lks::tablestore {
namespace {

// Shifting makes the result independent of the host's byte order. U must be unsigned.
template <typename U>
void WriteBigEndian(U v, std::uint8_t* out) {
    for (std::size_t i = 0; i < sizeof(U); ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * (sizeof(U) - 1 - i)));
}

}  // namespace

// Flipping the sign bit puts negatives below zero: -1 becomes 7F FF FF FF and 0 becomes 80 00 00
// 00.
void EncodeInt32Key(std::int32_t value, std::uint8_t* out) {
    WriteBigEndian(static_cast<std::uint32_t>(value) ^ 0x80000000u, out);
}

void EncodeInt16Key(std::int16_t value, std::uint8_t* out) {
    WriteBigEndian(static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) ^ 0x8000u), out);
}

void EncodeWordKey(std::uint16_t value, std::uint8_t* out) {
    WriteBigEndian(value, out);
}

void EncodeInt64Key(std::int64_t value, std::uint8_t* out) {
    WriteBigEndian(static_cast<std::uint64_t>(value) ^ 0x8000000000000000ull, out);
}

void EncodeFloatKey(double value, std::uint8_t* out) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // -1.0 (BFF0...) becomes 400FFFFFFFFFFFFF, below 1.0, which becomes BFF0.... Since -0.0 >= 0
    // holds, both zeros get the same key.
    WriteBigEndian(value >= 0 ? bits | 0x8000000000000000ull : ~bits, out);
}

void InvertBytes(std::span<std::uint8_t> bytes) {
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~b);
}

void FieldValueToKeyPart(const FieldDescriptor& field, std::span<const std::uint8_t> value,
                         std::span<std::uint8_t> keyPart, bool caseInsensitive, bool descending,
                         const TableLanguage& language) {
    const std::size_t width = static_cast<std::size_t>(field.physicalSize);
    // The extra byte is the presence byte, which this function does not set.
    if (keyPart.size() < width + 1 || value.size() < width)
        throw std::invalid_argument("key part or value shorter than the field");
    std::uint8_t* out = keyPart.data() + 1;
    const std::uint8_t* in = value.data();
    switch (field.type) {
        case FieldType::String:
            std::copy_n(in, width, out);
            if (caseInsensitive) UpperCaseLocale(language, std::span(out, width));
            break;
        case FieldType::Date:
        case FieldType::Integer:
        case FieldType::Time:
            EncodeInt32Key(ReadInt32(in), out);
            break;
        case FieldType::SmallInt:
            EncodeInt16Key(ReadInt16(in), out);
            break;
        case FieldType::Boolean:
        case FieldType::Word:
            EncodeWordKey(ReadUInt16(in), out);
            break;
        case FieldType::Float:
        case FieldType::Timestamp:
            EncodeFloatKey(ReadDouble(in), out);
            break;
        case FieldType::Bcd:
            EncodeInt64Key(ReadInt64(in), out);
            break;
        default:
            std::copy_n(in, width, out);
            break;
    }
    // A string of width 11 has bytes 0 to 10 of its 12 inverted; a 4-byte integer has all 5,
    // presence byte included.
    if (descending && !language.HasLocale()) {
        // A string keeps its last byte, the terminator that follows its longest text.
        const std::size_t inverted = field.type == FieldType::String ? width : width + 1;
        InvertBytes(keyPart.first(inverted));
    }
}

}  // namespace lks::tablestore
