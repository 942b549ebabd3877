/*
 * Pins the rounding of the unit conversions, where being one twip off would shift a layout. MulDiv
 * and RoundToInt treat exact halves differently, so one can't stand in for the other.
 */
#include "richtext/document/units.h"

#include <gtest/gtest.h>

#include <climits>

namespace lks::richtext {
namespace {

struct MulDivCase {
    int32_t a, b, c, expected;
};

TEST(Units, MulDivRoundsHalvesAwayFromZeroAndFailsWithMinusOne) {
    const MulDivCase cases[] = {
        {7, 1, 2, 4},    // 3.5 up
        {-7, 1, 2, -4},  // -3.5 away from zero
        {7, -1, 2, -4},
        {7, 1, -2, -4},  // negative divisor
        {-7, -1, 2, 4},
        {5, 1, 3, 2},  // 1.67
        {4, 1, 3, 1},  // 1.33
        {1440, 96, 1440, 96},
        {360, 96, 1440, 24},
        {254, 96, 1440, 17},               // 16.93
        {100000, 100000, 10, 1000000000},  // needs the 64-bit intermediate
        {1, 1, 0, -1},                     // zero divisor
        {INT_MAX, 2, 1, -1},               // result out of range
        {0, 5, 7, 0},
    };
    // The streamed operands name the failing row, as all rows share one expectation.
    for (const auto& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
    }
}

TEST(Units, LengthConversions) {
    // There are 1440 twips to an inch of 2.54 cm: 21 / 2.54 * 1440 = 11905.5, which rounds to
    // 11906.
    EXPECT_EQ(CmToTwips(21.0f), 11906);
    EXPECT_EQ(CmToTwips(29.7f), 16838);
    EXPECT_EQ(CmToTwips(29.6f), 16781);
    EXPECT_EQ(CmToTwips(1.0f), 567);
    EXPECT_EQ(CmToTwips(-1.0f), -567);
    EXPECT_EQ(InchToTwips(8.5f), 12240);
    EXPECT_EQ(InchToTwips(7.25f), 10440);
    EXPECT_EQ(InchToTwips(0.25f), 360);
    EXPECT_FLOAT_EQ(TwipsToInch(1440), 1.0f);
    EXPECT_FLOAT_EQ(TwipsToInch(720), 0.5f);
    EXPECT_NEAR(TwipsToCm(567), 1.0001f, 1e-4);
    EXPECT_NEAR(TwipsToCm(16838), 29.7f, 1e-3);
}

// Only exact halves go to the even side: 2.5 gives 2, but 2.51 gives 3. MulDiv would turn 5 * 1 /
// 2 into 3.
TEST(Units, RoundToIntTakesEvenNeighbourOfExactHalves) {
    EXPECT_EQ(RoundToInt(2.5), 2);
    EXPECT_EQ(RoundToInt(3.5), 4);
    EXPECT_EQ(RoundToInt(-2.5), -2);
    EXPECT_EQ(RoundToInt(2.51), 3);
}

}  // namespace
}  // namespace lks::richtext
