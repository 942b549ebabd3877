/*
 * Checks that turning a timestamp into a day number rounds downwards and stops at the ends of the
 * 32-bit range, infinities included.
 */
#include "tablestore/date_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace lks::tablestore {
namespace {

TEST(DateTime, TimestampDateFloorsAndTakesTheNearestDayBeyondTheRange) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int32_t day = DateFromCivil(2024, 6, 2).value();
    // The first and the last millisecond of a day give the same day, and NaN, which has no nearest
    // day, gives 0.
    const struct {
        double timestamp;
        std::int32_t day;
    } cases[] = {
        {MakeTimestamp(day, 0), day},
        {MakeTimestamp(day, kMsPerDay - 1), day},
        {-1.0, -1},
        {1e300, kMax},
        {-1e300, kMin},
        {kInf, kMax},
        {-kInf, kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TimestampDate(c.timestamp), c.day) << c.timestamp;
}

}  // namespace
}  // namespace lks::tablestore
