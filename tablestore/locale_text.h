#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "tablestore/table_language.h"

namespace lks::tablestore {

// Texts here are table strings: bytes in the language's code page, ending at
// the view's end or at a terminator, whichever comes first.

// -1, 0 or 1. With a locale: the locale comparison with non-spacing marks
// ignored and punctuation among the characters, case ignored when asked.
// Language 0: bytes, both texts upper-cased first when case-insensitive.
// A count above 0 compares only the first count characters of each.
int CompareTextLocale(const TableLanguage& language, std::string_view a, std::string_view b,
                      bool caseInsensitive, std::size_t count = 0);

// Unsigned comparison of the first `count` bytes; descending reverses the sign.
// Eight bytes are compared at a time, as big-endian words.
inline int CompareBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count,
                        bool descending) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return (x < y) != descending ? -1 : 1;
        }
    }
    for (; i < count; ++i)
        if (a[i] != b[i]) return (a[i] < b[i]) != descending ? -1 : 1;
    return 0;
}

// One character against another for pattern matching (case counts; 0 means equal).
int CompareCharLocale(const TableLanguage& language, std::uint8_t a, std::uint8_t b);
// One character against another in the full order of the language.
int CompareCharsOrder(const TableLanguage& language, std::uint8_t a, std::uint8_t b);

// Case mapping by the language's locale (US English for language 0), in place,
// up to the first terminator. A character whose mapping is not one character
// of the code page stays as it is.
void UpperCaseLocale(const TableLanguage& language, std::span<std::uint8_t> text);
void LowerCaseLocale(const TableLanguage& language, std::span<std::uint8_t> text);
std::string UpperCaseLocale(const TableLanguage& language, std::string_view text);
std::string LowerCaseLocale(const TableLanguage& language, std::string_view text);

// SQL LIKE: "%" matches any run of characters, "_" any one character, every
// other character one equal character by CompareCharLocale.
bool MatchLikePattern(const TableLanguage& language, std::string_view text,
                      std::string_view pattern);

}  // namespace lks::tablestore
