// The borders and shading form over an editor: the paragraph's lines as it opens (both colour
// modes), the toggles' rules, the colour picker, and Update writing lines and shading.
#include "letters/dialogs/borders_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "letters/dialogs/color_selector.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"

namespace lks::letters {
namespace {

using Side = TRtParagraphBord::Side;

struct WithApplication {
    WithApplication() { testing::TestApplication(); }
};

class BordersTest : public ::testing::Test, WithApplication {
  protected:
    BordersTest() {
        edit.resize(500, 300);
        edit.InputString(u"A paragraph with lines.");
        edit.SetCaretPos(0);
    }

    const richtext::TParagraph& Current() { return *edit.RtfText().Cursor().Par; }
    void Click(QWidget& form, const char* button) {
        QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // A picker run that releases the mouse over the cell (or outside the grid for -1).
    static ColorSelectorRunner Pick(int cell) {
        return [cell](TRtTColorSelector& picker) {
            const int c = TRtTColorSelector::kCell;
            const QPoint at = cell < 0
                                  ? QPoint(5, 5 + 4 * c)
                                  : QPoint(3 + (cell % 4) * c + c / 2, 3 + (cell / 4) * c + c / 2);
            QTest::mouseRelease(&picker, Qt::LeftButton, {}, at);
            return picker.result();
        };
    }

    richtext::TRtCustomRtfEdit edit;
};

TEST_F(BordersTest, AParagraphWithoutBordersOpensWithEverythingUp) {
    TRtParagraphBord form(edit, false);
    for (Side side : {Side::kLeft, Side::kRight, Side::kTop, Side::kBottom}) {
        EXPECT_FALSE(form.SideButton(side).isChecked());
        EXPECT_EQ(form.SideColour(side), 0);
    }
    EXPECT_FALSE(form.All().isChecked());
    EXPECT_FALSE(form.DrawBox().isChecked());
    EXPECT_EQ(form.PenWidth().Value(), 0);
    EXPECT_EQ(form.Space().Value(), 0);
    EXPECT_EQ(form.ShadingValue().Value(), 100);
    EXPECT_EQ(form.windowTitle(), "Lines");
}

struct LoadCase {
    const char* what;
    bool colours256;
    uint16_t flags;
    int left, right, top, bottom;  // as given to the engine
    int wantLeft, wantRight, wantTop, wantBottom;
};

TEST_F(BordersTest, OpensWithTheParagraphsLinesAndColoursInBothColourModes) {
    const LoadCase cases[] = {
        {"16 colours: nibbles", false, 0x1 | 0x4 | 0x10, 3, 12, 5, 9, 3, 12, 5, 9},
        {"256 colours: one byte a side", true, 0x1 | 0x4 | 0x8 | 0x10 | 0x20, 3, 12, 5, 9, 3, 12, 5,
         9},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        edit.RtfText().Options().ColorMode256 = c.colours256;
        edit.RtfText().SetBorders(c.flags | richtext::kBorderDouble, 40, c.left, c.right, c.top,
                                  c.bottom, 60);
        if (!c.colours256) {
            EXPECT_EQ(Current().Border().LeftColor, 0xC3);
        }
        TRtParagraphBord form(edit, false);
        EXPECT_TRUE(form.SideButton(Side::kTop).isChecked());
        EXPECT_TRUE(form.SideButton(Side::kLeft).isChecked());
        EXPECT_EQ(form.SideButton(Side::kBottom).isChecked(), (c.flags & 0x8) != 0);
        EXPECT_EQ(form.All().isChecked(), (c.flags & 0x3C) == 0x3C);
        EXPECT_TRUE(form.Double().isChecked());
        EXPECT_EQ(form.SideColour(Side::kLeft), c.wantLeft);
        EXPECT_EQ(form.SideColour(Side::kRight), c.wantRight);
        EXPECT_EQ(form.SideColour(Side::kTop), c.wantTop);
        EXPECT_EQ(form.SideColour(Side::kBottom), c.wantBottom);
        EXPECT_EQ(form.PenWidth().Value(), 40);
        EXPECT_EQ(form.Space().Value(), 60);
    }
}

TEST_F(BordersTest, TogglesFollowEachOther) {
    TRtParagraphBord form(edit, false);
    for (Side side : {Side::kLeft, Side::kRight, Side::kTop}) form.SideButton(side).click();
    EXPECT_FALSE(form.All().isChecked());
    form.SideButton(Side::kBottom).click();
    EXPECT_TRUE(form.All().isChecked()) << "all four sides down put All down";
    form.All().click();
    for (Side side : {Side::kLeft, Side::kRight, Side::kTop, Side::kBottom})
        EXPECT_FALSE(form.SideButton(side).isChecked());
    form.DrawBox().click();
    for (Side side : {Side::kLeft, Side::kRight, Side::kTop, Side::kBottom})
        EXPECT_TRUE(form.SideButton(side).isChecked());
}

TEST_F(BordersTest, DottedTurnsAWideLineIntoOnePointAndLocksTheWidth) {
    TRtParagraphBord form(edit, false);
    form.PenWidth().SetValue(60);
    form.Dotted().click();
    EXPECT_EQ(form.PenWidth().Value(), 20);
    EXPECT_FALSE(form.PenWidth().isEnabled());
    form.Dotted().click();
    EXPECT_TRUE(form.PenWidth().isEnabled());
    form.PenWidth().setText("12");
    EXPECT_EQ(form.PenWidth().Value(), 180) << "one digit of points";
    form.ShadingValue().SetValue(150);
    EXPECT_EQ(form.ShadingValue().Value(), 100);
}

TEST_F(BordersTest, UpdateWritesTheLinesColoursAndShading) {
    edit.RtfText().Options().ColorMode256 = true;
    TRtParagraphBord form(edit, false);
    form.DrawBox().click();
    form.PenWidth().SetValue(30);
    form.Space().SetValue(80);
    form.SetColorSelectorRunner(Pick(4));
    form.AllColours().click();
    form.SetColorSelectorRunner(Pick(2));
    form.ColourButton(Side::kTop).click();
    form.Shading().setCurrentIndex(7);
    form.ShadingValue().SetValue(40);
    Click(form, "btnOk");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const richtext::TBorder& b = Current().Border();
    EXPECT_EQ(b.Flags & 0xFD, 0x1 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40);
    EXPECT_EQ(b.Width, 30);
    EXPECT_EQ(b.Spacing, 4);
    EXPECT_EQ(b.LeftColor, 4);
    EXPECT_EQ(b.RightColor, 4);
    EXPECT_EQ(b.BottomColor, 4);
    EXPECT_EQ(b.TopColor, 2);
    EXPECT_EQ(Current().ShadingColor(), 7);
    EXPECT_EQ(Current().ShadingValue(), 40);
}

TEST_F(BordersTest, UpdateWithNoLineChosenRemovesTheBordersButAppliesTheShading) {
    edit.RtfText().SetBorders(0x1 | 0x4, 20, 0, 0, 0, 0, 0);
    TRtParagraphBord form(edit, false);
    form.SideButton(Side::kTop).click();
    form.Shading().setCurrentIndex(3);
    Click(form, "btnUpdate");
    EXPECT_EQ(Current().Border().Flags & richtext::kBorderPresent, 0);
    EXPECT_EQ(Current().ShadingColor(), 3);
    EXPECT_EQ(Current().ShadingValue(), 100);
    Click(form, "btnCancel");
    EXPECT_EQ(Current().ShadingColor(), 3) << "what Update applied stays";
}

TEST_F(BordersTest, APickerReleasedOutsideItsGridLeavesTheColour) {
    TRtParagraphBord form(edit, false);
    form.SetColorSelectorRunner(Pick(9));
    form.ColourButton(Side::kLeft).click();
    EXPECT_EQ(form.SideColour(Side::kLeft), 9);
    form.SetColorSelectorRunner(Pick(-1));
    form.ColourButton(Side::kLeft).click();
    EXPECT_EQ(form.SideColour(Side::kLeft), 9);
    int colour = 5;
    ShowColorSelector(nullptr, form, &edit, colour, Pick(-1));
    EXPECT_EQ(colour, -1);
    colour = 5;
    ShowColorSelector(nullptr, form, nullptr, colour, Pick(1));
    EXPECT_EQ(colour, 5) << "nothing without an editor";
}

}  // namespace
}  // namespace lks::letters
