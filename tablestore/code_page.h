#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lks::tablestore {

// A single-byte Windows code page, as table strings are stored in: each byte
// maps to one UTF-16 code unit and back. Instances live for the process and
// are safe to share between threads.
class CodePage {
  public:
    // 874 and 1250 to 1258; nullptr for any other number.
    static const CodePage* Find(int number);
    // The code page of a language's table strings (1252 for language 0);
    // nullptr for a language not in the language list.
    static const CodePage* ForLanguage(std::uint16_t languageId);

    int Number() const { return number_; }

    char16_t ToUnicode(std::uint8_t byte) const { return toUnicode_[byte]; }
    // Empty when the character has no byte in this code page.
    std::optional<std::uint8_t> FromUnicode(char16_t c) const;

    std::u16string Decode(std::string_view bytes) const;
    // Empty when a character cannot be held by this code page.
    std::optional<std::string> Encode(std::u16string_view text) const;

    // UTF-8 at the boundary of the program: the dataset layer converts field
    // text with these.
    std::string DecodeToUtf8(std::string_view bytes) const;
    std::optional<std::string> EncodeFromUtf8(std::string_view utf8) const;

    explicit CodePage(int number);  // builds the tables from platform::WindowsCodePageTable

  private:
    int number_;
    std::array<char16_t, 256> toUnicode_{};
    std::vector<std::pair<char16_t, std::uint8_t>> fromUnicode_;  // sorted by character
};

}  // namespace lks::tablestore
