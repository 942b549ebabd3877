#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace lks::labels {

// Writes the fields of a fixed-size little-endian record one after the other into a buffer
// that starts zero-filled, so that nothing but the fields reaches the file.
class RecordWriter {
  public:
    explicit RecordWriter(std::span<std::uint8_t> bytes) : bytes_(bytes) {
        std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0});
    }

    void Byte(std::uint8_t value) {
        assert(at_ < bytes_.size());
        bytes_[at_++] = value;
    }
    void Int(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) Byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void Single(float value) { Int(std::bit_cast<std::uint32_t>(value), 4); }
    // A length byte and `room` bytes: the text cut to the room, zeros after it.
    void String(const std::string& text, std::size_t room) {
        const std::size_t length = std::min(text.size(), room);
        Byte(static_cast<std::uint8_t>(length));
        assert(at_ + room <= bytes_.size());
        std::memcpy(bytes_.data() + at_, text.data(), length);
        at_ += room;
    }
    std::size_t At() const { return at_; }

  private:
    std::span<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Reads the fields of a fixed-size little-endian record in order. A length byte beyond its
// field's room is read as the room.
class RecordReader {
  public:
    explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t Byte() {
        assert(at_ < bytes_.size());
        return bytes_[at_++];
    }
    std::uint32_t Int(int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) value |= std::uint32_t{Byte()} << (8 * i);
        return value;
    }
    float Single() { return std::bit_cast<float>(Int(4)); }
    std::string String(std::size_t room) {
        const std::size_t length = std::min<std::size_t>(Byte(), room);
        assert(at_ + room <= bytes_.size());
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        at_ += room;
        return text;
    }
    std::size_t At() const { return at_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace lks::labels
