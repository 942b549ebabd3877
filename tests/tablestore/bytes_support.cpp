/*
 * Builds and prints the byte buffers that tests compare with stored values. Hex and ToHex turn
 * text into bytes and back, and the value helpers size a buffer and fill it, the numeric ones
 * through the engine's own Write functions.
 */
#include "bytes_support.h"

#include <cstdio>
#include <stdexcept>

namespace lks::tablestore::testing {

// Characters that are not hex digits are skipped, and digits pair up across them: "0 1" gives the
// single byte 01. In "0x01" the x is skipped but its leading 0 counts, so three digits remain and
// the call throws.
std::vector<std::uint8_t> Hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (v < 0) continue;
        value = value * 16 + static_cast<unsigned>(v);
        if (++nibbles == 2) {
            bytes.push_back(static_cast<std::uint8_t>(value));
            nibbles = 0;
            value = 0;
        }
    }
    if (nibbles != 0) throw std::invalid_argument("odd number of hex digits");
    return bytes;
}

std::string ToHex(const std::uint8_t* data, std::size_t size) {
    std::string text;
    // Room for two digits and the terminating zero.
    char buffer[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(buffer, sizeof buffer, "%02X", data[i]);
        if (i > 0) text += ' ';
        text += buffer;
    }
    return text;
}

FieldDescriptor Field(FieldType type, int size, int scale, std::string name) {
    FieldDescriptor f;
    f.name = std::move(name);
    f.type = type;
    f.size = size;
    f.scale = scale;
    // Type, size and scale are filled in before these two calls, which work on the descriptor as
    // it stands.
    SetPhysicalSize(f);
    SetPhysicalScale(f);
    return f;
}

std::vector<std::uint8_t> Int16Value(std::int16_t v) {
    std::vector<std::uint8_t> b(2);
    WriteInt16(b.data(), v);
    return b;
}
std::vector<std::uint8_t> UInt16Value(std::uint16_t v) {
    std::vector<std::uint8_t> b(2);
    WriteUInt16(b.data(), v);
    return b;
}
std::vector<std::uint8_t> Int32Value(std::int32_t v) {
    std::vector<std::uint8_t> b(4);
    WriteInt32(b.data(), v);
    return b;
}
std::vector<std::uint8_t> Int64Value(std::int64_t v) {
    std::vector<std::uint8_t> b(8);
    WriteInt64(b.data(), v);
    return b;
}
std::vector<std::uint8_t> DoubleValue(double v) {
    std::vector<std::uint8_t> b(8);
    WriteDouble(b.data(), v);
    return b;
}
// Longer text is cut so that the last byte stays zero: "abcd" with size 3 gives 61 62 63 00.
std::vector<std::uint8_t> TextValue(std::string_view text, int size) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(size) + 1, 0);
    for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(size); ++i)
        b[i] = static_cast<std::uint8_t>(text[i]);
    return b;
}

}  // namespace lks::tablestore::testing
