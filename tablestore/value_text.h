#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tablestore/bcd_value.h"
#include "tablestore/language_settings.h"

namespace lks::tablestore {

// The class library's conversion error: a text that does not read as the
// value asked for.
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Text forms of values under a language's format settings. Texts are table
// strings (bytes in the language's code page). Readers skip blanks around the
// value and answer empty when the text does not read.

// "TRUE" and "FALSE" in any case; otherwise EConvertError
// "'" + text + "' is not a valid boolean value".
bool TextToBool(std::string_view text);
std::string_view BoolToText(bool value);  // "True" or "False"

// Decimal integer, or hexadecimal after "$" or "0x", in the 32-bit range.
std::optional<std::int32_t> TextToInteger(std::string_view text);
// Sign, digits with the decimal separator, optional exponent; no thousands.
std::optional<double> TextToFloat(std::string_view text, const LanguageSettings& settings);
// As a float text, rounded to four decimals (halves away from zero).
std::optional<Currency> TextToCurrency(std::string_view text, const LanguageSettings& settings);

// Fifteen significant digits, fixed notation unless the value needs more
// integer digits or lies below 0.00001: "0.1", "1E15", "-2.5E-6".
std::string FloatToText(double value, const LanguageSettings& settings);
// Up to four decimals, trailing zeros dropped.
std::string CurrencyToText(Currency value, const LanguageSettings& settings);

// Formats a date and time by the class library's specifiers: c, d to dddddd,
// m to mmmm (minutes after h), yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt,
// am/pm, a/p, ampm, "/" and ":" for the separators, quoted text.
std::string FormatDateTime(std::string_view format, std::int32_t dayNumber, std::int32_t ms,
                           const LanguageSettings& settings);
std::string DateToText(std::int32_t dayNumber, const LanguageSettings& settings);  // short date
std::string TimeToText(std::int32_t ms, const LanguageSettings& settings);         // long time
// Short date, then a blank and the long time unless the time is midnight.
std::string TimestampToText(double timestamp, const LanguageSettings& settings);

// Dates read as numbers in the order of the short date format, separated by
// the date separator; without a year the current year; a two-digit year lies
// within 50 years before the current year or after it. Times read as hours,
// minutes, seconds and milliseconds with an optional day-half designator.
std::optional<std::int32_t> TextToDate(std::string_view text, const LanguageSettings& settings);
std::optional<std::int32_t> TextToTime(std::string_view text, const LanguageSettings& settings);
// A date, a date and a time, or a time alone (on 30 December 1899).
std::optional<double> TextToTimestamp(std::string_view text, const LanguageSettings& settings);

bool IsWordText(std::string_view text);      // integer 0..65535
bool IsSmallIntText(std::string_view text);  // integer -32768..32767
bool IsIntegerText(std::string_view text);
bool IsBooleanText(std::string_view text);
bool IsFloatText(std::string_view text, const LanguageSettings& settings);
bool IsCurrencyText(std::string_view text, const LanguageSettings& settings);
bool IsDateText(std::string_view text, const LanguageSettings& settings);
bool IsTimeText(std::string_view text, const LanguageSettings& settings);
bool IsTimestampText(std::string_view text, const LanguageSettings& settings);

}  // namespace lks::tablestore
