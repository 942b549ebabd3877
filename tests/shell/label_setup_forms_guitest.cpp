// The set-up dialogs of the stored label kinds: sheet set-up checks every box before it stores
// any and refuses empty sheets, the size question can stop a save, and the text margins reach
// the label-kind file.
#include "shell/labels/label_setup_forms.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "labels/label_kinds.h"
#include "platform/scripted_dialogs.h"
#include "tests/platform/scratch_folder.h"
#include "tests/shell/gui_app_support.h"

namespace lks::shell {
namespace {

// Binds a table of label kinds to LABUSA.CFG in a scratch folder of its own for each test. The
// table in kinds shows what is in memory, Reloaded shows what is on disk. The member dialogs has
// to stay declared before kinds, whose initialiser takes it.
class LabelSetupFormsTest : public ::testing::Test {
  protected:
    LabelSetupFormsTest() {
        testing::EnsureQtApp();
        file = (scratch.path() / "LABUSA.CFG").string();
        kinds.SetLabelKindFile(file, false);
        kinds.EnsureLabelKindsLoaded();
    }
    // Reads the file into a second table, so an expectation on the result holds only for what was
    // really written.
    labels::LabelKindTable Reloaded() {
        labels::LabelKindTable again(dialogs);
        again.SetLabelKindFile(file, false);
        again.EnsureLabelKindsLoaded();
        return again;
    }

