/*
 * Converts dates and times held as a count of days in a double to and from calendar parts,
 * timestamps and text. The size of the fraction is the time of day even when the number is
 * negative, so -1.25 is day -1 at 06:00; SplitDateTime and JoinDateTime keep that rule for the
 * other functions. Formatting decodes the value first and then walks the pattern. Parsing collects
 * numbers from the text and leaves the range checks to TryEncodeDate and TryEncodeTime. The Try
 * functions write their result only on success, while EncodeDate and EncodeTime throw
 * EConvertError.
 */
#include "dataset/field_datetime.h"

#include "dataset/dataset_error.h"
#include "platform/text_case.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace lks::dataset {
namespace {

// Days from 1970-01-01 for a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from 1 March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    // Integer division truncates towards zero; taking 399 off a negative year first makes it round
    // down, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The 153 formula gives the days before a month counted from March: April is month 1, and (153
    // + 2) / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years, and 719468 the days from 1 March of
    // year 0 to 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, using the same years that start in March and the same 400-year eras.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would reach 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year they were taken from.
    year = static_cast<int>(y + (month <= 2));
}

constexpr std::int64_t kUnixEpochInDateTime = 25569;  // 1970-01-01 as a TDateTime day

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month indexes the table, so it must be 1 to 12 on entry.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Whole days and milliseconds of the day of a TDateTime, with rounding carried.
void SplitDateTime(TDateTime value, std::int64_t& days, std::int64_t& msecs) {
    // Beyond what a 64-bit day count holds: the nearest such day; not a number: day 0.
    constexpr double kFarDays = 9.2e18;
    // The test is negated so that a NaN, which fails every comparison, also lands here; converting
    // it to an integer would be undefined.
    if (!(std::fabs(value.Value) < kFarDays)) {
        days = std::isnan(value.Value)
                   ? 0
                   : static_cast<std::int64_t>(std::copysign(kFarDays, value.Value));
        msecs = 0;
        return;
    }
    // Truncates instead of rounding down, because the fraction counts forward from the day on both
    // sides of zero: -1.25 gives day -1 and 21600000 ms.
    const double whole = std::trunc(value.Value);
    days = static_cast<std::int64_t>(whole);
    msecs = std::llround(std::fabs(value.Value - whole) * kMSecsPerDay);
    // Rounding can fill up the day: 1.9999999999 rounds to 86400000 ms, which becomes day 2 at 0
    // ms. Adding one is right for negative days too, as time runs forward within them.
    if (msecs >= kMSecsPerDay) {
        msecs -= kMSecsPerDay;
        days += 1;
    }
}

// For a negative day the time is subtracted, so day -1 with 21600000 ms gives -1.25, which
// SplitDateTime takes apart into the same pair.
TDateTime JoinDateTime(std::int64_t days, std::int64_t msecs) {
    const double t = static_cast<double>(msecs) / kMSecsPerDay;
    return TDateTime{days >= 0 ? static_cast<double>(days) + t : static_cast<double>(days) - t};
}

std::string Pad(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    SplitDateTime(value, days, msecs);
    // Only the day numbering differs between the two forms, by kDateDelta; the milliseconds carry
    // over as they are.
    return TTimeStamp{static_cast<std::int32_t>(msecs),
                      static_cast<std::int32_t>(days + kDateDelta)};
}

TDateTime TimeStampToDateTime(TTimeStamp stamp) {
    return JoinDateTime(static_cast<std::int64_t>(stamp.Date) - kDateDelta, stamp.Time);
}

double TimeStampToMSecs(TTimeStamp stamp) {
    return static_cast<double>(stamp.Date) * kMSecsPerDay + static_cast<double>(stamp.Time);
}

TTimeStamp MSecsToTimeStamp(double msecs) {
    // Rounding down keeps the time part from going negative: -1 ms becomes day -1 with 86399999
    // ms.
    const double days = std::floor(msecs / kMSecsPerDay);
    const double rest = msecs - days * kMSecsPerDay;
    // A stored value beyond every day number takes the nearest one.
    const double day =
        std::isnan(days) ? 0 : std::clamp(days, double{INT32_MIN}, double{INT32_MAX});
    return TTimeStamp{static_cast<std::int32_t>(std::llround(rest)),
                      static_cast<std::int32_t>(day)};
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    // The month is tested before DaysInMonth uses it as an index, so the order of these conditions
    // matters.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    out = TDateTime{static_cast<double>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kUnixEpochInDateTime)};
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime out;
    if (!TryEncodeDate(year, month, day, out))
        throw EConvertError("Invalid argument to date encode");
    return out;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    // Splitting first applies the rounding carry, so a time that rounds up to midnight yields the
    // next day here and 00:00 in DecodeTime.
    SplitDateTime(value, days, msecs);
    CivilFromDays(days - kUnixEpochInDateTime, year, month, day);
}

