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

}  // namespace expression_values
}  // namespace lks::tablestore
