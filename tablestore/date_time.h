#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace lks::tablestore {

// Stored forms: a date is a day number (1 January of year 1 is day 1), a time
// milliseconds since midnight, a timestamp the day number times the
// milliseconds of a day plus the milliseconds of the day, as a double.
inline constexpr std::int32_t kMsPerDay = 86400000;
inline constexpr std::int32_t kDay30Dec1899 = 693594;

struct CivilDate {
    int year = 1;
    int month = 1;
    int day = 1;
    bool operator==(const CivilDate&) const = default;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool operator==(const TimeOfDay&) const = default;
};

// Empty for a date outside 1 January 1 to 31 December 9999 or a day that does
// not exist.
std::optional<std::int32_t> DateFromCivil(int year, int month, int day);
CivilDate CivilFromDate(std::int32_t dayNumber);
// 1 Sunday ... 7 Saturday.
int DayOfWeek(std::int32_t dayNumber);

std::optional<std::int32_t> TimeFromParts(int hour, int minute, int second, int millisecond);
TimeOfDay PartsFromTime(std::int32_t ms);

double MakeTimestamp(std::int32_t dayNumber, std::int32_t ms);
std::int32_t TimestampDate(double timestamp);
std::int32_t TimestampTime(double timestamp);

// A moment as local date and time in the timestamp form.
double LocalTimestamp(std::chrono::system_clock::time_point moment);

// The stored form of 30 December 1899 at midnight, what failed conversions leave.
inline double ZeroTimestamp() {
    return MakeTimestamp(kDay30Dec1899, 0);
}

}  // namespace lks::tablestore
