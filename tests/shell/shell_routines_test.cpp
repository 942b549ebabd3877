/*
 * Runs tables of inputs through the shell's plain routines: lengths between inches and
 * millimetres, picture names and captions for envelopes and label sheets, changes to text and
 * lists, and decimal formatting. They are called directly, with no windows. The state they share
 * is Qt's default locale, which sets the decimal separator, so a test that switches it puts the C
 * locale back for those that follow.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QLocale>
#include <limits>

#include "shell/decimal_format.h"
#include "shell/glyph_names.h"
#include "shell/text_routines.h"
#include "shell/unit_conversions.h"

namespace lks::shell {
namespace {

// Unit 0 is inches with two decimals and unit 1 millimetres with one; other units give no text.
// Millimetres come from dividing by 0.03937, so 4.125 inches is 104.775209 and shows as 104.8. A
// value that rounds to zero loses its minus sign, and infinity and NaN show as 0.
TEST(UnitConversionTest, InchesToUnitText) {
    struct Case {
        int unit;
        double inches;
        std::optional<QString> text;
    } cases[] = {
        {0, 1, "1.00"},
        {1, 1, "25.4"},
        {0, 2.125, "2.13"},  // halves away from zero
        {0, 2.675, "2.67"},  // stored as 2.67499999999999982...
        {0, -0.001, "0.00"},
        {0, 4.0 / 3, "1.33"},
        {1, 4.125, "104.8"},  // 104.775209...
        {1, 0.5, "12.7"},
        {0, 12345.678, "12345.68"},
        {0, std::numeric_limits<double>::infinity(), "0"},
        {0, std::nan(""), "0"},
        {2, 1, std::nullopt},
        {-1, 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InchesToUnitText(c.unit, c.inches), c.text) << c.unit << " " << c.inches;
}

// Millimetres are multiplied by 0.03937, so 25.4 gives 0.999998 and not 1; the tolerance is tight
// enough to tell them apart. Outer spaces and exponents are accepted. Text that is not a number
// gives 0, as does an unknown unit, and in the C locale a comma is not a decimal point.
TEST(UnitConversionTest, UnitTextToInches) {
    struct Case {
        QString text;
        int unit;
        double inches;
    } cases[] = {
        {"25.4", 1, 0.999998}, {"4.125", 0, 4.125}, {" 2 ", 0, 2}, {"-1.5", 0, -1.5},
        {"1e1", 0, 10},        {".5", 0, 0.5},      {"abc", 0, 0}, {"", 1, 0},
        {"1.2.3", 0, 0},       {"25.4", 2, 0},      {"3,5", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(UnitTextToInches(c.text, c.unit), c.inches, 1e-12) << c.text.toStdString();
}

TEST(UnitConversionTest, ConvertAndFormatLengths) {
    // True converts to millimetres and false to inches, here with two decimals both ways. Text
    // that cannot be read counts as 0.
    EXPECT_EQ(ConvertUnitText("1", true), "25.40");
    EXPECT_EQ(ConvertUnitText("100", false), "3.94");  // 3.937
    EXPECT_EQ(ConvertUnitText("x", true), "0.00");
    // The length goes in as inches in both calls; 9.5 / 0.03937 is 241.3005, shown as 241.30.
    EXPECT_EQ(FormatLengthInUnit(true, 9.5), "241.30");
    EXPECT_EQ(FormatLengthInUnit(false, 9.5), "9.50");
    EXPECT_EQ(PixelsToEnvelopeInches(104, 52), 2.0);
    // A scale of zero gives 0 instead of a division by zero.
    EXPECT_EQ(PixelsToEnvelopeInches(104, 0), 0.0);
}

TEST(UnitConversionTest, ScaleForScreenRoundsToNearest) {
    struct Case {
        // The result is design * ppi / 96. 41 at 120 gives 51.25 and so 51, while 18 at 120 gives
        // 22.5, and the half goes up to 23.
        int design, ppi, pixels;
    } cases[] = {{41, 96, 41}, {41, 120, 51}, {18, 120, 23}, {24, 144, 36}, {25, 120, 31}};
    for (const auto& c : cases) EXPECT_EQ(ScaleForScreen(c.design, c.ppi), c.pixels);
}

TEST(UnitConversionTest, LocaleDecimalSeparator) {
    // The separator must hold in both directions, or text the program wrote could not be read
    // back. The default locale belongs to the whole process, so it is reset at the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(InchesToUnitText(0, 1.5), "1,50");
    EXPECT_DOUBLE_EQ(UnitTextToInches("1,5", 0), 1.5);
    QLocale::setDefault(QLocale::c());
}

TEST(GlyphNameTest, EnvelopeGlyphs) {
    // Width and height decide together. At 6.6 wide, a height of 4 is BUSINESS_BMP and 4.75 is
    // CATALOG_BMP; at 5.76 wide, the same heights give CARD_BMP and TALL_BMP.
    struct Case {
        float width, height;
        const char* glyph;
    } cases[] = {
        {9.5f, 4.125f, "BUSINESS_BMP"}, {6.5f, 3.625f, "PERSONAL_BMP"},
        {5.75f, 4.375f, "CARD_BMP"},    {9, 12, "CATALOG_BMP"},
        {6.6f, 4, "BUSINESS_BMP"},      {5.76f, 4, "CARD_BMP"},
        {5.76f, 4.75f, "TALL_BMP"},     {6, 5, "TALL_BMP"},
        {6, 4.75f, "TALL_BMP"},         {6.6f, 4.75f, "CATALOG_BMP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnvelopeGlyphName(c.width, c.height), c.glyph) << c.width << "x" << c.height;
}

TEST(GlyphNameTest, LabelSheetGlyphs) {
    // The pair has to be a known one: 3 by 10 and 4 by 20 have pictures, but 3 by 20 falls back to
    // NG_BMP.
    struct Case {
        int columns, rows;
        const char* glyph;
    } cases[] = {{3, 10, "3X10_BMP"}, {2, 9, "NG_BMP"},  {4, 20, "4X20_BMP"}, {5, 2, "NG_BMP"},
                 {2, 11, "NG_BMP"},   {3, 20, "NG_BMP"}, {1, 1, "1X1_BMP"},   {4, 10, "4X10_BMP"}};
    for (const auto& c : cases)
        EXPECT_EQ(LabelSheetGlyphName(c.columns, c.rows), c.glyph) << c.columns << "x" << c.rows;
}

TEST(GlyphNameTest, EnvelopeCaptionsAndKeys) {
    const char* us[] = {" Business ", " Personal ", " Catalog ", " Invitation "};
    const char* metric[] = {" DL ", " C6 ", " C5 ", " C7 "};
    const char* usKeys[] = {"Business Caption", "Personal Caption", "Catalog Caption",
                            "Invitation Caption"};
    const char* metricKeys[] = {"DL Caption", "C6 Caption", "C5 Caption", "C7 Caption"};
    // Envelopes are numbered from 1 to 4, hence the n - 1 into the tables; 0 and 5 lie just
    // outside and give no value. The captions carry a space on both sides, the keys do not. US and
    // metric captions have separate keys, so one set does not overwrite the other.
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(DefaultEnvelopeCaption(n, false), us[n - 1]);
        EXPECT_EQ(DefaultEnvelopeCaption(n, true), metric[n - 1]);
        EXPECT_EQ(EnvelopeCaptionKey(n, false), usKeys[n - 1]);
        EXPECT_EQ(EnvelopeCaptionKey(n, true), metricKeys[n - 1]);
    }
    EXPECT_EQ(DefaultEnvelopeCaption(0, false), std::nullopt);
    EXPECT_EQ(EnvelopeCaptionKey(5, true), std::nullopt);
}

TEST(TextRoutineTest, CapitalizeWords) {
    // A letter is raised when it follows something that is neither a letter nor a digit, such as a
    // space, hyphen, apostrophe, comma or full stop, and lowered otherwise. Digits count as part
    // of the word, so 4TH becomes 4th and 12b stays. Double spaces are kept.
    struct Case {
        QString text, expected;
    } cases[] = {
        {"o'NEIL-SMITH 3rd", "O'Neil-Smith 3rd"},
        {"JOHN  DOE", "John  Doe"},
        {"", ""},
        {"über straße", "Über Straße"},
        {"mary-ann o'brien", "Mary-Ann O'Brien"},
        {"4TH floor,apt.12b", "4th Floor,Apt.12b"},
        {"élan", "Élan"},
    };
    for (const auto& c : cases) EXPECT_EQ(CapitalizeWords(c.text), c.expected);
}

TEST(TextRoutineTest, LineCaseRoutinesWorkInPlace) {
    QStringList lines{"jOHN smith", "12 MAIN st"};
    // Each call changes the list it is given, so the later steps start from the result of the one
    // before.
    CapitalizeLines(lines);
    EXPECT_EQ(lines, (QStringList{"John Smith", "12 Main St"}));
    UpperCaseLines(lines);
    EXPECT_EQ(lines, (QStringList{"JOHN SMITH", "12 MAIN ST"}));
    LowerCaseLines(lines);
    EXPECT_EQ(lines, (QStringList{"john smith", "12 main st"}));
}

TEST(TextRoutineTest, FilterNumericKey) {
    // Codes 8 and 13 are Backspace and Enter, which must pass or the user could not correct or
    // finish an entry.
    for (QChar kept : {QChar(8), QChar(13), QChar('-'), QChar('.'), QChar('0'), QChar('9')})
        EXPECT_EQ(FilterNumericKey(kept), kept) << int(kept.unicode());
    // A rejected key comes back as character 0. The comma is among them because the C locale uses
    // a point.
    for (QChar dropped : {QChar('a'), QChar(' '), QChar('+'), QChar(','), QChar(0x00e9)})
        EXPECT_EQ(FilterNumericKey(dropped), QChar(0)) << int(dropped.unicode());
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // The comma refused above now passes, since it is the decimal separator in French.
    EXPECT_EQ(FilterNumericKey(','), QChar(','));
    QLocale::setDefault(QLocale::c());
}

TEST(TextRoutineTest, SmallTextRoutines) {
    EXPECT_EQ(QuoteIfSpaced("my file.rtf"), "\"my file.rtf\"");
    EXPECT_EQ(QuoteIfSpaced("file.rtf"), "file.rtf");
    // The separator added is a forward slash. An empty path becomes the root, and a slash already
    // at the end is not doubled.
    EXPECT_EQ(AddBackslash(""), "/");
    EXPECT_EQ(AddBackslash("/data"), "/data/");
    EXPECT_EQ(AddBackslash("/data/"), "/data/");
    // Text is cut at 255 characters; shorter text is unchanged.
    EXPECT_EQ(ToShortString(QString(300, 'x')).size(), 255);
    EXPECT_EQ(ToShortString("short"), "short");
    EXPECT_EQ(ZeroPadNumber(42, 6), "000042");
    // The width is a minimum, so a longer number keeps all its digits.
    EXPECT_EQ(ZeroPadNumber(1234567, 3), "1234567");
    EXPECT_EQ(ZeroPadNumber(0, 0), "0");
    EXPECT_EQ(SpacesToUnderscores(" a b  c"), "_a_b__c");
    // The last character is an Arabic-Indic digit, which is dropped too: just 0 to 9 are kept.
    EXPECT_EQ(StripNonDigits("+1 (555) 010-9999 x٣"), "15550109999");
}

TEST(TextRoutineTest, PlusToDoubleZero) {
    // The first plus is replaced wherever it stands and later ones stay, so 1+2+3 becomes 1002+3.
    // The return value says whether the text was changed.
    struct Case {
        QString in, out;
        bool replaced;
    } cases[] = {{"+49 30 1234", "0049 30 1234", true},
                 {"1+2+3", "1002+3", true},
                 {"030 1234", "030 1234", false},
                 {"", "", false}};
    for (const auto& c : cases) {
        QString number = c.in;
        EXPECT_EQ(PlusToDoubleZero(number), c.replaced);
        EXPECT_EQ(number, c.out);
    }
}

TEST(TextRoutineTest, ListRoutines) {
    QStringList lines{"a", "b", "c"};
    // A limit above the length changes nothing; a lower one drops lines from the end, and 0
    // empties the list.
    TrimToMaxLines(lines, 5);
    EXPECT_EQ(lines.size(), 3);
    TrimToMaxLines(lines, 1);
    EXPECT_EQ(lines, QStringList{"a"});
    TrimToMaxLines(lines, 0);
    EXPECT_TRUE(lines.isEmpty());

    QStringList target{"old"};
    CopyStringList({"x", "y"}, target);
    EXPECT_EQ(target, (QStringList{"x", "y"}));
    // Copying a list onto itself must not clear it before it has been read.
    CopyStringList(target, target);
    EXPECT_EQ(target, (QStringList{"x", "y"}));
}

TEST(DecimalFormatTest, RoundsAtEighteenDigits) {
    // Halves go away from zero, so -2.5 becomes -3. At 18 digits 0.995L still reads as 0.995 and
    // rounds up to 1.00, unlike the double 2.675 above, whose error shows within those digits. A
    // carry may lengthen the number: 99.96 becomes 100.0.
    EXPECT_EQ(FormatFixed(0.125L, 2, '.'), "0.13");
    EXPECT_EQ(FormatFixed(0.994L, 2, '.'), "0.99");
    EXPECT_EQ(FormatFixed(0.995L, 2, '.'), "1.00");
    EXPECT_EQ(FormatFixed(99.96L, 1, '.'), "100.0");
    EXPECT_EQ(FormatFixed(0.0004L, 2, '.'), "0.00");
    EXPECT_EQ(FormatFixed(-2.5L, 0, '.'), "-3");
    EXPECT_EQ(FormatFixed(1e20L, 2, '.'), "100000000000000000000.00");
}

TEST(DecimalFormatTest, OptionalDigitsDropTrailingZerosAndALoneLeadingZero) {
    // Zeros are dropped after the separator but not before it, so 1.00 becomes 1 while 120 stays
    // whole. A lone leading zero goes as well, 0.50 giving .5 and -0.25 giving -.25, but a value
    // of zero keeps one digit.
    const struct {
        long double value;
        int decimals;
        QChar separator;
        const char* text;
    } cases[] = {
        {1.0L, 2, '.', "1"},        {2.5L, 2, '.', "2.5"},    {2.75L, 2, '.', "2.75"},
        {0.5L, 2, '.', ".5"},       {0.995L, 2, '.', "1"},    {2.666L, 2, '.', "2.67"},
        {10.0L, 2, '.', "10"},      {100.0L, 1, '.', "100"},  {25.4000508L, 1, '.', "25.4"},
        {63.5001L, 1, '.', "63.5"}, {99.96L, 1, '.', "100"},  {0.0L, 2, '.', "0"},
        {0.004L, 2, '.', "0"},      {-0.25L, 2, '.', "-.25"}, {2.5L, 2, ',', "2,5"},
        {1.0L, 0, '.', "1"},        {120.0L, 0, '.', "120"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatOptionalDigits(c.value, c.decimals, c.separator), c.text)
            << static_cast<double>(c.value) << " " << c.decimals;
    // Infinity gives no text here, whereas InchesToUnitText shows it as 0.
    EXPECT_FALSE(FormatOptionalDigits(std::numeric_limits<long double>::infinity(), 2, '.'));
}

TEST(UnitConversionsTest, LabelDimensionsShowOnlyTheDigitsThatCount) {
    // The texts use a decimal point, so the locale is set here instead of relying on the tests
    // before.
    QLocale::setDefault(QLocale::c());
    // Sizes go in as inches even when metric is set. Inches keep up to two decimals, so 2.625
    // shows as 2.63; millimetres keep one, so 2.625 / 0.03937 = 66.675 shows as 66.7 and 3.937 as
    // a plain 100.
    const struct {
        double height, width;
        bool metric;
        const char* text;
    } cases[] = {
        {1.0, 2.625, false, "1\" High x 2.63\" Wide"},
        {2.5, 4.0, false, "2.5\" High x 4\" Wide"},
        {0.5, 1.75, false, ".5\" High x 1.75\" Wide"},
        {2.75, 2.75, false, "2.75\" High x 2.75\" Wide"},
        {1.0, 2.625, true, "25.4mm High x 66.7mm Wide"},
        {2.5, 3.937, true, "63.5mm High x 100mm Wide"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelDimensionsText(c.height, c.width, c.metric), c.text) << c.text;
}

}  // namespace
}  // namespace lks::shell
