/*
 * Converts between calendar parts and the stored day numbers, milliseconds and timestamps. Dates
 * go through the chrono calendar, counted from a fixed day zero; a timestamp is split by flooring
 * it to a whole day and taking the rest. Building a date or time from parts checks the ranges and
 * can answer empty, while taking a stored number apart reports no failure.
 */
#include "tablestore/date_time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace lks::tablestore {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// The day before 1 January of year 1, so that this date counts as day 1 and not 0.
constexpr sys_days kDayZero = sys_days{year{1} / 1 / 1} - std::chrono::days{1};

}  // namespace

std::optional<std::int32_t> DateFromCivil(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)},
                              day{static_cast<unsigned>(d)}};
    // The range check lets 30 February through; the calendar check refuses it, and 29 February
    // outside leap years.
    if (!date.ok()) return std::nullopt;
    return static_cast<std::int32_t>((sys_days{date} - kDayZero).count());
}

CivilDate CivilFromDate(std::int32_t dayNumber) {
    const year_month_day date{kDayZero + std::chrono::days{dayNumber}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

int DayOfWeek(std::int32_t dayNumber) {
    // Day 1, 1 January of year 1, was a Monday.
    const int d = dayNumber % 7;
    // The remainder keeps the sign of the day number, so a negative one is lifted into 0 to 6. Day
    // 1 gives 1 + 1 = 2, Monday; day -1 gives -1 + 7 + 1 = 7, Saturday.
    return (d < 0 ? d + 7 : d) + 1;
}

std::optional<std::int32_t> TimeFromParts(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return std::nullopt;
    return ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
}

TimeOfDay PartsFromTime(std::int32_t ms) {
    return {ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000};
}

double MakeTimestamp(std::int32_t dayNumber, std::int32_t ms) {
    // The cast comes first because the product outgrows 32 bits: day 693594 is already about
    // 5.99e13 milliseconds, which a double still holds exactly.
    return static_cast<double>(dayNumber) * kMsPerDay + ms;
}

std::int32_t TimestampDate(double timestamp) {
    // Flooring, unlike truncation, keeps the time of day positive before day 0: timestamp -1 is
    // day -1 at 86399999 ms.
    const double day = std::floor(timestamp / kMsPerDay);
    // A stored value beyond every day number takes the nearest one.
    if (std::isnan(day)) return 0;
    // Clamped while still a double, since converting an out-of-range double to an integer is
    // undefined.
    return static_cast<std::int32_t>(std::clamp(day, double{INT32_MIN}, double{INT32_MAX}));
}

std::int32_t TimestampTime(double timestamp) {
    const double dayStart = std::floor(timestamp / kMsPerDay) * kMsPerDay;
    // A fraction just short of midnight can round up to 86400000; the remainder turns that into 0.
    return static_cast<std::int32_t>(std::llround(timestamp - dayStart)) % kMsPerDay;
}

double LocalTimestamp(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    // Rounds towards the earlier second, so the milliseconds stay within 0 to 999 for moments
    // before 1970 too.
    const auto whole = floor<seconds>(moment);
    const auto millis =
        static_cast<std::int32_t>(duration_cast<milliseconds>(moment - whole).count());
    const std::time_t seconds = system_clock::to_time_t(whole);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::int32_t day = DateFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
                                 .value_or(kDay30Dec1899);
    return MakeTimestamp(day,
                         ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + millis);
}

}  // namespace lks::tablestore
