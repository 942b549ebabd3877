/*
 * Checks the conversions between typed values and their text, in both directions, under the
 * separators, decimal signs and date orders of several languages. The parsing tests walk tables of
 * text and expected result, where nullopt stands for text that must be refused, and they print the
 * text on failure to name the case. Language settings come from small helpers. Expected days and
 * times are built with the library's own date functions, so a fault there shows up here as well.
 * Some date expectations depend on the current year and are worked out at run time.
 */
#include "tablestore/value_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "tablestore/date_time.h"
#include "tablestore/language_list.h"
#include "tablestore/table_language.h"

namespace lks::tablestore {
namespace {

const LanguageSettings& Ansi() {
    return TableLanguage::Ansi().Settings();
}
const LanguageSettings& English() {
    // Find's result is dereferenced unchecked, so the id must be one the language table holds.
    return TableLanguage::Find(0x0409, 0)->Settings();
}
const LanguageSettings& German() {
    return TableLanguage::Find(0x0407, 0)->Settings();
}

std::int32_t Day(int y, int m, int d) {
    // value() throws for a date that does not exist, so a mistyped expectation fails loudly
    // instead of turning into an expected nullopt.
    return DateFromCivil(y, m, d).value();
}

int ThisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900. Local time is used, so the expected year follows the time zone of
    // the machine.
    return local.tm_year + 1900;
}

TEST(ValueText, Booleans) {
    EXPECT_TRUE(TextToBool("TRUE"));
    EXPECT_TRUE(TextToBool("tRuE"));
    EXPECT_FALSE(TextToBool("false"));
    // Caught by hand rather than with EXPECT_THROW because the message, which quotes the refused
    // text, is checked too.
    try {
        TextToBool("yes");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'yes' is not a valid boolean value");
    }
    // Letter case is ignored but blanks are not trimmed, unlike in the integer texts below.
    EXPECT_THROW(TextToBool(" TRUE"), EConvertError);
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");
}

TEST(ValueText, IntegerTexts) {
    // Outer blanks are dropped, and $ or 0x introduces hex digits, but a sign must touch its
    // number and a lone prefix is refused. The two 64-bit limits guard against narrowing: cut to
    // 32 bits they would pass as 0 and -1.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"12", 12},
        {" -12 ", -12},
        {"+5", 5},
        {"$FF", 255},
        {"0x10", 16},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"1.0", std::nullopt},
        {"- 5", std::nullopt},
        {"$", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(TextToInteger(text), value) << text;
}

TEST(ValueText, TextChecks) {
    struct Check {
        // Holds only the checks that need no language settings; those that take settings have
        // another signature and are called one by one below.
        bool (*check)(std::string_view);
        const char* text;
        bool expected;
    };
    const Check cases[] = {
        {IsWordText, "65535", true},      {IsWordText, "65536", false},
        {IsWordText, "-1", false},        {IsSmallIntText, "-32768", true},
        {IsSmallIntText, "32768", false}, {IsIntegerText, "-7", true},
        {IsIntegerText, "seven", false},  {IsBooleanText, "True", true},
        {IsBooleanText, "1", false},
    };
    for (const Check& c : cases) EXPECT_EQ(c.check(c.text), c.expected) << c.text;
    EXPECT_TRUE(IsFloatText("1,5", German()));
    EXPECT_FALSE(IsFloatText("1,5", English()));
    EXPECT_TRUE(IsCurrencyText("1.25", English()));
    EXPECT_TRUE(IsDateText("3/5/2024", English()));
    // The English settings separate dates with slashes, so the ISO form is refused here although
    // the ANSI settings accept it.
    EXPECT_FALSE(IsDateText("2024-03-05", English()));
    EXPECT_TRUE(IsTimeText("14:30", English()));
    EXPECT_TRUE(IsTimestampText("3/5/2024 14:30", English()));
}

TEST(ValueText, FloatTexts) {
    // Digits on one side of the decimal sign are enough. A number too small for a double becomes
    // 0, while one too large is refused. A thousands separator is refused too, so "1,000" is never
    // read as 1 or 1000 in English.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5},
        {" -2.5E-3 ", -0.0025},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e-400", 0.0},
        {"1e400", std::nullopt},
        {"1.5.2", std::nullopt},
        {"", std::nullopt},
        {"1,000", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(TextToFloat(text, English()), value) << text;
    EXPECT_EQ(TextToFloat("1,5", German()), 1.5);
}

TEST(ValueText, FloatToText) {
    // At most 15 significant digits are written, so a third ends after 15 threes. Plain notation
    // holds for the 15-digit whole number and down to 0.0001; 1e15 and 0.00001 switch to an
    // exponent, without a plus sign or padding zeros. Negative zero loses its sign.
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-2.5e-6, "-2.5E-6"},
        {1.0 / 3, "0.333333333333333"},
        {-0.0, "0"},
        {100.0, "100"},
        {1.5e300, "1.5E300"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FloatToText(value, English()), text) << value;
    EXPECT_EQ(FloatToText(1.5, German()), "1,5");
}

TEST(ValueText, CurrencyTexts) {
    // Amounts are whole ticks of 1/10000. 12.34567 is 123456.7 ticks and rounds to 123457; 0.00005
    // is half a tick and rounds up to 1, where rounding to even would give 0. The largest amount
    // is INT64_MAX ticks, and one tick more is refused.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"12.34567", 123457},
        {"0.00005", 1},
        {"-1.5", -15000},
        {"1e2", 1000000},
        {"922337203685477.5807", INT64_MAX},
        {"922337203685477.5808", std::nullopt},
        {"1e20", std::nullopt},
        {"0", 0},
        {"abc", std::nullopt},
    };
    for (const auto& [text, ticks] : cases) {
        const auto c = TextToCurrency(text, English());
        // Unwraps to the raw ticks so that a refusal and a value can be compared in one
        // expression.
        EXPECT_EQ(c ? std::optional<std::int64_t>(c->value) : std::nullopt, ticks) << text;
    }
    EXPECT_EQ(CurrencyToText(Currency{123400}, English()), "12.34");
    EXPECT_EQ(CurrencyToText(Currency{-15000}, English()), "-1.5");
    EXPECT_EQ(CurrencyToText(Currency{10000}, English()), "1");
    // INT64_MIN has no positive counterpart in 64 bits, so formatting must not simply negate the
    // ticks.
    EXPECT_EQ(CurrencyToText(Currency{INT64_MIN}, English()), "-922337203685477.5808");
    EXPECT_EQ(CurrencyToText(Currency{15000}, German()), "1,5");
}

