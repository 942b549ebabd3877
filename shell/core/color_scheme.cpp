#include "shell/core/color_scheme.h"

namespace lks::shell {

namespace {

namespace colors = platform::colors;
using platform::Color;

constexpr Color kCream = Color::Rgb(240, 251, 255);
constexpr Color kMoneyGreen = Color::Rgb(192, 220, 192);
constexpr Color kLightBlue = Color::Rgb(102, 153, 255);

}  // namespace

void SetColorSchemeColors(Globals& g) {
    switch (g.ColorScheme) {
        case 0:  // Blue / Silver
            g.GridTitleColor = colors::kAqua;
            g.GridTitleFontColor = colors::kNavy;
            g.RecordViewColor = colors::kBtnFace;
            g.PanelColor = colors::kBtnFace;
            g.PageControlColor = colors::kBtnFace;
            g.TabActiveColor = colors::kBtnFace;
            g.TabInactiveColor = colors::kSilver;
            g.GradientBeginColor = colors::kBlue;
            g.GradientEndColor = colors::kBlack;
            break;
        case 1:  // Green
            g.GridTitleColor = colors::kTeal;
            g.GridTitleFontColor = colors::kAqua;
            g.RecordViewColor = kCream;
            g.PanelColor = kMoneyGreen;
            g.PageControlColor = kMoneyGreen;
            g.TabActiveColor = kMoneyGreen;
            g.TabInactiveColor = colors::kBtnFace;
            g.GradientBeginColor = kCream;
            g.GradientEndColor = kMoneyGreen;
            break;
        case 2:  // Blue
            g.GridTitleColor = colors::kAqua;
            g.GridTitleFontColor = colors::kNavy;
            g.RecordViewColor = kCream;
            g.PanelColor = kLightBlue;
            g.PageControlColor = kLightBlue;
            g.TabActiveColor = kLightBlue;
            g.TabInactiveColor = colors::kBtnFace;
            g.GradientBeginColor = kCream;
            g.GradientEndColor = kLightBlue;
            break;
        default:
            break;
    }
}

std::optional<platform::Color> BookNameLabelColor(std::uint8_t scheme) {
    switch (scheme) {
        case 0:
            return colors::kWhite;
        case 1:
        case 2:
            return colors::kNavy;
        default:
            return std::nullopt;
    }
}

}  // namespace lks::shell
