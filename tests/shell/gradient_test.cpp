/*
 * Pins the integer arithmetic behind gradients: the rounded multiply and divide, and the colour of
 * a band between two end colours, where band 0 is the first colour and band 255 the second.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "shell/gradient.h"

namespace lks::shell {
namespace {

TEST(GradientTest, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        long long a, b, c;
        int result;
    } cases[] = {{1, 1, 2, 1},           {3, 1, 2, 2},
                 {-1, 1, 2, -1},         {-3, 1, 2, -2},
                 {1, 1, 3, 0},           {2, 1, 3, 1},
                 {128, -255, 255, -128}, {5, 7, 0, -1},
                 {1, -1, -2, 1},         {1 << 30, 4, 8, 1 << 29}};
    // 3*1/2 is 1.5 and gives 2, and -1.5 gives -2. A zero divisor gives -1, and 2^30*4 needs more
    // than 32 bits before the division by 8.
    for (const auto& c : cases)
        EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(GradientTest, BandColoursRunFromBeginToEnd) {
    struct Case {
        QColor begin, end;
        int band;
        QColor expected;
    } cases[] = {
        {Qt::white, Qt::black, 0, Qt::white},
        {Qt::white, Qt::black, 255, Qt::black},
        {Qt::white, Qt::black, 128, QColor(127, 127, 127)},
        {QColor(10, 20, 30), QColor(10, 20, 30), 77, QColor(10, 20, 30)},  // flat
        {QColor(0, 0, 255), QColor(0, 0, 0), 1, QColor(0, 0, 254)},
        {QColor(240, 251, 255), QColor(192, 220, 192), 255, QColor(192, 220, 192)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GradientBandColor(c.begin, c.end, c.band), c.expected) << c.band;
}

}  // namespace
}  // namespace lks::shell