// The result is a fraction of a day from 0 to just below 1: 06:00 gives 0.25. Hour 24 and second
// 60 are refused.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return false;
    out = TDateTime{static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) /
                    kMSecsPerDay};
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime out;
    if (!TryEncodeTime(hour, minute, second, msec, out))
        throw EConvertError("Invalid argument to time encode");
    return out;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    std::int64_t days = 0;
    std::int64_t ms = 0;
    SplitDateTime(value, days, ms);
    // Peels off the smallest unit first: 45296789 ms leaves 789 ms, then 56 seconds, 34 minutes
    // and 12 hours.
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    second = static_cast<int>(ms % 60);
    ms /= 60;
    minute = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

// Each run of one letter, in either case, is a single field, and its length selects the padding:
// "d" gives 5 where "dd" gives 05. Characters with no meaning are copied.
std::string FormatDateTime(std::string_view format, TDateTime value) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    bool twelveHour = false;
    // The marker usually stands after the hours, so the whole pattern is searched before any hour
    // is written.
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (platform::StartsWithIgnoringAsciiCase(format.substr(i), "am/pm") ||
            platform::StartsWithIgnoringAsciiCase(format.substr(i), "a/p")) {
            twelveHour = true;
            break;
        }
    }
    std::string out;
    bool afterHour = false;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char lc = platform::AsciiLower(c);
        std::size_t run = 1;
        while (i + run < format.size() && platform::AsciiLower(format[i + run]) == lc) ++run;
        // Quoted text is copied without its quotes and not interpreted. If the closing quote is
        // absent, the rest of the pattern is taken as text.
        if (c == '"' || c == '\'') {
            const std::size_t end = format.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? format.size() : end;
            out.append(format.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // Both markers are matched before the switch, which would otherwise copy the "a" and treat
        // the "m" as a month or minute.
        if (platform::StartsWithIgnoringAsciiCase(format.substr(i), "am/pm")) {
            out += h < 12 ? "AM" : "PM";
            i += 5;
            continue;
        }
        if (platform::StartsWithIgnoringAsciiCase(format.substr(i), "a/p")) {
            out += h < 12 ? "A" : "P";
            i += 3;
            continue;
        }
        switch (lc) {
            case 'y':
                out += run <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
                afterHour = false;
                break;
            case 'm':
                // An "m" means minutes only when the last field written was an hour: in
                // "yyyy-mm-dd hh:mm" the first is the month and the second the minutes. "n" means
                // minutes anywhere.
                if (afterHour)
                    out += run >= 2 ? Pad(mi, 2) : std::to_string(mi);
                else
                    out += run >= 2 ? Pad(mo, 2) : std::to_string(mo);
                afterHour = false;
                break;
            case 'd':
                out += run >= 2 ? Pad(d, 2) : std::to_string(d);
                afterHour = false;
                break;
            case 'h': {
                int hh = h;
                if (twelveHour) {
                    // Hours 0 and 12 both show as 12, and 13 shows as 1.
                    hh = h % 12;
                    if (hh == 0) hh = 12;
                }
                out += run >= 2 ? Pad(hh, 2) : std::to_string(hh);
                afterHour = true;
                i += run;
                continue;
            }
            case 'n':
                out += run >= 2 ? Pad(mi, 2) : std::to_string(mi);
                afterHour = false;
                break;
            case 's':
                out += run >= 2 ? Pad(s, 2) : std::to_string(s);
                afterHour = false;
                break;
            case 'z':
                out += run >= 3 ? Pad(ms, 3) : std::to_string(ms);
                afterHour = false;
                break;
            default:
                out.append(format.substr(i, run));
                // Separators between an hour and its minutes keep the minute meaning of 'm'.
                if (std::isalpha(static_cast<unsigned char>(c))) afterHour = false;
                break;
        }
        i += run;
    }
    return out;
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(settings.ShortDateFormat, value);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime(settings.LongTimeFormat, value);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    std::int64_t days = 0;
    std::int64_t msecs = 0;
    SplitDateTime(value, days, msecs);
    std::string out = DateToStr(value, settings);
    // The test uses rounded milliseconds, so a value within half a millisecond of midnight prints
    // as a date alone.
    if (msecs != 0) out += " " + TimeToStr(value, settings);
    return out;
}

