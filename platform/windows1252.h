#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lks::platform {

// Text that cannot be converted as asked.
class TextEncodingError : public std::runtime_error {
  public:
    TextEncodingError(const std::string& what, std::size_t position)
        : std::runtime_error(what), position_(position) {}

    // Index of the offending code unit in the input.
    std::size_t position() const noexcept { return position_; }

  private:
    std::size_t position_;
};

// A character that Windows-1252 has no byte for.
class UnmappableCharacter : public TextEncodingError {
  public:
    UnmappableCharacter(char32_t code_point, std::size_t position);

    char32_t code_point() const noexcept { return code_point_; }

  private:
    char32_t code_point_;
};

// Input that is not well-formed UTF-8.
class InvalidUtf8 : public TextEncodingError {
  public:
    explicit InvalidUtf8(std::size_t position);
};

struct Unmappable {
    char32_t code_point;
    std::size_t position;  // index of its first code unit

    bool operator==(const Unmappable&) const = default;
};

// Every byte has a character: the five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for the C1 controls of the same number, so any byte string
// survives a round trip.
char32_t Windows1252ToUnicode(unsigned char byte);
std::optional<unsigned char> UnicodeToWindows1252(char32_t code_point);

std::string Windows1252ToUtf8(std::string_view bytes);
std::u16string Windows1252ToUtf16(std::string_view bytes);

// Throw UnmappableCharacter for the first character without a byte (an unpaired surrogate
// counts as one), InvalidUtf8 for malformed input. Nothing is ever replaced.
std::string Utf8ToWindows1252(std::string_view utf8);
std::string Utf16ToWindows1252(std::u16string_view utf16);

// The first character that Windows-1252 cannot hold, to refuse text as it is entered.
// Malformed UTF-8 throws InvalidUtf8.
std::optional<Unmappable> FindUnmappableInWindows1252(std::string_view utf8);
std::optional<Unmappable> FindUnmappableInWindows1252(std::u16string_view utf16);

}  // namespace lks::platform
