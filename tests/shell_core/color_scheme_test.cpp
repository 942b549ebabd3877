/*
 * Checks which colours a scheme number selects. The parameterised test sets the number in fresh
 * globals, lets SetColorSchemeColors fill in the colour variables and compares nine of them with
 * the row for that scheme. A separate test covers the label colour, which is returned and not
 * stored.
 */
#include "shell/core/color_scheme.h"

#include <gtest/gtest.h>

#include "shell/core/globals.h"

namespace lks::shell {
namespace {

namespace colors = platform::colors;
using platform::Color;

// Cream is shared by schemes 1 and 2 for the record view and the start of the gradient; the green
// belongs to scheme 1 and the light blue to scheme 2.
constexpr Color kCream = Color::Rgb(240, 251, 255);
constexpr Color kMoneyGreen = Color::Rgb(192, 220, 192);
constexpr Color kLightBlue = Color::Rgb(102, 153, 255);

// The rows below fill this by position, so a field added or moved here must be matched in each of
// them.
struct SchemeCase {
    std::uint8_t scheme;
    Color grid_title, grid_title_font, record_view, panel, page_control, tab_active, tab_inactive,
        gradient_begin, gradient_end;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of SchemeCase. The
// cast to int matters because a std::uint8_t would print as a character.
void PrintTo(const SchemeCase& c, std::ostream* out) {
    *out << "scheme " << int{c.scheme};
}

class ColorSchemeColors : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(ColorSchemeColors, SetTheVariables) {
    const SchemeCase& c = GetParam();
    // Made anew for each case, so a variable that the call leaves alone still has its initial
    // colour.
    Globals g;
    g.ColorScheme = c.scheme;
    SetColorSchemeColors(g);
    EXPECT_EQ(g.GridTitleColor, c.grid_title);
    EXPECT_EQ(g.GridTitleFontColor, c.grid_title_font);
    EXPECT_EQ(g.RecordViewColor, c.record_view);
    EXPECT_EQ(g.PanelColor, c.panel);
    EXPECT_EQ(g.PageControlColor, c.page_control);
    EXPECT_EQ(g.TabActiveColor, c.tab_active);
    EXPECT_EQ(g.TabInactiveColor, c.tab_inactive);
    EXPECT_EQ(g.GradientBeginColor, c.gradient_begin);
    EXPECT_EQ(g.GradientEndColor, c.gradient_end);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, ColorSchemeColors,
    ::testing::Values(SchemeCase{0, colors::kAqua, colors::kNavy, colors::kBtnFace,
                                 colors::kBtnFace, colors::kBtnFace, colors::kBtnFace,
                                 colors::kSilver, colors::kBlue, colors::kBlack},
                      SchemeCase{1, colors::kTeal, colors::kAqua, kCream, kMoneyGreen, kMoneyGreen,
                                 kMoneyGreen, colors::kBtnFace, kCream, kMoneyGreen},
                      SchemeCase{2, colors::kAqua, colors::kNavy, kCream, kLightBlue, kLightBlue,
                                 kLightBlue, colors::kBtnFace, kCream, kLightBlue},
                      // Any other scheme keeps the initial colours: blue to black, black panels.
                      SchemeCase{7, colors::kAqua, colors::kNavy, colors::kBlue, colors::kBlack,
                                 colors::kBtnFace, colors::kBtnFace, colors::kGray, colors::kBlue,
                                 colors::kBlack}));

TEST(ColorScheme, BookNameLabelColor) {
    EXPECT_EQ(BookNameLabelColor(0), colors::kWhite);
    EXPECT_EQ(BookNameLabelColor(1), colors::kNavy);
    EXPECT_EQ(BookNameLabelColor(2), colors::kNavy);
    // An unknown scheme yields an empty optional, not a default colour.
    EXPECT_EQ(BookNameLabelColor(44), std::nullopt);
}

}  // namespace
}  // namespace lks::shell
