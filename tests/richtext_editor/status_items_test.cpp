// Status-bar item lines and their layout across a bar.
#include "richtext/editor/status_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lks::richtext {
namespace {

using K = TRtStatusItemCont;

// Four pixels a character.
int Measure(std::string_view text) {
    // Makes expected widths easy to work out: "NUM" is 3 * 4 = 12.
    return static_cast<int>(text.size()) * 4;
}

std::vector<TRtStatusItem> Parse(std::vector<std::string> lines, bool gauge = false,
                                 int32_t gaugeWidth = 100) {
    return ParseStatusItems(lines, Measure, gauge, gaugeWidth);
}

struct LineCase {
    const char* line;
    K kind;
    const char* text;
    int32_t width;
    uint8_t flags;
};

// Leading digits give the width; without them the text is measured, so "stPage" gets 6 * 4 = 24. A
// given width of 5 comes out as 30, as does an item with no text to measure. Names match in any
// case, and an unknown name gives a plain string item. In "$@40stNum=NUM" the "$" is taken, but
// the "@" after it is out of order, so the 40 is not read as a width and the name is not
// recognised.
TEST(StatusItems, EachLineGivesAnItem) {
    const LineCase cases[] = {
        {"50stPage=", K::stPage, "", 50, 0},
        {"100stChanged=stChanged", K::stChanged, "stChanged", 100, 0},
        {"stPage", K::stPage, "stPage", 24, 0},  // no "=": the line is its own text
        {"5stLine=x", K::stLine, "x", 30, 0},
        {"STFILENAME=a long file name", K::stFileName, "a long file name", 64, 0},
        {"@$%40stNum=NUM", K::stNum, "NUM", 40, kStatusFramed | kStatusSunken | kStatusGreyed},
        {"$@40stNum=NUM", K::stString, "NUM", 12, kStatusSunken},  // marks only in order
        {"70Something=else", K::stString, "else", 70, 0},
        {"stGauge=", K::stGauge, "", 30, 0},  // nothing to measure
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const auto items = Parse({c.line});
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].Kind, c.kind);
        EXPECT_EQ(items[0].Text, c.text);
        EXPECT_EQ(items[0].SetWidth, c.width);
        EXPECT_EQ(items[0].Flags, c.flags);
        EXPECT_EQ(items[0].Line, 0);
    }
}

TEST(StatusItems, EmptyLinesAreSkippedAndAtMost23ItemsAreMade) {
    std::vector<std::string> lines{"", "50stPage="};
    // With stPage as item 0, item 22 holds the text "21", and the remaining lines are dropped. The
    // gauge comes on top of the 23.
    for (int i = 0; i < 30; ++i) lines.push_back("20stString=" + std::to_string(i));
    const auto items = Parse(lines, true, 80);
    ASSERT_EQ(items.size(), 24u);
    // Line is the index in the input, counting the skipped empty line; the gauge comes from no
    // line and has -1.
    EXPECT_EQ(items[0].Line, 1);
    EXPECT_EQ(items[22].Text, "21");
    EXPECT_EQ(items[23].Kind, K::stGauge);
    EXPECT_EQ(items[23].Line, -1);
    EXPECT_EQ(items[23].SetWidth, 80);
}

TEST(StatusItems, ItemsThatFitLieSideBySideAndTheLastStretches) {
    auto items = Parse({"50stPage=", "50stLine=", "100stFileName="});
    LayoutStatusItems(items, 400, 15, false, false, 100);
    EXPECT_EQ(items[0].X, 0);
    EXPECT_EQ(items[0].Width, 50);
    // One pixel separates neighbours: 0 + 50 + 1 = 51, then 51 + 50 + 1 = 102.
    EXPECT_EQ(items[1].X, 51);
    EXPECT_EQ(items[2].X, 102);
    EXPECT_EQ(items[2].X + items[2].Width, 400 - 2 - 1);
}

TEST(StatusItems, AGaugeSitsAtTheRightBeforeTheSizer) {
    auto items = Parse({"50stPage="}, true, 60);
    LayoutStatusItems(items, 400, 20, true, true, 60);
    // The gauge starts at 320, and the stretched last text item ends one pixel before it, at 319.
    EXPECT_EQ(items[1].X, 400 - 60 - 20);
    EXPECT_EQ(items[1].Width, 60);
    EXPECT_EQ(items[0].X + items[0].Width, items[1].X - 1);
}

TEST(StatusItems, ItemsWiderThanTheBarShrinkInProportion) {
    auto items = Parse({"200stPage=", "200stLine=", "400stFileName="});
    LayoutStatusItems(items, 200, 15, true, false, 100);
    // (200 - 2) / 803 of each width.
    EXPECT_EQ(items[0].Width, 49);
    EXPECT_EQ(items[1].X, 50);
    EXPECT_EQ(items[1].Width, 49);
    EXPECT_EQ(items[2].X, 100);
    // The last item's share would be 98, but it is cut to 84 so that it ends at 184.
    EXPECT_EQ(items[2].X + items[2].Width, 200 - 16) << "the last ends at the sizer room";
}

// Stretching the last item must not assume that there is one.
TEST(StatusItems, NoItemsLeaveNothingToLayOut) {
    std::vector<TRtStatusItem> items;
    LayoutStatusItems(items, 200, 15, false, false, 100);
    EXPECT_TRUE(items.empty());
}

}  // namespace
}  // namespace lks::richtext
