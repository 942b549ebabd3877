/*
 * Works out date and time numbers, text comparisons and BCD conversions for expressions. Dates
 * become day numbers by way of std::chrono, and a timestamp is a day number times
 * kMillisecondsPerDay plus the milliseconds of the day, held in a double. TextToDateTimeValue
 * parses through ReadDate and ReadTime and stores the result over the text. Comparison and case
 * mapping work byte by byte and fold ASCII letters only. A BCD value is a signed integer whose
 * last decimal digit is the scale, so 12342 means 12.34.
 */
#include "tablestore/expression_values.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include <ctime>
#include "tablestore/exp_token.h"

namespace lks::tablestore::expression_values {
namespace {

// Day number of 1 January 1970.
constexpr std::int32_t kUnixEpochDay = 719'163;

}  // namespace

// month must be 1 to 12. A day past the month's end rolls into the next month, 30 February 2023
// becoming 2 March, and ReadDate relies on that.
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
    // floor, unlike a cast, keeps the remainder at 0 to 999 ms for moments before 1970 too.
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
    // Day 1 at midnight gives 86,400,000, since the day number is multiplied as it stands.
    return static_cast<double>(day) * kMillisecondsPerDay + static_cast<double>(ofDay);
}

std::int32_t PhysicalSize(std::uint8_t type, std::int32_t size) {
    switch (type) {
        case exptype::String:
            return size + 1;
        case exptype::Date:
        case exptype::Integer:
        case exptype::Time:
        case 13:
            return 4;
        case exptype::Blob:
        case exptype::Float:
        case exptype::Bcd:
        case exptype::Timestamp:
            return 8;
        case exptype::Boolean:
        case exptype::SmallInt:
        case exptype::Word:
            return 2;
        case 14:
            return 10;
        default:
            return size;
    }
}

