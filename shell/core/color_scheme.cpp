/*
 * Translates a scheme number into colours. One function copies a row of a fixed table into the
 * globals, and the other gives the text colour of a single label to its caller. Both know the
 * numbers 0 to 2, so a new scheme needs a table row and a case in the switch.
 */
#include "shell/core/color_scheme.h"

#include <iterator>

namespace lks::shell {

namespace {

namespace colors = platform::colors;
using platform::Color;

constexpr Color kCream = Color::Rgb(240, 251, 255);
constexpr Color kMoneyGreen = Color::Rgb(192, 220, 192);
constexpr Color kLightBlue = Color::Rgb(102, 153, 255);

}  // namespace

void SetColorSchemeColors(Globals& g) {
    // The colours of each scheme: 0 Blue / Silver, 1 Green, 2 Blue.
    struct SchemeColorSet {
        // The rows below are filled by position and the members all have one type, so the compiler
        // would not notice two swapped colours. In row 1 the third value, kCream, becomes
        // recordView.
        Color gridTitle, gridTitleFont, recordView, panel, pageControl, tabActive, tabInactive,
            gradientBegin, gradientEnd;
    };
    static constexpr SchemeColorSet kSchemes[] = {
        {colors::kAqua, colors::kNavy, colors::kBtnFace, colors::kBtnFace, colors::kBtnFace,
         colors::kBtnFace, colors::kSilver, colors::kBlue, colors::kBlack},
        {colors::kTeal, colors::kAqua, kCream, kMoneyGreen, kMoneyGreen, kMoneyGreen,
         colors::kBtnFace, kCream, kMoneyGreen},
        {colors::kAqua, colors::kNavy, kCream, kLightBlue, kLightBlue, kLightBlue, colors::kBtnFace,
         kCream, kLightBlue},
    };
    // The table has three rows, so 2 is the last number accepted; 3 returns before any colour is
    // touched.
    if (g.ColorScheme >= std::size(kSchemes)) return;
    const SchemeColorSet& set = kSchemes[g.ColorScheme];
    g.GridTitleColor = set.gridTitle;
    g.GridTitleFontColor = set.gridTitleFont;
    g.RecordViewColor = set.recordView;
    g.PanelColor = set.panel;
    g.PageControlColor = set.pageControl;
    g.TabActiveColor = set.tabActive;
    g.TabInactiveColor = set.tabInactive;
    g.GradientBeginColor = set.gradientBegin;
    g.GradientEndColor = set.gradientEnd;
}

std::optional<platform::Color> BookNameLabelColor(std::uint8_t scheme) {
    switch (scheme) {
        case 0:
            return colors::kWhite;
        case 1:
        case 2:
            return colors::kNavy;
        default:
            // No value tells the caller to leave the label alone, in step with the early return in
            // SetColorSchemeColors.
            return std::nullopt;
    }
}

}  // namespace lks::shell
