/*
 * Checks the free conversion functions beneath the fields: dates and times, packed decimals and
 * code page text. The date tests move values between a day number with fraction, calendar parts, a
 * time stamp of day and milliseconds, and a single millisecond count. The decimal and text tests
 * turn text into bytes and back. The Try functions and Encode report bad input by returning false.
 */
#include "dataset/field_bcd.h"
#include "dataset/field_datetime.h"
#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace lks::dataset {
namespace {

TEST(DateTime, DayNumbersFollowTheClassLibrary) {
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1).Value, 36526.0);
    EXPECT_EQ(EncodeDate(1, 1, 1).Value, -693593.0);
    EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)).Date, 1);
    int y = 0, m = 0, d = 0;
    DecodeDate(TDateTime{36526.75}, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20000101);
    TDateTime out;
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, out));
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, out));
}

// The whole part counts days back from 1899-12-30, but the fraction still runs forward from
// midnight. So -1.25 is day -1 plus 0.25 of a day, and turning it back needs more than a sum,
// since -1 + 0.25 is -0.75.
TEST(DateTime, NegativeValuesCountTheTimeForward) {
    const TDateTime value{-1.25};  // 1899-12-29 06:00
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    EXPECT_EQ(h, 6);
    const TTimeStamp stamp = DateTimeToTimeStamp(value);
    EXPECT_EQ(stamp.Date, kDateDelta - 1);
    EXPECT_EQ(stamp.Time, 6 * 3600 * 1000);
    EXPECT_DOUBLE_EQ(TimeStampToDateTime(stamp).Value, -1.25);
}

TEST(DateTime, MillisecondsRoundTrip) {
    const TDateTime value{44000.123456};
    const TTimeStamp stamp = DateTimeToTimeStamp(value);
    EXPECT_EQ(MSecsToTimeStamp(TimeStampToMSecs(stamp)), stamp);
    // 1e-8 of a day is about 0.86 ms, which leaves room for rounding to a whole millisecond.
    EXPECT_NEAR(TimeStampToDateTime(stamp).Value, value.Value, 1e-8);
    // Rounding that reaches midnight moves to the next day.
    EXPECT_EQ(DateTimeToTimeStamp(TDateTime{0.9999999999}).Date, kDateDelta + 1);
}

// In C++, converting a double outside the integer's range is undefined, so the day must be limited
// before the cast.
TEST(DateTime, StoredMillisecondsBeyondEveryDayTakeTheNearestDay) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double msecs;
        std::int32_t date;
    } cases[] = {
        {1e300, INT32_MAX},
        {-1e300, INT32_MIN},
        {kInf, INT32_MAX},
        {-kInf, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MSecsToTimeStamp(c.msecs).Date, c.date) << c.msecs;
}

TEST(DateTime, ValuesBeyondEveryDayCountSplitWithoutOverflow) {
    const TTimeStamp none =
        DateTimeToTimeStamp(TDateTime{std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(none.Date, kDateDelta);
    EXPECT_EQ(none.Time, 0);
    for (const double value : {1e300, -1e300, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(DateTimeToTimeStamp(TDateTime{value}).Time, 0) << value;
}

TEST(DateTime, FormatsAndReadsByTheSettings) {
    TFormatSettings us;
    TFormatSettings german;
    german.ShortDateFormat = "dd.MM.yyyy";
    const TDateTime when{EncodeDate(2003, 7, 4).Value + EncodeTime(15, 4, 5, 0).Value};
    EXPECT_EQ(DateTimeToStr(when, us), "07/04/2003 15:04:05");
    EXPECT_EQ(DateToStr(when, german), "04.07.2003");
    // After h, mm means minutes, so it gives 04 and not the month 07; am/pm switches h to the
    // 12-hour clock.
    EXPECT_EQ(FormatDateTime("h:mm am/pm", when), "3:04 PM");
    EXPECT_EQ(FormatDateTime("d 'of' m, yy", when), "4 of 7, 03");
    TDateTime out;
    ASSERT_TRUE(TryStrToDate("4.7.2003", german, out));
    EXPECT_EQ(out.Value, EncodeDate(2003, 7, 4).Value);
    EXPECT_FALSE(TryStrToDate("4.7", german, out));
    EXPECT_FALSE(TryStrToDate("July 4 2003", us, out));
    ASSERT_TRUE(TryStrToTime("12:30 am", out));
    EXPECT_NEAR(out.Value, 0.5 / 24, 1e-12);
    EXPECT_FALSE(TryStrToTime("13:00 PM", out));
}

TEST(Bcd, PacksDigitsSignAndPlaces) {
    TBcd value;
    ASSERT_TRUE(TryStrToBcd("-12.50", '.', value));
    EXPECT_EQ(value.Precision, 3);
    // The high bit is the sign and the low bits the number of decimal places: 0x80 + 1. The final
    // zero of 12.50 was dropped, leaving the digits 1, 2 and 5, packed two to a byte and padded
    // with 0.
    EXPECT_EQ(value.SignSpecialPlaces, 0x81);
    EXPECT_EQ(value.Fraction[0], 0x12);
    EXPECT_EQ(value.Fraction[1], 0x50);
    EXPECT_EQ(BcdToStr(value), "-12.5");
    EXPECT_EQ(BcdToStr(value, ','), "-12,5");
    ASSERT_TRUE(TryStrToBcd("-0", '.', value));
    EXPECT_EQ(BcdToStr(value), "0");
    EXPECT_FALSE(TryStrToBcd(std::string(65, '9'), '.', value));
    EXPECT_FALSE(TryStrToBcd("1.2.3", '.', value));
}

TEST(Bcd, ComparesAndConverts) {
    TBcd a, b, c;
    ASSERT_TRUE(TryStrToBcd("0.45", '.', a));
    ASSERT_TRUE(TryStrToBcd("0.5", '.', b));
    ASSERT_TRUE(TryStrToBcd("-3", '.', c));
    // Digits must be aligned at the decimal point: compared as plain integers, 45 would exceed 5.
    EXPECT_EQ(BcdCompare(a, b), -1);
    EXPECT_EQ(BcdCompare(b, a), 1);
    EXPECT_EQ(BcdCompare(c, a), -1);
    EXPECT_EQ(BcdCompare(a, a), 0);
    ASSERT_TRUE(TryDoubleToBcd(1234.0625, a));
    EXPECT_EQ(BcdToStr(a), "1234.0625");
    EXPECT_DOUBLE_EQ(BcdToDouble(a), 1234.0625);
    EXPECT_FALSE(TryDoubleToBcd(NAN, a));
}

TEST(TextCodec, WesternAndCyrillicPages) {
    const platform::TextCodec western;
    std::string bytes, refused;
    ASSERT_TRUE(western.Encode("Grüße €5", bytes, refused));
    // The literal is split because a hex escape takes in every hex digit that follows, so e and 5
    // would join the byte before them.
    EXPECT_EQ(bytes,
              "Gr\xFC\xDF"
              "e \x80"
              "5");
    EXPECT_EQ(western.Decode(bytes), "Grüße €5");
    EXPECT_FALSE(western.Encode("Жук", bytes, refused));
    EXPECT_EQ(refused, "Ж");
    EXPECT_FALSE(western.Encode("bad \xC3", bytes, refused));

    const platform::TextCodec cyrillic(1251);
    ASSERT_TRUE(cyrillic.Encode("Жук", bytes, refused));
    EXPECT_EQ(bytes, "\xC6\xF3\xEA");
    EXPECT_EQ(cyrillic.Decode(bytes), "Жук");
}

}  // namespace
}  // namespace lks::dataset
