#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace lks::dataset {

// A point in time as the class library counts it: whole days since 1899-12-30 plus the time
// of day as a fraction. For values below zero the fraction still counts forward from midnight
// (-1.25 is 1899-12-29 06:00).
struct TDateTime {
    double Value = 0.0;
    friend auto operator<=>(const TDateTime&, const TDateTime&) = default;
};

// The form dates and times take inside records: Date counts days from 0001-01-01 as day 1,
// Time counts milliseconds since midnight.
struct TTimeStamp {
    std::int32_t Time = 0;
    std::int32_t Date = 0;
    friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

inline constexpr std::int32_t kDateDelta = 693594;  // days from 0001-01-01 to 1899-12-31
inline constexpr std::int32_t kMSecsPerDay = 86'400'000;

TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(TTimeStamp stamp);
// A date-time field holds the time stamp as milliseconds in a double.
double TimeStampToMSecs(TTimeStamp stamp);
TTimeStamp MSecsToTimeStamp(double msecs);

bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);  // throws EConvertError
void DecodeDate(TDateTime value, int& year, int& month, int& day);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // throws EConvertError
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// How dates, times and numbers are shown and read. Format tokens (any case): d dd, m mm
// (minutes right after an hour token), yy yyyy, h hh, n nn, s ss, z zzz, am/pm and a/p
// (12-hour clock); text in quotes is literal, other characters are copied.
struct TFormatSettings {
    std::string ShortDateFormat = "MM/dd/yyyy";
    std::string LongTimeFormat = "hh:nn:ss";
    char DecimalSeparator = '.';
};

std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value, const TFormatSettings& settings);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);
// The date, then the time unless it is midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// Reading: the day, month and year in the order the short date format gives them, separated
// by any non-digits; a two-digit year below 50 is 20xx, otherwise 19xx. Times are
// h[:n[:s[.zzz]]] with an optional AM/PM (or A/P) suffix.
bool TryStrToDate(std::string_view text, const TFormatSettings& settings, TDateTime& out);
bool TryStrToTime(std::string_view text, TDateTime& out);
bool TryStrToDateTime(std::string_view text, const TFormatSettings& settings, TDateTime& out);

}  // namespace lks::dataset
