/*
 * Checks the conversions between doubles, four-decimal currency and a BCD value packed into one
 * 64-bit integer. The raw integer holds the scaled decimal digits followed by one digit for the
 * scale, with the sign over the whole, so 12.34 at scale 2 is 12342. Tables pin exact raw numbers
 * in both directions, and a round trip then joins them. Halves round away from zero, and a value
 * that does not fit gives an empty result.
 */
#include "tablestore/bcd_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace lks::tablestore {
namespace {

struct FloatToBcd {
    int scale;
    double value;
    std::int64_t raw;
};

TEST(BcdValue, FromFloat) {
    // For -0.05 at scale 2 the digits are 5, the scale digit makes 52 and the sign goes on last:
    // -52. Zero still carries its scale, so it is 2 and not 0.
    const FloatToBcd cases[] = {
        {2, 12.34, 12342},
        {2, -12.34, -12342},
        {2, 0.0, 2},
        {0, 5.0, 50},
        {0, -3.0, -30},
        {2, -0.05, -52},
        {0, 2.5, 30},
        {0, -2.5, -30},
        {2, 1.005, 1002},    // 1.005 is held as 1.00499999999999989...
        {2, 12.345, 12352},  // held as 12.3450000000000006...
        {2, 0.125, 132},     // an exact half goes away from zero
        {1, -0.25, -31},
        {2, 1e-300, 2},
        {0, 9.2e17, 9200000000000000000},
        {3, -0.0004, 3},  // rounds to zero: no negative zero
        {8, 1.5, 1500000008},
        {4, 123456789.1234, 12345678912344},
    };
    for (const FloatToBcd& c : cases) {
        const auto v = FloatToBcdValue(c.scale, c.value);
        ASSERT_TRUE(v) << c.value;
        EXPECT_EQ(v->raw, c.raw) << c.scale << " " << c.value;
        EXPECT_EQ(v->Scale(), c.scale);
    }
}

TEST(BcdValue, FromFloatRefusesWhatDoesNotFit) {
    EXPECT_FALSE(FloatToBcdValue(2, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(FloatToBcdValue(2, std::numeric_limits<double>::quiet_NaN()));
    // 1e12 at scale 8 is 1e20 before the scale digit is appended, beyond 64 bits. A scale of 9 is
    // a caller's error and throws instead.
    EXPECT_FALSE(FloatToBcdValue(8, 1e12));
    EXPECT_THROW(FloatToBcdValue(9, 1.0), std::invalid_argument);
}

TEST(BcdValue, ToFloat) {
    const std::pair<std::int64_t, double> cases[] = {
        {2, 0.0},
        {-52, -0.05},
        {12342, 12.34},
        {-12342, -12.34},
        {50, 5.0},
        {100000008, 0.1},
        {987654321098765430, 98765432109876543.0},
    };
    for (const auto& [raw, value] : cases) EXPECT_EQ(BcdValueToFloat(BcdValue{raw}), value) << raw;
}

TEST(BcdValue, RoundTripsThroughFloatAtEveryScale) {
    // The scales start at 2 because 12345.67 and 0.01 need two decimals to come back exactly.
    for (int scale = 2; scale <= 8; ++scale) {
        for (double x : {0.0, 1.0, -1.0, 3.25, -99.5, 12345.67, 0.01}) {
            const auto v = FloatToBcdValue(scale, x);
            ASSERT_TRUE(v);
            EXPECT_EQ(BcdValueToFloat(*v), x) << scale << " " << x;
        }
    }
}

TEST(BcdValue, Currency) {
    // Currency counts ten-thousandths, so 123456 is 12.3456.
    EXPECT_EQ(CurrencyToBcdValue(2, Currency{123456})->raw, 12352);  // 12.3456 -> 12.35
    EXPECT_EQ(CurrencyToBcdValue(2, Currency{-123450})->raw, -12352);
    EXPECT_EQ(CurrencyToBcdValue(0, Currency{25000})->raw, 30);
    // Beyond four decimals the digits are zero, and the scale stays the field's.
    EXPECT_EQ(CurrencyToBcdValue(6, Currency{15000})->raw, 15000006);
    EXPECT_FALSE(CurrencyToBcdValue(8, Currency{std::numeric_limits<std::int64_t>::max()}));

    EXPECT_EQ(BcdValueToCurrency(BcdValue{12342})->value, 123400);
    EXPECT_EQ(BcdValueToCurrency(BcdValue{-52})->value, -500);
    EXPECT_EQ(BcdValueToCurrency(BcdValue{1234567898})->value, 12346);  // 1.23456789 -> 1.2346
    // 98765432109876543 at scale 0 would be about 9.9e20 ten-thousandths, past the 64-bit limit of
    // about 9.2e18.
    EXPECT_FALSE(BcdValueToCurrency(BcdValue{987654321098765430}));
}

TEST(BcdValue, Rounding) {
    EXPECT_EQ(RoundFloatDecimals(0, 0.0), 0.0);
    EXPECT_EQ(RoundFloatDecimals(0, 2.5), 3.0);
    EXPECT_EQ(RoundFloatDecimals(0, -2.5), -3.0);
    EXPECT_DOUBLE_EQ(RoundFloatDecimals(2, 1.2345), 1.23);
    EXPECT_DOUBLE_EQ(RoundFloatDecimals(1, -0.25), -0.3);
    EXPECT_EQ(RoundCurrencyDecimals(2, Currency{12350}).value, 12400);
    EXPECT_EQ(RoundCurrencyDecimals(2, Currency{-12350}).value, -12400);
    EXPECT_EQ(RoundCurrencyDecimals(0, Currency{-4999}).value, 0);
    EXPECT_EQ(BcdFormatMask(0), "##############0");
    EXPECT_EQ(BcdFormatMask(3), "##############0.000");
}

}  // namespace
}  // namespace lks::tablestore
