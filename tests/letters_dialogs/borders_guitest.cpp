// The borders and shading form over an editor: the paragraph's lines as it opens (both colour
// modes), the toggles' rules, the colour picker, and Update writing lines and shading.
#include "letters/dialogs/borders_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "letters/dialogs/color_selector.h"
#include "richtext/document/paragraph.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"

namespace lks::letters {
namespace {

using Side = TRtParagraphBord::Side;

// A base class and not a member: bases are built before members, so the application exists before
// the fixture's edit.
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

    // Looks up the paragraph at the cursor on each call, so checks made after a change or an undo
    // read the present state.
    const richtext::TParagraph& Current() { return *edit.RtfText().Cursor().Par; }
    // Finds the button by its object name, so the names used in the tests must match those the
    // form sets.
    void Click(QWidget& form, const char* button) {
        QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // A picker run that moves the mouse over the cell, then lets it go (for -1 the mouse
    // moves only below the form).
    static ColorSelectorRunner Pick(int cell) {
        // cell is captured by value because the runner is called after Pick has returned.
        return [cell](TRtTColorSelector& picker) {
            const int c = TRtTColorSelector::kCell;
            // Aims at the middle of a cell in a grid of eight columns inside a one-pixel frame.
            // With 16-pixel cells, cell 9 is column 1 of row 1, so both coordinates are 1 + 16 + 8
            // = 25. The point for -1 has y = 40, below the picker's height of 34.
            const QPoint at = cell < 0
                                  ? QPoint(5, 40)
                                  : QPoint(1 + (cell % 8) * c + c / 2, 1 + (cell / 8) * c + c / 2);
            Move(picker, at);
            QTest::mouseRelease(&picker, Qt::LeftButton, {}, at);
            return picker.result();
        };
    }
    static void Move(QWidget& picker, QPoint at) {
        // Sent straight to the widget, so it is handled before the call returns and does not
        // depend on where the real mouse is.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), picker.mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&picker, &move);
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
    // Full strength is the default even when no shading colour is chosen.
    EXPECT_EQ(form.ShadingValue().Value(), 100);
    EXPECT_EQ(form.windowTitle(), "Lines");
}

struct LoadCase {
    const char* what;
    bool colours256;
    // 0x4 is the top line, 0x8 the bottom, 0x10 the left and 0x20 the right; together they make
    // 0x3C.
    uint16_t flags;
    int left, right, top, bottom;  // as given to the engine
    int wantLeft, wantRight, wantTop, wantBottom;
};

TEST_F(BordersTest, OpensWithTheParagraphsLinesAndColoursInBothColourModes) {
    // The first case has only the top and left lines but gives colours for all four sides, so
    // colours are read back even where no line is drawn.
    const LoadCase cases[] = {
        {"16 colours: nibbles", false, 0x1 | 0x4 | 0x10, 3, 12, 5, 9, 3, 12, 5, 9},
        {"256 colours: one byte a side", true, 0x1 | 0x4 | 0x8 | 0x10 | 0x20, 3, 12, 5, 9, 3, 12, 5,
         9},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be set before SetBorders, because the mode decides how the colours are packed
        // into the border.
        edit.RtfText().Options().ColorMode256 = c.colours256;
        edit.RtfText().SetBorders(c.flags | richtext::kBorderDouble, 40, c.left, c.right, c.top,
                                  c.bottom, 60);
        if (!c.colours256) {
            // In 16-colour mode two sides share a byte: left 3 in the low half and right 12 in the
            // high half, 12 * 16 + 3 = 0xC3.
            EXPECT_EQ(Current().Border().LeftColor, 0xC3);
        }
        // Built after SetBorders, since the form reads the paragraph when it opens.
        TRtParagraphBord form(edit, false);
        EXPECT_TRUE(form.SideButton(Side::kTop).isChecked());
        EXPECT_TRUE(form.SideButton(Side::kLeft).isChecked());
        EXPECT_EQ(form.SideButton(Side::kBottom).isChecked(), (c.flags & 0x8) != 0);
        // All is down only when all four side bits are set. The first case gives 0x14 of 0x3C and
        // leaves it up.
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
    // Three sides are not enough for All; the fourth click below completes it.
    for (Side side : {Side::kLeft, Side::kRight, Side::kTop}) form.SideButton(side).click();
    EXPECT_FALSE(form.All().isChecked());
    form.SideButton(Side::kBottom).click();
    EXPECT_TRUE(form.All().isChecked()) << "all four sides down put All down";
    // All is down at this point, so this click raises it and takes the four sides up too.
    form.All().click();
    for (Side side : {Side::kLeft, Side::kRight, Side::kTop, Side::kBottom})
        EXPECT_FALSE(form.SideButton(side).isChecked());
    // Choosing the box puts all four sides down, starting from none.
    form.DrawBox().click();
    for (Side side : {Side::kLeft, Side::kRight, Side::kTop, Side::kBottom})
        EXPECT_TRUE(form.SideButton(side).isChecked());
}

TEST_F(BordersTest, DottedTurnsAWideLineIntoOnePointAndLocksTheWidth) {
    TRtParagraphBord form(edit, false);
    // Widths are in twentieths of a point, so this is three points. Dotted cuts it to 20, one
    // point, and disables the box.
    form.PenWidth().SetValue(60);
    form.Dotted().click();
    EXPECT_EQ(form.PenWidth().Value(), 20);
    EXPECT_FALSE(form.PenWidth().isEnabled());
    form.Dotted().click();
    EXPECT_TRUE(form.PenWidth().isEnabled());
    // Twelve points do not fit in one digit, so the value stops at nine points, 9 * 20 = 180.
    form.PenWidth().setText("12");
    EXPECT_EQ(form.PenWidth().Value(), 180) << "one digit of points";
    // Shading is a percentage and is held at 100.
    form.ShadingValue().SetValue(150);
    EXPECT_EQ(form.ShadingValue().Value(), 100);
}

TEST_F(BordersTest, UpdateWritesTheLinesColoursAndShading) {
    // In this mode each side keeps its colour in a field of its own, so the four can be checked
    // separately below.
    edit.RtfText().Options().ColorMode256 = true;
    TRtParagraphBord form(edit, false);
    form.DrawBox().click();
    form.PenWidth().SetValue(30);
    form.Space().SetValue(80);
    // The order matters: this colour goes to all four sides, and the top is then given its own.
    // The other way round, the top's colour would be overwritten.
    form.SetColorSelectorRunner(Pick(4));
    form.AllColours().click();
    form.SetColorSelectorRunner(Pick(2));
    form.ColourButton(Side::kTop).click();
    form.Shading().setCurrentIndex(7);
    form.ShadingValue().SetValue(40);
    Click(form, "btnOk");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const richtext::TBorder& b = Current().Border();
    // The mask leaves bit 0x2 out of the comparison. The rest are the four sides, 0x3C, with 0x1
    // and 0x40.
    EXPECT_EQ(b.Flags & 0xFD, 0x1 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40);
    EXPECT_EQ(b.Width, 30);
    // The form holds twentieths of a point but the border stores whole points: 80 / 20 = 4.
    EXPECT_EQ(b.Spacing, 4);
    EXPECT_EQ(b.LeftColor, 4);
    EXPECT_EQ(b.RightColor, 4);
    EXPECT_EQ(b.BottomColor, 4);
    EXPECT_EQ(b.TopColor, 2);
    // The position in the shading list is itself the colour number.
    EXPECT_EQ(Current().ShadingColor(), 7);
    EXPECT_EQ(Current().ShadingValue(), 40);
    // The lines and the shading are one change: one undo takes both back.
    edit.Undo();
    EXPECT_EQ(Current().Border().Flags & richtext::kBorderPresent, 0);
    EXPECT_EQ(Current().ShadingColor(), 0);
}

TEST_F(BordersTest, UpdateWithNoLineChosenRemovesTheBordersButAppliesTheShading) {
    edit.RtfText().SetBorders(0x1 | 0x4, 20, 0, 0, 0, 0, 0);
    TRtParagraphBord form(edit, false);
    // The top was the only line, so this click leaves none chosen.
    form.SideButton(Side::kTop).click();
    form.Shading().setCurrentIndex(3);
    // Update applies the settings while the form stays open; Cancel afterwards closes it without
    // taking them back.
    Click(form, "btnUpdate");
    EXPECT_EQ(Current().Border().Flags & richtext::kBorderPresent, 0);
    EXPECT_EQ(Current().ShadingColor(), 3);
    // The percentage was never touched, so the default of 100 is written with the colour.
    EXPECT_EQ(Current().ShadingValue(), 100);
    Click(form, "btnCancel");
    EXPECT_EQ(Current().ShadingColor(), 3) << "what Update applied stays";
}

TEST_F(BordersTest, APickerReleasedOutsideItsGridLeavesTheColour) {
    TRtParagraphBord form(edit, false);
    // Gives the side a colour first, so that the empty pick below has something to lose.
    form.SetColorSelectorRunner(Pick(9));
    form.ColourButton(Side::kLeft).click();
    EXPECT_EQ(form.SideColour(Side::kLeft), 9);
    form.SetColorSelectorRunner(Pick(-1));
    form.ColourButton(Side::kLeft).click();
    EXPECT_EQ(form.SideColour(Side::kLeft), 9);
    int colour = 5;
    ShowColorSelector(nullptr, form, &edit, colour, Pick(-1));
    // Called directly, an empty pick does overwrite the colour with -1. Keeping the old colour is
    // therefore up to the form, as the check on its left side shows.
    EXPECT_EQ(colour, -1);
    colour = 5;
    // The runner would pick cell 1, so the unchanged 5 shows that the missing editor stopped the
    // call.
    ShowColorSelector(nullptr, form, nullptr, colour, Pick(1));
    EXPECT_EQ(colour, 5) << "nothing without an editor";
}

// Where the mouse moved last, in the picker's own pixels, and what a release then picks.
struct PickerCase {
    const char* what;
    std::vector<QPoint> moves;
    int picked;
};

// Reuses the borders fixture for its editor and its Move helper; the cases arrive as parameters.
class ColourPickerTest : public BordersTest, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(ColourPickerTest, PicksTheCellTheMouseLastMovedOver) {
    const PickerCase& c = GetParam();
    TRtTColorSelector picker(edit);
    // Eight columns and two rows of 16-pixel cells plus a one-pixel frame on each edge: 8 * 16 + 2
    // = 130 and 2 * 16 + 2 = 34.
    EXPECT_EQ(picker.size(), QSize(130, 34));
    int colour = 7;
    ShowColorSelector(nullptr, picker, &edit, colour, [&c](TRtTColorSelector& shown) {
        for (const QPoint at : c.moves) Move(shown, at);
        // Released at the same point below the picker in every case, so the result can come only
        // from the moves before it.
        QTest::mouseRelease(&shown, Qt::LeftButton, {}, QPoint(60, 60));
        return shown.result();
    });
    EXPECT_EQ(colour, c.picked) << c.what;
}

// A cell follows from the distance past the frame: (20, 20) gives 19 / 16 = 1 both ways, so 1 * 8
// + 1 = 9, and (120, 32) gives column 7 of row 1, 15. A move to (200, 20) is off the form and
// leaves the earlier cell standing.
INSTANTIATE_TEST_SUITE_P(
    Cells, ColourPickerTest,
    ::testing::Values(
        PickerCase{"a release before any move", {}, -1}, PickerCase{"first cell", {{2, 2}}, 0},
        PickerCase{"last of the top row", {{128, 10}}, 7}, PickerCase{"second row", {{20, 20}}, 9},
        PickerCase{"last cell", {{120, 32}}, 15}, PickerCase{"the bottom edge row", {{20, 34}}, -1},
        PickerCase{"a move off the form keeps the cell", {{20, 20}, {200, 20}}, 9},
        PickerCase{"the frame pixel is outside", {{1, 1}}, -1}));

}  // namespace
}  // namespace lks::letters
