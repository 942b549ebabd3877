/*
 * Checks that ToQColor keeps explicit RGB components, takes system colours from the given palette
 * and turns the none colour into an invalid QColor.
 */
#include "platform/qt/qt_color.h"

#include <gtest/gtest.h>

namespace lks::platform {
namespace {

TEST(ToQColor, ComponentsSystemRolesAndNone) {
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(4, 5, 6));
    // Grey text is expected from the Disabled group, the other two roles from Active.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(7, 8, 9));

    EXPECT_EQ(ToQColor(Color::Rgb(240, 251, 255), palette), QColor(240, 251, 255));
    EXPECT_EQ(ToQColor(colors::kBtnFace, palette), QColor(1, 2, 3));
    EXPECT_EQ(ToQColor(colors::kInfoBk, palette), QColor(4, 5, 6));
    EXPECT_EQ(ToQColor(colors::kGrayText, palette), QColor(7, 8, 9));
    EXPECT_FALSE(ToQColor(colors::kNone, palette).isValid());
}

}  // namespace
}  // namespace lks::platform