TEST(ValueText, FormatDateTime) {
    const std::int32_t day = Day(2024, 3, 5);  // a Tuesday
    const std::int32_t time = *TimeFromParts(14, 30, 15, 250);
    struct Case {
        const char* format;
        std::int32_t ms;
        const char* expected;
    };
    // An m after an hour means minutes, otherwise the month. An am/pm marker turns the hour to the
    // 12-hour clock, so 14 prints as 2 and 0 as 12. The written markers keep their letter case,
    // quoted text is copied as it stands, and "c" leaves the time out at midnight.
    const Case cases[] = {
        {"yyyy-mm-dd", 0, "2024-03-05"},
        {"d/m/yy", 0, "5/3/24"},
        {"dddd, mmmm d, yyyy", 0, "Tuesday, March 5, 2024"},
        {"ddd mmm", 0, "Tue Mar"},
        {"hh:nn:ss.zzz", time, "14:30:15.250"},
        {"h:mm am/pm", time, "2:30 pm"},
        {"h:mm AM/PM", time, "2:30 PM"},
        {"h:mm a/p", time, "2:30 p"},
        {"h:mm AMPM", time, "2:30 PM"},
        {"h:m", *TimeFromParts(9, 5, 0, 0), "9:5"},
        {"hh AMPM", 0, "12 AM"},
        {"c", time, "3/5/2024 2:30:15 PM"},
        {"c", 0, "3/5/2024"},
        {"ddddd", 0, "3/5/2024"},
        {"tt", time, "2:30:15 PM"},
        {"'yyyy' yyyy", 0, "yyyy 2024"},
        {"\"d\"d", 0, "d5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, day, c.ms, English()), c.expected) << c.format;

    EXPECT_EQ(DateToText(day, English()), "3/5/2024");
    EXPECT_EQ(DateToText(day, German()), "05.03.2024");
    EXPECT_EQ(DateToText(day, Ansi()), "2024-03-05");
    // The 250 milliseconds in time are dropped from the text.
    EXPECT_EQ(TimeToText(time, Ansi()), "14:30:15");
    EXPECT_EQ(TimestampToText(MakeTimestamp(day, time), Ansi()), "2024-03-05 14:30:15");
    EXPECT_EQ(TimestampToText(MakeTimestamp(day, 0), Ansi()), "2024-03-05");
}

TEST(ValueText, DateTexts) {
    // Blanks around the parts are allowed, but the separator must be the language's own and month
    // and day are never swapped to rescue "13/1". Day numbers start with 1 at 1 January of year 1.
    // Four digits are taken literally, so "0001" is that year, while "1" goes through the
    // two-digit rule and gives 2001. A missing year means the current one.
    const std::pair<const char*, std::optional<std::int32_t>> english[] = {
        {"3/5/2024", Day(2024, 3, 5)},
        {" 3 / 5 / 2024 ", Day(2024, 3, 5)},
        {"2/29/2024", Day(2024, 2, 29)},
        {"2/30/2024", std::nullopt},
        {"13/1/2024", std::nullopt},
        {"3/5/2024x", std::nullopt},
        {"3-5-2024", std::nullopt},
        {"", std::nullopt},
        {"1/1/0001", 1},
        {"1/1/1", Day(2001, 1, 1)},
        {"12/30/1899", kDay30Dec1899},
        {"3/5", Day(ThisYear(), 3, 5)},
    };
    for (const auto& [text, day] : english) EXPECT_EQ(TextToDate(text, English()), day) << text;
    EXPECT_EQ(TextToDate("05.03.2024", German()), Day(2024, 3, 5));
    EXPECT_EQ(TextToDate("5.3", German()), Day(ThisYear(), 3, 5));
    EXPECT_EQ(TextToDate("2024-03-05", Ansi()), Day(2024, 3, 5));

    // Two-digit years fall in the 100 years from 50 years back.
    const int first = ThisYear() - 50;
    // The digits are made one at a time to keep a leading zero: 2005 gives "05".
    const std::string oldest =
        "1/1/" + std::to_string(first % 100 / 10) + std::to_string(first % 10);
    // The year before the window shares its last two digits with the window's last year: if first
    // is 1980, "79" must read as 2079, which is first + 99.
    const std::string newest =
        "1/1/" + std::to_string((first - 1) % 100 / 10) + std::to_string((first - 1) % 10);
    EXPECT_EQ(TextToDate(oldest, English()), Day(first, 1, 1));
    EXPECT_EQ(TextToDate(newest, English()), Day(first + 99, 1, 1));
}

TEST(ValueText, DateTextsRoundTripInEveryLanguage) {
    // A day above 12 cannot pass for a month, so a mix-up of the two orders shows.
    const std::int32_t day = Day(2024, 11, 28);
    for (const LanguageEntry& entry : LanguageList()) {
        const LanguageSettings& settings = TableLanguage::Find(entry.id, 0)->Settings();
        EXPECT_EQ(TextToDate(DateToText(day, settings), settings), day)
            << entry.name << ": " << DateToText(day, settings);
        // An afternoon hour needs its PM marker in a 12-hour language, and the one-digit minute
        // and second test the padding. Milliseconds stay 0 because the text would lose them.
        const double timestamp = MakeTimestamp(day, *TimeFromParts(18, 5, 9, 0));
        EXPECT_EQ(TextToTimestamp(TimestampToText(timestamp, settings), settings), timestamp)
            << entry.name << ": " << TimestampToText(timestamp, settings);
    }
}

TEST(ValueText, TimeTexts) {
    // The part after the seconds is a decimal fraction, so .5 means 500 ms, and more than three
    // digits are refused. An hour alone counts only with a marker, and a marker does not go with
    // an hour above 12.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"2:30 PM", *TimeFromParts(14, 30, 0, 0)},
        {"2:30pm", *TimeFromParts(14, 30, 0, 0)},
        {"12:00 AM", 0},
        {"12:15 PM", *TimeFromParts(12, 15, 0, 0)},
        {"13:00 PM", std::nullopt},
        {"14:30:15", *TimeFromParts(14, 30, 15, 0)},
        {"14:30:15.5", *TimeFromParts(14, 30, 15, 500)},
        {"14:30:15.1234", std::nullopt},
        {"25:00", std::nullopt},
        {"5 PM", *TimeFromParts(17, 0, 0, 0)},
        {"5", std::nullopt},
        {"14:60", std::nullopt},
        {"14:", std::nullopt},
    };
    for (const auto& [text, ms] : cases) EXPECT_EQ(TextToTime(text, English()), ms) << text;
    EXPECT_EQ(TextToTime("14:30", German()), *TimeFromParts(14, 30, 0, 0));
}

TEST(ValueText, TimestampTexts) {
    const std::int32_t day = Day(2024, 3, 5);
    // A date alone means midnight and a time alone falls on 30 December 1899. Anything left over
    // refuses the whole text, even after a good date.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"3/5/2024 2:30:00 PM", MakeTimestamp(day, *TimeFromParts(14, 30, 0, 0))},
        {"3/5/2024", MakeTimestamp(day, 0)},
        {"2:30 PM", MakeTimestamp(kDay30Dec1899, *TimeFromParts(14, 30, 0, 0))},
        {"3/5/2024 junk", std::nullopt},
        {"junk", std::nullopt},
    };
    for (const auto& [text, ts] : cases) EXPECT_EQ(TextToTimestamp(text, English()), ts) << text;
}

}  // namespace
}  // namespace lks::tablestore
