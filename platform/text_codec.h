#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lks::platform {

// Converts between UTF-8, the program's text, and one single-byte Windows code page, the form
// tables and record files store. A character the code page cannot hold is refused, never
// replaced.
class TextCodec {
  public:
    // 1252 (Western) unless told otherwise; an unknown code page falls back to 1252.
    explicit TextCodec(int codePage = 1252);

    int CodePage() const { return codePage_; }

    // Encodes UTF-8 text. On a character without a byte in the code page returns false and
    // puts that character (as UTF-8) into `refused`. Invalid UTF-8 bytes are refused alike.
    bool Encode(std::string_view utf8, std::string& out, std::string& refused) const;
    std::string Decode(std::string_view bytes) const;

  private:
    int codePage_;
    std::array<char32_t, 256> toUnicode_{};
    std::unordered_map<char32_t, std::uint8_t> fromUnicode_;
};

// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace lks::platform
