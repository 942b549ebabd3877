#pragma once

// What the expression language takes from the values layer: field type
// codes, date and time numbers, locale text comparison and case mapping,
// LIKE matching, BCD and value conversions.
//
// Everything here sits in one namespace so that it can be folded onto the
// values layer's own routines in one place.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lks::tablestore {

class TExpToken;

// Engine field type codes, as the expression nodes carry them.
namespace exptype {
inline constexpr std::uint8_t None = 0;  // the NULL literal
inline constexpr std::uint8_t String = 1;
inline constexpr std::uint8_t Date = 2;
inline constexpr std::uint8_t Blob = 3;
inline constexpr std::uint8_t Boolean = 4;
inline constexpr std::uint8_t SmallInt = 5;
inline constexpr std::uint8_t Integer = 6;
inline constexpr std::uint8_t Float = 7;
inline constexpr std::uint8_t Bcd = 8;
inline constexpr std::uint8_t Bytes = 9;
inline constexpr std::uint8_t Time = 10;
inline constexpr std::uint8_t Timestamp = 11;
inline constexpr std::uint8_t Word = 12;
}  // namespace exptype

namespace expsubtype {
inline constexpr std::uint8_t Money = 21;
inline constexpr std::uint8_t Memo = 22;
inline constexpr std::uint8_t AutoInc = 29;
}  // namespace expsubtype

namespace expression_values {

inline constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Day numbers: 1 January of year 1 is day 1.
std::int32_t DayNumber(int year, unsigned month, unsigned day);
struct CivilDate {
    int year;
    unsigned month;
    unsigned day;
};
CivilDate CivilFromDayNumber(std::int32_t dayNumber);
// 1 Sunday ... 7 Saturday.
int DayOfWeek(std::int32_t dayNumber);

// A moment as local date and time in the timestamp form: milliseconds since
// the start of day 1.
double LocalTimestamp(std::chrono::system_clock::time_point moment);

// Bytes a stored value of the type takes (without its presence byte); size is
// the declared size.
std::int32_t PhysicalSize(std::uint8_t type, std::int32_t size);

// For date, time and timestamp: reads the node's string value as a date,
// time or date-and-time text under the language's format settings and
// writes the stored form over it; false when the text does not read.
// Other types: true, unchanged.
bool TextToDateTimeValue(TExpToken& node, std::uint8_t type, std::uint16_t languageId,
                         std::uint16_t sortId);

// Locale text comparison of a table language and sort: -1, 0 or 1; a count
// above 0 compares only the first count characters.
int CompareText(std::uint16_t languageId, std::uint16_t sortId, std::string_view a,
                std::string_view b, bool caseInsensitive, std::size_t count);
std::string UpperCase(std::uint16_t languageId, std::uint16_t sortId, std::string_view text);
std::string LowerCase(std::uint16_t languageId, std::uint16_t sortId, std::string_view text);
// SQL LIKE: "%" any run of characters, "_" one character.
bool MatchLike(std::uint16_t languageId, std::uint16_t sortId, std::string_view text,
               std::string_view pattern);

// BCD values through the currency type (a count of ten-thousandths).
std::int64_t BcdToCurrency(std::int64_t bcd);
std::int64_t CurrencyToBcd(int scale, std::int64_t currency);
double BcdToFloat(std::int64_t bcd);
std::int64_t FloatToBcd(int scale, double value);
// Halves away from zero.
double RoundFloatDecimals(int scale, double value);

// Converts a stored value in place (a buffer of at least 251 bytes) from one
// type to another; false when it does not convert.
bool ConvertFieldValue(std::uint8_t sourceType, std::int32_t sourceSize,
                       std::span<std::uint8_t> buffer, std::int32_t targetScale,
                       std::int32_t targetSize, std::uint8_t targetType, std::uint16_t languageId,
                       std::uint16_t sortId);

}  // namespace expression_values
}  // namespace lks::tablestore