    lks::testing::ScratchFolder scratch;
    platform::ScriptedDialogs dialogs;
    std::string file;
    labels::LabelKindTable kinds{dialogs};
};

TEST_F(LabelSetupFormsTest, ABadBoxStoresNothing) {
    TLabelCustomizeForm setup(kinds, dialogs, false);
    EXPECT_EQ(setup.windowTitle(), "Configure new label Sheet");
    setup.KindButton("Label5160CMD").click();
    ASSERT_TRUE(setup.EntryVisible());
    // A copy, not a reference: it has to keep the old values while the form works on the table.
    const labels::LabelKindRecord before = kinds.Kind(1);
    struct Case {
        const char* cols;
        const char* rows;
        const char* width;
    };
    // Each case has one box that must stop the save by itself: text, zero, a negative number or
    // too high a count. Nine columns of 0.5 inch need only 4.5 inches before the gaps, and are
    // still refused.
    for (const Case& c : {Case{"4", "x", "2.5"}, Case{"0", "10", "2.5"}, Case{"3", "-1", "2.5"},
                          Case{"9", "10", "0.5"}, Case{"3", "10", "wide"}, Case{"3", "10", "0"}}) {
        setup.Box("edCols").setText(c.cols);
        setup.Box("edRows").setText(c.rows);
        setup.Box("dimWidth").setText(c.width);
        // The answer has to be waiting before the save, because the message is shown inside
        // SaveCMDClick.
        dialogs.Answer("OK");
        EXPECT_FALSE(setup.SaveCMDClick()) << c.cols << " " << c.rows << " " << c.width;
        // The whole record is compared, so a good value beside the bad one may not slip in either:
        // the 4 columns of the first case are valid, but must not be stored.
        EXPECT_EQ(kinds.Kind(1), before) << c.cols << " " << c.rows;
    }
}

TEST_F(LabelSetupFormsTest, ASheetLargerThanItsPaperIsRefusedAndEveryValueIsStoredTogether) {
    TLabelCustomizeForm setup(kinds, dialogs, false);
    int saved = 0;
    setup.Saved = [&] { ++saved; };
    setup.KindButton("Label5160CMD").click();
    setup.Box("edCols").setText("3");
    setup.Box("edRows").setText("10");
    setup.Box("dimWidth").setText("2.625");
    setup.Box("dimHeight").setText("1");
    setup.Box("dimLeft").setText("0.5");
    // The width needed is 0.5 at the left, 3 labels of 2.625 and 2 gaps of 0.2, together 8.775
    // inches, shown as 8.78. That exceeds the 8.5 inches of letter paper, while the 10.50 of
    // height is within its 11.
    setup.Box("dimxGap").setText("0.2");
    const labels::LabelKindRecord before = kinds.Kind(1);
    dialogs.Answer("OK");
    EXPECT_FALSE(setup.SaveCMDClick());
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves its ending open.
    EXPECT_EQ(
        dialogs.Messages().back().text.rfind(
            "These labels do not fit on a letter size sheet: they need 8.78 x 10.50 inches", 0),
        0u)
        << dialogs.Messages().back().text;
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(kinds.Kind(1), before);
    // A label far larger than any paper is refused, not stored after a question.
    setup.Box("edCols").setText("1");
    setup.Box("edRows").setText("1");
    setup.Box("dimWidth").setText("400");
    setup.Box("dimHeight").setText("1000");
    dialogs.Answer("OK");
    EXPECT_FALSE(setup.SaveCMDClick());
    EXPECT_NE(dialogs.Messages().back().text.find("do not fit"), std::string::npos);
    EXPECT_EQ(kinds.Kind(1), before);
    setup.Box("edCols").setText("3");
    setup.Box("edRows").setText("10");
    setup.Box("dimWidth").setText("2.625");
    setup.Box("dimHeight").setText("1");
    // With these two values the width is 0.2 + 7.875 + 0.2 = 8.275 inches, which fits the paper.
    setup.Box("dimxGap").setText("0.1");
    setup.Box("dimLeft").setText("0.2");
    EXPECT_TRUE(setup.SaveCMDClick());
    EXPECT_EQ(saved, 1);
    // Copied by value, since the table that Reloaded returns is gone at the end of this statement.
    const labels::LabelKindRecord stored = Reloaded().Kind(1);
    EXPECT_EQ(stored.columns, 3);
    EXPECT_EQ(stored.rows, 10);
    EXPECT_FLOAT_EQ(stored.width, 2.625F);
    EXPECT_FLOAT_EQ(stored.horizontalGap, 0.1F);
    EXPECT_FLOAT_EQ(stored.left, 0.2F);
}

TEST_F(LabelSetupFormsTest, TextMarginsAreStoredInInchesFromMillimetres) {
    TLabelAdjustForm margins(kinds, dialogs, true);
    EXPECT_EQ(margins.windowTitle(), "Set Text Margins");
    EXPECT_EQ(margins.KindButton("Label5267CMD").text(), "5267");
    margins.KindButton("Label5163CMD").click();
    margins.Box("edAddTop").setText("12.7");
    margins.Box("edAddLeft").setText("25.4");
    dialogs.Answer("OK");
    margins.Box("edRetTop").setText("abc");
    // The unreadable return margin stops the save although both address margins are good; the same
    // values go through once that box holds a number.
    EXPECT_FALSE(margins.SaveCMDClick());
    margins.Box("edRetTop").setText("0");
    EXPECT_TRUE(margins.SaveCMDClick());
    const labels::LabelKindRecord stored = Reloaded().Kind(5);
    // 12.7 mm is 0.5 inch and 25.4 mm is 1 inch. The tolerance leaves room for a conversion factor
    // that is not exactly 25.4, such as the 25.4000508 used in the unit switch test.
    EXPECT_NEAR(stored.addressBlock.y, 0.5, 1e-4);
    EXPECT_NEAR(stored.addressBlock.x, 1.0, 1e-4);
    EXPECT_FLOAT_EQ(stored.returnBlock.y, 0);
}

TEST_F(LabelSetupFormsTest, TheUnitSwitchConvertsTheLengthBoxesOnly) {
    TLabelCustomizeForm setup(kinds, dialogs, false);
    setup.KindButton("Label5160CMD").click();
    setup.Box("dimWidth").setText("2.625");
    setup.Box("dimxGap").setText("");
    // 2.625 inches is 66.675 mm, shown as 66.7. The empty gap has nothing to convert and stays
    // empty, and the column count is not a length.
    setup.SetMetric(true);
    EXPECT_EQ(setup.Box("dimWidth").text(), "66.7");
    EXPECT_EQ(setup.Box("dimxGap").text(), "");
    EXPECT_EQ(setup.Box("edCols").text(), "3");
    setup.SetMetric(false);
    EXPECT_EQ(setup.Box("dimWidth").text(), "2.63");
    // The stored value follows the unit shown.
    setup.SetMetric(true);
    // It was 66.7 the first time. This conversion starts from the 2.63 on show, which is 66.80 mm,
    // so a typed length takes on the rounding of the display.
    EXPECT_EQ(setup.Box("dimWidth").text(), "66.8");
    // The gap was emptied above and gets a number again before the save.
    setup.Box("dimxGap").setText("3.0");
    ASSERT_TRUE(setup.SaveCMDClick());
    EXPECT_NEAR(Reloaded().Kind(1).width, 66.8 / 25.4000508, 1e-4);

    TLabelAdjustForm margins(kinds, dialogs, true);
    margins.KindButton("Label5160CMD").click();
    margins.Box("edAddTop").setText("2.5");
    margins.SetMetric(false);
    // 2.5 mm is 0.0984 inch; this form shows the converted margin with three decimals.
    EXPECT_EQ(margins.Box("edAddTop").text(), "0.098");
}

TEST_F(LabelSetupFormsTest, LabelOutlinesAskFirstAndPrintTheMarkedKind) {
    TLabelCustomizeForm setup(kinds, dialogs, false);
    std::vector<int> printed;
    setup.TestPrint = [&](int kind) { printed.push_back(kind); };
    // No kind is marked yet, so nothing may print, and no answer has been supplied for a question.
    EXPECT_FALSE(setup.TestPrintCMDClick());
    setup.KindButton("Label5164LCMD").click();
    dialogs.Answer("No");
    EXPECT_FALSE(setup.TestPrintCMDClick());
    EXPECT_EQ(dialogs.Messages().back().title, "Use Recent Changes?");
    dialogs.Answer("Yes");
    EXPECT_TRUE(setup.TestPrintCMDClick());
    // Comparing the whole list shows that the callback ran once, after the Yes, and not for the
    // two attempts before it.
    EXPECT_EQ(printed, std::vector<int>{7});
}

TEST_F(LabelSetupFormsTest, RevertingTheTextMarginsOfOneKindLeavesItsTwin) {
    // The two kinds get different values so that a revert touching the wrong one shows. Both 1.5
    // and 1.25 are exact in binary, which is why they can be compared for equality after a trip
    // through the file.
    kinds.Kind(6).addressBlock.x = 1.5F;
    kinds.Kind(7).addressBlock.x = 1.25F;
    ASSERT_TRUE(kinds.SaveLabelKinds());
    TLabelAdjustForm margins(kinds, dialogs, false);
    EXPECT_EQ(margins.KindButton("Label5267CMD").text(), "5267");
    margins.KindButton("Label5164PCMD").click();
    EXPECT_EQ(margins.Box("edAddLeft").text(), "1.50");
    margins.DefaultCMDClick();
    EXPECT_NE(margins.Box("edAddLeft").text(), "1.50");
    EXPECT_EQ(kinds.Kind(7).addressBlock.x, 1.25F);
    // Nothing is written until Save.
    EXPECT_EQ(Reloaded().Kind(6).addressBlock.x, 1.5F);
    ASSERT_TRUE(margins.SaveCMDClick());
    EXPECT_NE(Reloaded().Kind(6).addressBlock.x, 1.5F);
    EXPECT_EQ(Reloaded().Kind(7).addressBlock.x, 1.25F);
}

}  // namespace
}  // namespace lks::shell