// Any characters other than letters and digits separate the numbers, whatever separator the
// settings use. There must be exactly three numbers, and a letter anywhere fails the parse.
bool TryStrToDate(std::string_view text, const TFormatSettings& settings, TDateTime& out) {
    std::vector<std::string_view> parts;
    std::vector<std::size_t> widths;
    text = Trim(text);
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            std::size_t j = i;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            parts.push_back(text.substr(i, j - i));
            i = j;
        } else if (std::isalpha(static_cast<unsigned char>(text[i]))) {
            return false;
        } else {
            ++i;
        }
    }
    if (parts.size() != 3) return false;
    // Order of day, month and year in the short date format.
    std::string order;
    // The first appearance of each letter sets the order, so "yyyy-mm-dd" gives "ymd". A format
    // without all three falls back to month, day, year.
    for (char c : settings.ShortDateFormat) {
        const char lc = platform::AsciiLower(c);
        if ((lc == 'd' || lc == 'm' || lc == 'y') && order.find(lc) == std::string::npos)
            order.push_back(lc);
    }
    if (order.size() != 3) order = "mdy";
    int values[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        // At most four digits keeps std::stoi within range.
        if (parts[k].size() > 4) return false;
        values[k] = std::stoi(std::string(parts[k]));
    }
    int y = 0, m = 0, d = 0;
    std::size_t yearWidth = 0;
    for (int k = 0; k < 3; ++k) {
        if (order[k] == 'y') {
            y = values[k];
            yearWidth = parts[k].size();
        } else if (order[k] == 'm') {
            m = values[k];
        } else {
            d = values[k];
        }
    }
    // The century depends on how many digits were typed, not on the value: "49" becomes 2049 and
    // "50" becomes 1950, while "0049" stays year 49.
    if (yearWidth <= 2) y += y < 50 ? 2000 : 1900;
    return TryEncodeDate(y, m, d, out);
}

// Takes one to three numbers joined by colons, milliseconds after a dot, and an optional AM or PM
// suffix. Parts left out count as 0, so "6 pm" is 18:00.
bool TryStrToTime(std::string_view text, TDateTime& out) {
    text = Trim(text);
    int pm = -1;  // -1 no suffix, 0 AM, 1 PM
    auto endsWithNoCase = [&](std::string_view suffix) {
        return platform::EndsWithIgnoringAsciiCase(text, suffix);
    };
    if (endsWithNoCase("am") || endsWithNoCase("pm")) {
        pm = endsWithNoCase("pm") ? 1 : 0;
        text = Trim(text.substr(0, text.size() - 2));
    } else if (endsWithNoCase("a") || endsWithNoCase("p")) {
        pm = endsWithNoCase("p") ? 1 : 0;
        text = Trim(text.substr(0, text.size() - 1));
    }
    int values[4] = {0, 0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        std::size_t j = i;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        // Checked before the store, since values has four slots; the length limit also keeps
        // std::stoi within range.
        if (count == 4 || j - i > 3) return false;
        values[count++] = std::stoi(std::string(text.substr(i, j - i)));
        if (j == text.size()) break;
        const char sep = text[j];
        // A dot is accepted only after the seconds, and a colon only before them.
        if (sep == '.' && count == 3) {
            i = j + 1;
            continue;
        }
        if (sep != ':' || count >= 3) return false;
        i = j + 1;
        // A colon must be followed by a number, so "12:" fails.
        if (i == text.size()) return false;
    }
    if (count == 0) return false;
    int h = values[0];
    if (pm >= 0) {
        if (h < 1 || h > 12) return false;
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM is 0, 12 PM is 12 and
        // 1 PM is 13.
        h = h % 12 + (pm == 1 ? 12 : 0);
    }
    return TryEncodeTime(h, values[1], values[2], values[3], out);
}

bool TryStrToDateTime(std::string_view text, const TFormatSettings& settings, TDateTime& out) {
    text = Trim(text);
    // Only the first space divides date from time, so "6:30 pm" stays in one piece. Text without a
    // space must be a date, and gets midnight.
    const std::size_t space = text.find(' ');
    TDateTime date;
    if (space == std::string_view::npos) {
        if (!TryStrToDate(text, settings, date)) return false;
        out = date;
        return true;
    }
    TDateTime time;
    if (!TryStrToDate(text.substr(0, space), settings, date) ||
        !TryStrToTime(text.substr(space + 1), time))
        return false;
    // The parts are joined as days and milliseconds because adding the doubles fails before day 0:
    // day -2 at 06:00 is -2.25, but -2 + 0.25 = -1.75 would mean day -1 at 18:00.
    std::int64_t days = 0, ignored = 0, msecs = 0, noDays = 0;
    SplitDateTime(date, days, ignored);
    SplitDateTime(time, noDays, msecs);
    out = JoinDateTime(days, msecs);
    return true;
}

}  // namespace lks::dataset
