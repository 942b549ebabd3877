#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lks::tablestore {

// Small text helpers of the engine. Positions are 1-based, 0 meaning absent.

// Pads with `fill` on the left (right) up to `length`; unchanged when already that long.
std::string PadLeft(std::string_view text, std::size_t length, char fill);
std::string PadRight(std::string_view text, std::size_t length, char fill);
std::string RepeatText(std::string_view text, std::size_t count);
std::string_view LeftChars(std::string_view text, std::size_t count);
std::string_view RightChars(std::string_view text, std::size_t count);
// Position of the last occurrence of `sub` in `text`.
std::size_t LastPos(std::string_view sub, std::string_view text);

// Remove every `c` at both ends, at the start, at the end.
void TrimCharBoth(std::string& text, char c);
void TrimLeadingChar(std::string& text, char c);
void TrimTrailingChar(std::string& text, char c);

// Position of the first occurrence of `sub`; number of non-overlapping occurrences.
std::size_t FindSubText(std::string_view text, std::string_view sub);
std::size_t CountSubText(std::string_view text, std::string_view sub);
// Every occurrence of `from` replaced by `to`; a plain copy when `from` is
// empty or both are equal.
std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to);
// Without any carriage return or line feed.
std::string RemoveLineBreaks(std::string_view text);
// Every run of two or more double quotes becomes one, then every run of two
// or more single quotes.
std::string UndoubleQuotes(std::string_view text);

// A-Z, a-z, underscore and bytes 129..254; the same plus 0-9; 0-9.
bool IsIdentStartChar(std::uint8_t c);
bool IsIdentChar(std::uint8_t c);
bool IsDigitChar(std::uint8_t c);

// Equal leading bytes of two buffers, up to `count`.
std::size_t CommonPrefixLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);
// Zero bytes counted backward from `bytes[from]`, at most `count`.
std::size_t CountTrailingZeros(std::span<const std::uint8_t> bytes, std::size_t from,
                               std::size_t count);

}  // namespace lks::tablestore
