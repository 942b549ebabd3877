#include "addresses/import_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lks::addresses {
namespace {

using Row = std::vector<std::string>;

TEST(ImportHeaderTest, OnlyAFirstRowOfFieldNamesIsDropped) {
    const Row fields{"LAST", "CITY", "TITLE"};
    struct Case {
        Row first;
        bool dropped;
    };
    const std::vector<Case> cases{
        {{"LAST", "CITY", "TITLE"}, true},
        {{"last", "City", ""}, true},
        {{"Smith", "City", "Title"}, false},  // a city called City is data
        {{"", "", ""}, false},
        {{"LAST", "CITY", "TITLE", "EXTRA"}, false},
    };
    for (const Case& c : cases) {
        ImportHeaderFilter filter;
        EXPECT_EQ(filter.Accept(fields, c.first), !c.dropped);
        // Later rows always pass, even one that repeats the names.
        EXPECT_TRUE(filter.Accept(fields, Row{"LAST", "CITY", "TITLE"}));
    }
}

}  // namespace
}  // namespace lks::addresses
