#include "platform/qt/qt_color.h"

namespace lks::platform {

namespace {

QPalette::ColorRole RoleOfSystemColor(std::uint8_t index) {
    switch (index) {
        case 1:  // desktop background
        case 4:  // menu
            return QPalette::Window;
        case 2:  // active caption
        case 13:
            return QPalette::Highlight;
        case 9:  // caption text
        case 14:
            return QPalette::HighlightedText;
        case 5:
            return QPalette::Base;
        case 6:  // window frame
        case 21:
            return QPalette::Shadow;
        case 7:  // menu text
            return QPalette::WindowText;
        case 8:
        case 19:  // inactive caption text
            return QPalette::Text;
        case 12:  // application work space
        case 16:
            return QPalette::Dark;
        case 3:   // inactive caption
        case 10:  // active border
        case 11:  // inactive border
            return QPalette::Mid;
        case 18:
            return QPalette::ButtonText;
        case 20:
            return QPalette::Light;
        case 22:
            return QPalette::Midlight;
        case 23:
            return QPalette::ToolTipText;
        case 24:
            return QPalette::ToolTipBase;
        default:  // scroll bar, button face and anything newer
            return QPalette::Button;
    }
}

}  // namespace

QColor ToQColor(Color color, const QPalette& palette) {
    if (color == colors::kNone || color == colors::kDefault) return {};
    if (color.IsSystem()) {
        if (color.SystemIndex() == 17)  // grey text
            return palette.color(QPalette::Disabled, QPalette::Text);
        return palette.color(QPalette::Active, RoleOfSystemColor(color.SystemIndex()));
    }
    return QColor(color.Red(), color.Green(), color.Blue());
}

}  // namespace lks::platform
