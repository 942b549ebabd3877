#pragma once

// Reading and writing the little-endian integers, doubles and length-prefixed
// texts of table file images. Offsets are the caller's: every image is a fixed
// layout whose size the caller knows.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lks::tablestore {

template <std::integral T>
T LoadLE(std::span<const std::byte> image, std::size_t offset) {
    using U = std::make_unsigned_t<T>;
    const std::span<const std::byte> bytes = image.subspan(offset, sizeof(T));
    U value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<U>(static_cast<U>(std::to_integer<std::uint8_t>(bytes[i])) << (8 * i));
    return static_cast<T>(value);
}

template <std::integral T>
void StoreLE(std::span<std::byte> image, std::size_t offset, T value) {
    using U = std::make_unsigned_t<T>;
    const std::span<std::byte> bytes = image.subspan(offset, sizeof(T));
    const auto bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::byte>(static_cast<std::uint8_t>(bits >> (8 * i)));
}

inline double LoadDoubleLE(std::span<const std::byte> image, std::size_t offset) {
    return std::bit_cast<double>(LoadLE<std::uint64_t>(image, offset));
}

inline void StoreDoubleLE(std::span<std::byte> image, std::size_t offset, double value) {
    StoreLE(image, offset, std::bit_cast<std::uint64_t>(value));
}

// A text kept as a length byte and up to room - 1 characters. A length byte
// larger than the room reads as the whole room.
inline std::string LoadShortText(std::span<const std::byte> image, std::size_t offset,
                                 std::size_t room) {
    const std::span<const std::byte> field = image.subspan(offset, room);
    std::size_t length = std::to_integer<std::size_t>(field[0]);
    if (length > room - 1) length = room - 1;
    return std::string(reinterpret_cast<const char*>(field.data() + 1), length);
}

// Stores at most room - 1 characters; the rest of the room is zeroed.
inline void StoreShortText(std::span<std::byte> image, std::size_t offset, std::size_t room,
                           std::string_view text) {
    const std::span<std::byte> field = image.subspan(offset, room);
    const std::size_t length = std::min(text.size(), room - 1);
    field[0] = static_cast<std::byte>(length);
    for (std::size_t i = 0; i < room - 1; ++i)
        field[1 + i] = i < length ? static_cast<std::byte>(text[i]) : std::byte{0};
}

// Stored bytes as the unsigned bytes that keys are built from.
inline std::span<const std::uint8_t> AsKeyBytes(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

inline std::span<const std::byte> AsBytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

}  // namespace lks::tablestore
