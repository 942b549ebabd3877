#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lks::platform {

// Comparing and changing case. The Ascii functions change only a-z and A-Z and leave every
// other byte as it is, whatever the locale: keywords, stored names and file extensions.
// SameText folds the whole of Unicode: names that users type (fields, indexes, fonts).

constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr unsigned char AsciiUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
constexpr unsigned char AsciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

std::string AsciiUpperCase(std::string_view text);
std::string AsciiLowerCase(std::string_view text);

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Equality without regard to case by Unicode case folding of UTF-8 text.
bool SameText(std::string_view a, std::string_view b);

// UTF-8 text with its Unicode case folded, for comparing without regard to case.
std::string FoldCase(std::string_view utf8);

}  // namespace lks::platform
