/*
 * Tests the set type through the index options, one real use of it. One test pins the number
 * behind each option and the other changes a set step by step.
 */
#include "platform/small_set.h"

#include <gtest/gtest.h>

#include "dataset/dataset_index_def.h"

namespace lks::platform {
namespace {

TEST(SmallSet, IndexOptionsKeepTheirStoredBits) {
    struct Case {
        dataset::IndexOption option;
        std::uint8_t bits;
    };
    // The numbers are written out instead of computed from the enumerators, so reordering those
    // fails here.
    const Case cases[] = {
        {dataset::IndexOption::Primary, 1},     {dataset::IndexOption::Unique, 2},
        {dataset::IndexOption::Descending, 4},  {dataset::IndexOption::CaseInsensitive, 8},
        {dataset::IndexOption::Expression, 16}, {dataset::IndexOption::NonMaintained, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dataset::IndexOptions{c.option}.Bits(), c.bits);
        EXPECT_TRUE(dataset::IndexOptions::FromBits(c.bits).Contains(c.option));
    }
    // Unique is 2 and CaseInsensitive 8, together 10. The inner parentheses keep the macro from
    // splitting at the comma between the braces.
    EXPECT_EQ(
        (dataset::IndexOptions{dataset::IndexOption::Unique, dataset::IndexOption::CaseInsensitive}
             .Bits()),
        10);
}

TEST(SmallSet, IncludesAndExcludesMembers) {
    dataset::IndexOptions options;
    EXPECT_TRUE(options.Empty());
    options.Include(dataset::IndexOption::Descending);
    options.Set(dataset::IndexOption::Unique, true);
    EXPECT_EQ(options.Count(), 2);
    options.Exclude(dataset::IndexOption::Descending);
    EXPECT_FALSE(options.Contains(dataset::IndexOption::Descending));
    EXPECT_EQ(options, dataset::IndexOptions{dataset::IndexOption::Unique});
}

}  // namespace
}  // namespace lks::platform
