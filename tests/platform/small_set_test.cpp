#include "platform/small_set.h"

#include <gtest/gtest.h>

#include "dataset/dataset_index_def.h"

namespace lks::platform {
namespace {

TEST(SmallSet, IndexOptionsKeepTheirStoredBits) {
    struct Case {
        IndexOption option;
        std::uint8_t bits;
    };
    const Case cases[] = {
        {IndexOption::Primary, 1},     {IndexOption::Unique, 2},
        {IndexOption::Descending, 4},  {IndexOption::CaseInsensitive, 8},
        {IndexOption::Expression, 16}, {IndexOption::NonMaintained, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IndexOptions{c.option}.Bits(), c.bits);
        EXPECT_TRUE(IndexOptions::FromBits(c.bits).Contains(c.option));
    }
    EXPECT_EQ((IndexOptions{IndexOption::Unique, IndexOption::CaseInsensitive}.Bits()), 10);
}

TEST(SmallSet, IncludesAndExcludesMembers) {
    IndexOptions options;
    EXPECT_TRUE(options.Empty());
    options.Include(IndexOption::Descending);
    options.Set(IndexOption::Unique, true);
    EXPECT_EQ(options.Count(), 2);
    options.Exclude(IndexOption::Descending);
    EXPECT_FALSE(options.Contains(IndexOption::Descending));
    EXPECT_EQ(options, IndexOptions{IndexOption::Unique});
}

}  // namespace
}  // namespace lks::platform
