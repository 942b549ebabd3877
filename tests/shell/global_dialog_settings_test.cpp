/*
 * Checks that the dialog settings take their colours from the globals, and that each setter
 * changes the value in memory and the INI file without a separate save call.
 */
#include "shell/global_dialog_settings.h"

#include <gtest/gtest.h>

#include "shell/core/color_scheme.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

TEST(GlobalDialogSettings, ReadsTheGlobalsAndWritesAtOnce) {
    lks::testing::ScratchFolder folder;
    const SettingsFile file(folder / "Larkspur.INI", [](std::string_view) {});
    Globals globals;
    globals.ColorScheme = 2;
    SetColorSchemeColors(globals);
    GlobalDialogSettings settings(globals, file);

    const SchemeColors colors = settings.Colors();
    EXPECT_EQ(colors.gradientBegin, QColor(240, 251, 255));
    EXPECT_EQ(colors.gradientEnd, QColor(102, 153, 255));
    EXPECT_EQ(colors.colorScheme, 2);

    settings.SetWarnForTextOverflow(false);
    settings.SetShowDatabaseSamplePopup(false);
    EXPECT_FALSE(settings.WarnForTextOverflow());
    EXPECT_FALSE(globals.ShowDatabaseSamplePopup);
    // The whole text is compared, so section order, blank line and the space before the second "="
    // all count; false is written as 0.
    EXPECT_EQ(lks::testing::ReadText(folder / "Larkspur.INI"),
              "[PREFERENCES]\nWarn for Text Overflow=0\n\n"
              "[VIEW OPTIONS]\nShow Database Sample Popup =0\n");
}

}  // namespace
}  // namespace lks::shell
