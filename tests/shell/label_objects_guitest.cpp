// The label kinds as the main window's services: the file of the unit setting in force.
#include "shell/labels/label_objects.h"

#include <gtest/gtest.h>

#include "platform/scripted_dialogs.h"
#include "shell/core/globals.h"
#include "tests/platform/scratch_folder.h"

namespace lks::shell {
namespace {

// ConfigDir and MetricMode together pick the file: the test loads in inches, saves a change,
// switches to metric and back, and calls EnsureLabelKindsLoaded after each switch.
TEST(LabelKindServices, KindsComeFromTheFileOfTheUnitSettingInForce) {
    lks::testing::ScratchFolder folder;
    Globals globals;
    // The file name is appended to ConfigDir as plain text, so the folder has to end in a slash.
    globals.ConfigDir = folder.path().string() + "/";
    platform::ScriptedDialogs dialogs;
    LabelKindServices services(globals, dialogs);
    services.EnsureLabelKindsLoaded();
    EXPECT_EQ(services.LabelKindOf(1).rows, 10);
    services.Kinds().Kind(1).height = 1.5F;
    // Saved before the switch, so that the 1.5 height can still be found after the table has
    // served the metric file in between.
    ASSERT_TRUE(services.Kinds().SaveLabelKinds());
    EXPECT_TRUE(std::filesystem::exists(folder / "LABUSA.CFG"));

    globals.MetricMode = true;
    services.EnsureLabelKindsLoaded();
    EXPECT_EQ(services.Kinds().LabelKindFileName(), globals.ConfigDir + "LABMETR.CFG");
    EXPECT_EQ(services.LabelKindOf(1).rows, 7);  // the metric default

    globals.MetricMode = false;
    services.EnsureLabelKindsLoaded();
    EXPECT_FLOAT_EQ(services.LabelKindOf(1).labelHeight, 1.5F);
    EXPECT_EQ(services.LabelKindOf(14).rows, 0);
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace lks::shell