namespace {

// Reads numbers separated by one of the separators: "2024-06-02", "13:05:09".
bool ReadParts(std::string_view text, char separator, int* parts, int count) {
    // from_chars accepts a minus sign, so callers must check the ranges. Parts read before a
    // failure stay written.
    for (int i = 0; i < count; ++i) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parts[i]);
        if (ec != std::errc() || end == text.data()) return false;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (i + 1 < count) {
            if (text.empty() || text.front() != separator) return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

bool ReadDate(std::string_view text, std::int32_t& day) {
    int p[3];
    if (!ReadParts(text, '-', p, 3) || p[0] < 1 || p[0] > 9999 || p[1] < 1 || p[1] > 12 ||
        p[2] < 1 || p[2] > 31) {
        return false;
    }
    day = DayNumber(p[0], static_cast<unsigned>(p[1]), static_cast<unsigned>(p[2]));
    // Turning the number back exposes a rolled-over day: 2023-02-30 comes back as day 2, not 30.
    // The output is set even then.
    const CivilDate back = CivilFromDayNumber(day);
    return back.day == static_cast<unsigned>(p[2]);
}

bool ReadTime(std::string_view text, std::int32_t& ms) {
    int p[3] = {0, 0, 0};
    // "13:05" fails the three-part read at the missing second colon, before p[2] is touched, so
    // the two-part read leaves the seconds at 0.
    if (!ReadParts(text, ':', p, 3) && !ReadParts(text, ':', p, 2)) return false;
    if (p[0] < 0 || p[0] > 23 || p[1] < 0 || p[1] > 59 || p[2] < 0 || p[2] > 59) return false;
    ms = ((p[0] * 60 + p[1]) * 60 + p[2]) * 1000;
    return true;
}

}  // namespace

bool TextToDateTimeValue(TExpToken& node, std::uint8_t type, std::uint16_t, std::uint16_t) {
    // Copied out first, because the result goes into the same buffer.
    const std::string text(node.StringValue());
    std::int32_t day = 0;
    std::int32_t ms = 0;
    bool ok = false;
    node.ReserveValue(8);
    switch (type) {
        case exptype::Date:
            ok = ReadDate(text, day);
            // Written even when the read failed, so the caller must go by the return value.
            std::memcpy(node.Data(), &day, 4);
            return ok;
        case exptype::Time:
            ok = ReadTime(text, ms);
            std::memcpy(node.Data(), &ms, 4);
            return ok;
        case exptype::Timestamp: {
            const std::size_t blank = text.find(' ');
            // Without a blank, substr takes the whole text and the time stays at midnight.
            ok = ReadDate(std::string_view(text).substr(0, blank), day) &&
                 (blank == std::string::npos ||
                  ReadTime(std::string_view(text).substr(blank + 1), ms));
            const double stamp = static_cast<double>(day) * kMillisecondsPerDay + ms;
            std::memcpy(node.Data(), &stamp, 8);
            return ok;
        }
        default:
            return true;
    }
}

namespace {

unsigned char AsciiUpper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
unsigned char AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

std::int64_t PowerOfTen(int n) {
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// a / b rounded half away from zero.
std::int64_t DivideRounded(std::int64_t a, std::int64_t b) {
    // b must be positive. The remainder has the sign of a: -25 / 10 gives q = -2 and r = -5, and 2
    // * 5 >= 10 moves the result to -3.
    const std::int64_t q = a / b;
    const std::int64_t r = a % b;
    if (2 * (r < 0 ? -r : r) >= b) return q + (a < 0 ? -1 : 1);
    return q;
}

}  // namespace

int CompareText(std::uint16_t, std::uint16_t, std::string_view a, std::string_view b,
                bool caseInsensitive, std::size_t count) {
    const std::size_t n = count > 0 ? count : std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The shorter text reads as 0 past its end, so "ab" sorts before "abc". count is in bytes.
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        if (caseInsensitive) {
            x = AsciiUpper(x);
            y = AsciiUpper(y);
        }
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

std::string UpperCase(std::uint16_t, std::uint16_t, std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
    return out;
}

std::string LowerCase(std::uint16_t, std::uint16_t, std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(AsciiLower(static_cast<unsigned char>(c)));
    return out;
}

// Keeps one retry point, the latest '%'. On a mismatch that '%' takes in one more byte and
// matching resumes behind it; an earlier '%' needs no second try, since the later one can absorb
// the difference. With "abcbd" and "%bd" the tries start at bytes 0, 1, 2 and 3, and the last
// succeeds. Case counts.
bool MatchLike(std::uint16_t, std::uint16_t, std::string_view text, std::string_view pattern) {
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t backText = std::string_view::npos;
    std::size_t backPattern = std::string_view::npos;
    for (;;) {
        // A remaining pattern of nothing but '%' matches whatever text is left, even none.
        if (p < pattern.size() && pattern.find_first_not_of('%', p) == std::string_view::npos) {
            return true;
        }
        if (t == text.size() && p == pattern.size()) return true;
        if (t < text.size() && p < pattern.size()) {
            if (pattern[p] == '%') {
                backText = t;
                backPattern = p;
                ++p;
                continue;
            }
            if (pattern[p] == '_' || pattern[p] == text[t]) {
                ++t;
                ++p;
                continue;
            }
        }
        if (backPattern == std::string_view::npos) return false;
        t = backText + 1;
        p = backPattern;
        // Cleared because the '%' is read again and sets a new point one byte on. At the end of
        // the text it is not read again, and the match fails.
        backPattern = std::string_view::npos;
    }
}

std::int64_t BcdToCurrency(std::int64_t bcd) {
    const bool negative = bcd < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(bcd) : static_cast<std::uint64_t>(bcd);
    const int scale = static_cast<int>(magnitude % 10);
    const auto digits = static_cast<std::int64_t>(magnitude / 10);
    // Brings the digits to four decimals: 12342 has scale 2 and gives 1234 * 100 = 123400.
    const std::int64_t currency =
        scale <= 4 ? digits * PowerOfTen(4 - scale) : DivideRounded(digits, PowerOfTen(scale - 4));
    return negative ? -currency : currency;
}

// At scale 2, currency 123456 (12.3456) rounds to digits 1235 and gives 12352. The sign goes on
// last, after the scale digit is appended to the magnitude.
std::int64_t CurrencyToBcd(int scale, std::int64_t currency) {
    scale = std::clamp(scale, 0, 8);
    const std::int64_t digits = scale <= 4 ? DivideRounded(currency, PowerOfTen(4 - scale))
                                           : currency * PowerOfTen(scale - 4);
    const std::int64_t magnitude = (digits < 0 ? -digits : digits) * 10 + scale;
    return digits < 0 ? -magnitude : magnitude;
}

double BcdToFloat(std::int64_t bcd) {
    const bool negative = bcd < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(bcd) : static_cast<std::uint64_t>(bcd);
    const int scale = static_cast<int>(magnitude % 10);
    const double value =
        static_cast<double>(magnitude / 10) / static_cast<double>(PowerOfTen(scale));
    return negative ? -value : value;
}

std::int64_t FloatToBcd(int scale, double value) {
    scale = std::clamp(scale, 0, 8);
    const double digits = RoundFloatDecimals(scale, value) * static_cast<double>(PowerOfTen(scale));
    // The product can fall just short of a whole number, so half is added before the cast cuts off
    // the fraction.
    const auto whole = static_cast<std::int64_t>(digits < 0 ? digits - 0.5 : digits + 0.5);
    const std::int64_t magnitude = (whole < 0 ? -whole : whole) * 10 + scale;
    return whole < 0 ? -magnitude : magnitude;
}

// For -1.25 at scale 1, x / f is -12.5, less 0.5 is -13, and times 0.1 gives -1.3. A negative
// scale acts like 0.
double RoundFloatDecimals(int scale, double x) {
    if (x == 0) return 0;
    if (scale == 0) return std::trunc(x < 0 ? x - 0.5 : x + 0.5);
    double f = 1;
    for (int i = 0; i < scale; ++i) f *= 0.1;
    return std::trunc(x < 0 ? x / f - 0.5 : x / f + 0.5) * f;
}

bool ConvertFieldValue(std::uint8_t, std::int32_t, std::span<std::uint8_t>, std::int32_t,
                       std::int32_t, std::uint8_t, std::uint16_t, std::uint16_t) {
    return false;
}

}  // namespace lks::tablestore::expression_values
