/*
 * Pins the date, time, number and currency settings that BuildLanguageSettings gives for a
 * language. There are three outcomes: language 0 gets the fixed Ansi() set, a language with locale
 * data gets that data with its texts in the language's own code page, and a language without it
 * gets a default-constructed LanguageSettings. The fixed set and the defaults differ, so one
 * cannot stand in for the other.
 */
#include "tablestore/language_settings.h"

#include <gtest/gtest.h>

#include "tablestore/code_page.h"

namespace lks::tablestore {
namespace {

TEST(LanguageSettings, Language0IsFixed) {
    const LanguageSettings s = BuildLanguageSettings(0, 0);
    // Equality alone would still hold if Ansi() itself changed, so the fields are also checked one
    // by one.
    EXPECT_EQ(s, LanguageSettings::Ansi());
    EXPECT_EQ(s.decimalSeparator, '.');
    EXPECT_EQ(s.thousandSeparator, ',');
    EXPECT_EQ(s.currencyString, "");
    EXPECT_EQ(s.currencyDecimals, 2);
    EXPECT_EQ(s.dateSeparator, '-');
    EXPECT_EQ(s.shortDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(s.longDateFormat, "dddd, mmmm dd, yyyy");
    EXPECT_EQ(s.shortTimeFormat, "hh:mm");
    EXPECT_EQ(s.longTimeFormat, "hh:mm:ss");
    // Month names count from January at 0 and day names from Sunday at 0.
    EXPECT_EQ(s.longMonthNames[0], "January");
    EXPECT_EQ(s.shortDayNames[0], "Sun");
}

TEST(LanguageSettings, FromTheLocaleData) {
    const LanguageSettings english = BuildLanguageSettings(0x0409, 0);
    EXPECT_EQ(english.shortDateFormat, "M/d/yyyy");
    EXPECT_EQ(english.longDateFormat, "dddd, MMMM d, yyyy");
    // The AMPM mark stands where the locale puts its day half; the German format below has none
    // and uses hh.
    EXPECT_EQ(english.shortTimeFormat, "h:mm AMPM");
    EXPECT_EQ(english.longTimeFormat, "h:mm:ss AMPM");
    EXPECT_EQ(english.timeAmString, "AM");
    EXPECT_EQ(english.currencyString, "$");
    EXPECT_EQ(english.currencyFormat, 0);          // $1
    EXPECT_EQ(english.negativeCurrencyFormat, 1);  // -$1
    EXPECT_EQ(english.currencyDecimals, 2);

    const LanguageSettings german = BuildLanguageSettings(0x0407, 0);
    // Expected texts are encoded the same way as the settings: the ä of März is the single byte E4
    // here but two bytes in the UTF-8 literal.
    const CodePage& cp = *CodePage::Find(1252);
    EXPECT_EQ(german.decimalSeparator, ',');
    EXPECT_EQ(german.thousandSeparator, '.');
    EXPECT_EQ(german.dateSeparator, '.');
    EXPECT_EQ(german.shortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(german.shortTimeFormat, "hh:mm");
    EXPECT_EQ(german.longMonthNames[2], cp.EncodeFromUtf8("März"));
    EXPECT_EQ(german.longDayNames[0], "Sonntag");
    EXPECT_EQ(german.currencyString, "\x80");  // the euro sign of Windows-1252
    EXPECT_EQ(german.currencyFormat, 3);       // 1 €
    EXPECT_EQ(german.negativeCurrencyFormat, 8);

    // Texts are in the language's code page; what it cannot hold takes the default.
    const LanguageSettings russian = BuildLanguageSettings(0x0419, 0);
    EXPECT_EQ(russian.longMonthNames[0], CodePage::Find(1251)->EncodeFromUtf8("января"));
    EXPECT_EQ(russian.currencyString, "$");  // the rouble sign is not in Windows-1251
    // The narrow no-break blank of the locale data becomes the code page's no-break blank.
    EXPECT_EQ(russian.longDateFormat,
              CodePage::Find(1251)->EncodeFromUtf8("dddd, d MMMM yyyy\u00A0\"г\"."));
    EXPECT_EQ(BuildLanguageSettings(0x041F, 0).longMonthNames[0],
              CodePage::Find(1254)->EncodeFromUtf8("Ocak"));
}

TEST(LanguageSettings, WithoutALocaleTheDefaults) {
    const LanguageSettings s = BuildLanguageSettings(0x0411, 0);
    // These are not the values of language 0, which has yyyy-mm-dd, no currency string and 2
    // currency decimals.
    EXPECT_EQ(s, LanguageSettings{});
    EXPECT_EQ(s.shortDateFormat, "M/d/yyyy");
    EXPECT_EQ(s.longDateFormat, "dddd, MMMM dd, yyyy");
    EXPECT_EQ(s.currencyString, "$");
    EXPECT_EQ(s.currencyDecimals, 0);
}

}  // namespace
}  // namespace lks::tablestore
