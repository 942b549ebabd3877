#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lks::tablestore {

// The format settings of a table's language that every conversion between
// values and text follows. Texts and characters are in the code page of the
// language's table strings. Conversions take these explicitly; nothing in the
// process is switched.
struct LanguageSettings {
    std::string currencyString = "$";
    std::int32_t currencyFormat = 0;          // Windows positive currency format number
    std::int32_t negativeCurrencyFormat = 0;  // Windows negative currency format number
    char thousandSeparator = ',';
    char decimalSeparator = '.';
    std::int32_t currencyDecimals = 0;
    char dateSeparator = '/';
    std::string shortDateFormat = "M/d/yyyy";
    std::string longDateFormat = "dddd, MMMM dd, yyyy";
    char timeSeparator = ':';
    std::string timeAmString = "AM";
    std::string timePmString = "PM";
    std::string shortTimeFormat = "h:mm AMPM";
    std::string longTimeFormat = "h:mm:ss AMPM";
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

    // The fixed record of language 0, whatever the machine's settings.
    static LanguageSettings Ansi();

    bool operator==(const LanguageSettings&) const = default;
};

// The settings of a language and sort id from the locale data, each item
// falling back to its default where the locale gives nothing the language's
// code page can hold. Language 0 gives LanguageSettings::Ansi(); a language
// without a locale gives the defaults.
LanguageSettings BuildLanguageSettings(std::uint16_t languageId, std::uint16_t sortId);

}  // namespace lks::tablestore
