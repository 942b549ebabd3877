/*
 * Checks the page size table in both directions: from a size constant to its paper id, dimensions
 * and name, and from a measured width and height back to an entry. Both tests walk a list of
 * expected rows and share no state.
 */
#include "richtext/document/page_sizes.h"

#include <gtest/gtest.h>

namespace lks::richtext {
namespace {

TEST(PageSizes, TableEntriesInTwips) {
    struct Case {
        TRtPageSettings size;
        // Dimensions are in twips, 1440 to the inch: Letter's 8.5 in gives 12240, and A4's 210 mm
        // / 25.4 * 1440 rounds to 11906.
        int32_t paperId, width, height;
        const char* name;
    };
    const Case cases[] = {
        {TRtPageSettings::wp_Custom, -1, 11906, 16441, "Custom"},
        {TRtPageSettings::wp_Letter, 1, 12240, 15840, "Letter 8 1/2 x 11 in"},
        {TRtPageSettings::wp_Legal, 5, 12240, 20160, "Legal 8 1/2 x 14 in"},
        {TRtPageSettings::wp_Executive, 7, 10440, 15120, "Executive 7.25 x 10.5 in"},
        {TRtPageSettings::wp_DinA3, 8, 16838, 23811, "DIN A3 297 x 420 mm"},
        {TRtPageSettings::wp_DinA4, 9, 11906, 16838, "DIN A4 210 x 297 mm"},
        {TRtPageSettings::wp_DinA5, 11, 8391, 11906, "DIN A5 148 x 210 mm"},
        {TRtPageSettings::wp_DinA6, 70, 5953, 8391, "DIN A6 105 x 148 mm"},
    };
    for (const auto& c : cases) {
        const TRtPageDef& e = PageSizeEntry(c.size);
        EXPECT_EQ(e.PaperId, c.paperId) << c.name;
        EXPECT_EQ(PageWidthTwips(e), c.width) << c.name;
        EXPECT_EQ(PageHeightTwips(e), c.height) << c.name;
        EXPECT_EQ(e.Name, c.name);
    }
}

TEST(PageSizes, FindPageSizeEntry) {
    struct Case {
        // A size without a match expects paperId -1 with index 0, so index 0 alone does not
        // identify a found entry.
        int32_t w, h, paperId, index;
    };
    // The first row is 55 twips short of A4's 16838, beyond the 30 allowed per side, so it holds
    // only through a separate snap.
    const Case cases[] = {
        {11906, 16783, 9, 5},   // 29.6 cm snaps to 29.7 cm: A4
        {11906, 16838, 9, 5},   // A4 exactly
        {11936, 16868, 9, 5},   // 30 twips off still matches
        {11937, 16838, -1, 0},  // 31 twips off does not
        {12240, 15840, 1, 1},   // Letter
        {12240, 20160, 5, 2},   // Legal
        {10440, 15120, 7, 3},   // Executive
        {16838, 23811, 8, 4},   // A3
        {5953, 8391, 70, 7},    // A6
        {15840, 12240, -1, 0},  // landscape Letter is not in the table
        {1000, 1000, -1, 0},
    };
    for (const auto& c : cases) {
        const PageSizeMatch m = FindPageSizeEntry(c.w, c.h);
        EXPECT_EQ(m.PaperId, c.paperId) << c.w << " x " << c.h;
        EXPECT_EQ(m.Index, c.index) << c.w << " x " << c.h;
    }
}

}  // namespace
}  // namespace lks::richtext
