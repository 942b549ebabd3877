#include "tablestore/expression_values.h"

#include <chrono>
#include <ctime>

namespace lks::tablestore::expression_values {
namespace {

// Day number of 1 January 1970.
constexpr std::int32_t kUnixEpochDay = 719'163;

}  // namespace

std::int32_t DayNumber(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    const sys_days days{std::chrono::year{year} / std::chrono::month{month} /
                        std::chrono::day{day}};
    return static_cast<std::int32_t>(days.time_since_epoch().count()) + kUnixEpochDay;
}

CivilDate CivilFromDayNumber(std::int32_t dayNumber) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{dayNumber - kUnixEpochDay}}};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day())};
}

int DayOfWeek(std::int32_t dayNumber) {
    using namespace std::chrono;
    const weekday wd{sys_days{days{dayNumber - kUnixEpochDay}}};
    return static_cast<int>(wd.c_encoding()) + 1;
}

double LocalTimestamp(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto whole = floor<seconds>(moment);
    const auto millis = duration_cast<milliseconds>(moment - whole).count();
    const std::time_t seconds = system_clock::to_time_t(whole);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::int32_t day =
        DayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                  static_cast<unsigned>(local.tm_mday));
    const std::int64_t ofDay =
        ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + millis;
    return static_cast<double>(day) * kMillisecondsPerDay + static_cast<double>(ofDay);
}

}  // namespace lks::tablestore::expression_values
