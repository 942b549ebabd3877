// The ruler's rules for marker moves and snapping.
#include "richtext/editor/ruler_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace lks::richtext {
namespace {

using M = TRulerMarker;

struct MoveCase {
    const char* what;
    M marker;
    bool both;
    int32_t n;  // twips to the left
    // Compared whole against the moved indents, so each case also pins the four or fewer fields
    // that must stay untouched.
    RulerIndents want;
};

// The first value is the first-line indent, counted from the left indent: with -200 and 1000 the
// first line sits at 800. Moving the left marker alone by 300 gives 700 and 100, still 800. Moving
// both keeps -200, so the left indent can only fall to 200, where the first line reaches 0.
TEST(RulerRules, MarkerMovesKeepTheIndentsSound) {
    const RulerIndents start{-200, 1000, 500, 100, 300};
    const MoveCase cases[] = {
        {"right indent grows moving left", M::RightIndent, false, 200, {-200, 1000, 700, 100, 300}},
        {"right indent stops at 0", M::RightIndent, false, -900, {-200, 1000, 0, 100, 300}},
        {"right table indent stops at 0", M::RightTable, false, -900, {-200, 1000, 500, 100, 0}},
        {"left table indent follows", M::LeftTable, false, -150, {-200, 1000, 500, 250, 300}},
        {"first line never left of the edge",
         M::FirstIndent,
         false,
         5000,
         {-1000, 1000, 500, 100, 300}},
        {"left alone keeps the first line", M::LeftIndent, false, 300, {100, 700, 500, 100, 300}},
        {"left alone stops at 0", M::LeftIndent, false, 5000, {800, 0, 500, 100, 300}},
        {"both move together", M::LeftIndent, true, 300, {-200, 700, 500, 100, 300}},
        {"both stop where the first line reaches the edge",
         M::LeftIndent,
         true,
         5000,
         {-200, 200, 500, 100, 300}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        RulerIndents v = start;
        MoveRulerMarker(c.marker, c.both, c.n, v);
        EXPECT_EQ(v, c.want);
    }
}

// At 200 the tab at 205 wins over the grid line at 192. At 150 neither tab takes the marker, so it
// lands on 6 * 24 = 144.
TEST(RulerRules, CentresSnapToATabOrTheQuarterGrid) {
    const std::vector<int32_t> tabs{100, 205};
    EXPECT_EQ(SnapRulerCentre(200, 24, tabs), 205);
    EXPECT_EQ(SnapRulerCentre(150, 24, tabs), 144);
    EXPECT_EQ(SnapRulerCentre(150, 24, {}), 144);
    // Negative positions round down, not towards zero, so -5 gives -24.
    EXPECT_EQ(SnapRulerCentre(-5, 24, {}), -24);
}

}  // namespace
}  // namespace lks::richtext
