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
// Eight bytes are compared at a time, as big-endian words; a tail of fewer
// than eight as the last eight bytes, whose leading ones are known equal.
inline int CompareBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count,
                        bool descending) {
    const auto differ = [descending](const std::uint8_t* x, const std::uint8_t* y, int& result) {
        std::uint64_t u = 0;
        std::uint64_t v = 0;
        std::memcpy(&u, x, 8);
        std::memcpy(&v, y, 8);
        if (u == v) return false;
        if constexpr (std::endian::native == std::endian::little) {
            u = __builtin_bswap64(u);
            v = __builtin_bswap64(v);
        }
        result = (u < v) != descending ? -1 : 1;
        return true;
    };
    int result = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        if (differ(a + i, b + i, result)) return result;
    if (i == count) return 0;
    if (count >= 8) return differ(a + count - 8, b + count - 8, result) ? result : 0;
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
