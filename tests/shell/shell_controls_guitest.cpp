/*
 * Checks the helpers that dress the shell's buttons, radio groups, memos and combo boxes. Real
 * widgets are built in the tests, while glyphs and label sizes come from doubles filled in SetUp,
 * with one plain colour for each bitmap name so that a glyph can be recognised by a pixel.
 * Captions and units come from a shared Globals object, and several tests switch it to metric and
 * run the same setup again on the same widgets. The helpers find form buttons by object name, so
 * the names given here must match the ones they look for.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QToolButton>

#include "gui_app_support.h"
#include "qt_printers.h"
#include "shell/bitmap_resources.h"
#include "shell/control_routines.h"
#include "shell/core/globals.h"
#include "shell/sheet_buttons.h"
#include "shell/toolbar_buttons.h"
#include "tests/doubles/shell/fake_envelope_label_services.h"
#include "tests/doubles/shell/map_bitmap_resources.h"

namespace lks::shell {
namespace {

QPixmap Swatch(const QColor& color) {
    QPixmap pixmap(8, 8);
    pixmap.fill(color);
    return pixmap;
}

// A button without an icon gives an invalid colour, which equals none of the swatches, so a
// missing glyph fails the comparison instead of crashing.
QColor IconColor(const QAbstractButton& button) {
    const QIcon icon = button.icon();
    if (icon.isNull()) return {};
    return icon.pixmap(8, 8).toImage().pixelColor(1, 1);
}

class ShellControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::EnsureQtApp();
        bitmaps.bitmaps = {{"BUSINESS_BMP", Swatch(Qt::red)}, {"PERSONAL_BMP", Swatch(Qt::green)},
                           {"CATALOG_BMP", Swatch(Qt::blue)}, {"CARD_BMP", Swatch(Qt::yellow)},
                           {"3X10_BMP", Swatch(Qt::cyan)},    {"NG_BMP", Swatch(Qt::magenta)},
                           {"SPYGLASS", Swatch(Qt::darkRed)}};
        // The order is labels across, labels down, width, height. The first two make up the bitmap
        // name, 3 and 10 giving "3X10_BMP"; the sizes are in inches.
        services.kinds[EnvelopeLabelServices::kKind5160] = {3, 10, 2.625f, 1.0f};
        services.kinds[EnvelopeLabelServices::kKind5161] = {2, 10, 4.0f, 1.0f};
        services.kinds[EnvelopeLabelServices::kKind5164Landscape] = {2, 3, 4.0f, 3.33f};
    }
    MapBitmapResources bitmaps;
    FakeEnvelopeLabelServices services;
    Globals globals;
};

TEST_F(ShellControlsTest, EnvelopeButtonsTakeStoredOrBuiltInCaptionsAndGlyphs) {
    QWidget form;
    const char* names[] = {"BusinessCMD", "PersonalCMD", "CatalogCMD", "CardCMD"};
    for (const char* name : names) (new QPushButton(&form))->setObjectName(name);

    // Both captions belong to the second button: PersonalCaption is used in inches and C6Caption
    // in metric mode. The other buttons have nothing stored and fall back to the built-in
    // captions.
    globals.PersonalCaption = "Mine";
    globals.C6Caption = "Small";
    SetupEnvelopeButtons(form, globals, services, bitmaps);
    const QString us[] = {" Business ", "Mine", " Catalog ", " Invitation "};
    const QColor glyphs[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
        auto* button = form.findChild<QPushButton*>(names[i]);
        EXPECT_EQ(button->text(), us[i]);
        EXPECT_EQ(IconColor(*button), glyphs[i]) << names[i];
    }

    globals.MetricMode = true;
    // The second run must replace the captions left by the first, on the same buttons.
    SetupEnvelopeButtons(form, globals, services, bitmaps);
    const QString metric[] = {" DL ", "Small", " C5 ", " C7 "};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.findChild<QPushButton*>(names[i])->text(), metric[i]);
}

TEST_F(ShellControlsTest, StoredEnvelopeCaptionByUnits) {
    globals.BusinessCaption = "Long";
    globals.DLCaption = "DL mine";
    globals.C5Caption = "C5 mine";
    EXPECT_EQ(StoredEnvelopeCaption(globals, 1), "Long");
    // Nothing is stored for envelope 3, and 5 lies beyond the four envelopes. Both give an empty
    // text, not the built-in caption.
    EXPECT_EQ(StoredEnvelopeCaption(globals, 3), "");
    EXPECT_EQ(StoredEnvelopeCaption(globals, 5), "");
    globals.MetricMode = true;
    EXPECT_EQ(StoredEnvelopeCaption(globals, 1), "DL mine");
    EXPECT_EQ(StoredEnvelopeCaption(globals, 3), "C5 mine");
}

TEST_F(ShellControlsTest, LabelSheetButtons) {
    QWidget form;
    for (const char* name : {"Label5160CMD", "Label5161CMD", "Label5164LCMD"})
        (new QPushButton(&form))->setObjectName(name);
    SetupLabelSheetButtons(form, globals, services, bitmaps);
    auto& b5160 = testing::Child<QPushButton>(form, "Label5160CMD");
    // Height comes before width, with two decimals: 1.0 and 2.625 become "1.00 x 2.63".
    EXPECT_EQ(b5160.text(), "1.00 x 2.63");
    EXPECT_EQ(b5160.toolTip(), "Default for this button is Avery 5160");
    EXPECT_EQ(IconColor(b5160), QColor(Qt::cyan));
    auto& b5161 = testing::Child<QPushButton>(form, "Label5161CMD");
    EXPECT_EQ(IconColor(b5161), QColor(Qt::magenta));  // no "2X10_BMP": the NG glyph
    auto& b5164 = testing::Child<QPushButton>(form, "Label5164LCMD");
    EXPECT_EQ(b5164.text(), "3.33 x 4.00");
    // The landscape kind is announced under its plain sheet number, without the "L" that the radio
    // group shows.
    EXPECT_EQ(b5164.toolTip(), "Default for this button is Avery 5164");

    globals.MetricMode = true;
    SetupLabelSheetButtons(form, globals, services, bitmaps);
    // Inches are multiplied by 25.4 and shown with one decimal: 2.625 gives 66.675, so "66.7". The
    // sheet number in the hint changes as well, from 5160 to 7160.
    EXPECT_EQ(b5160.text(), "25.4 x 66.7");
    EXPECT_EQ(b5160.toolTip(), "Default for this button is Avery 7160");
    EXPECT_EQ(b5164.toolTip(), "Default for this button is Avery 7166");
}

TEST_F(ShellControlsTest, LabelSizeRadioGroup) {
    QGroupBox group;
    FillLabelSizeRadioGroup(group, services, false);
    EXPECT_EQ(services.loads, 1);
    const auto buttons = group.findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 8);
    // SetUp gives this kind no size, so it is listed with zeros and still takes its place among
    // the eight.
    EXPECT_EQ(buttons[0]->text(), "0.00 \" x 0.00 \" (5267)");
    EXPECT_EQ(buttons[1]->text(), "1.00 \" x 2.63 \" (5160)");
    EXPECT_EQ(buttons[7]->text(), "3.33 \" x 4.00 \" (5164L)");
    FillLabelSizeRadioGroup(group, services, true);
    // Refilling must reuse the radio buttons: the count stays at eight, and the pointers taken
    // before the second call are read again below.
    EXPECT_EQ(group.findChildren<QRadioButton*>().size(), 8);
    // Two decimals here, so 66.675 becomes 66.68, and metric mode drops the sheet number.
    EXPECT_EQ(buttons[1]->text(), "25.40 mm x 66.68 mm");
    EXPECT_EQ(buttons[6]->text(), "0.00 mm x 0.00 mm");
}

TEST_F(ShellControlsTest, NoReturnCoverCoversTheMemo) {
    // Declared first so that it is destroyed last. The children on the stack then leave it before
    // it goes; otherwise the form would delete them itself.
    QWidget form;
    QPlainTextEdit memo(&form);
    memo.setGeometry(20, 30, 200, 80);
    QWidget panel(&form);
    QLabel image(&form);
    // A child widget counts as visible only while its parent is shown.
    form.show();
    ShowNoReturnCover(memo, image, panel, true);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.geometry(), QRect(20, 30, 200, 80));
    // The image moves from the form into the panel, so its position of 5, 5 is measured from the
    // panel's corner and it hides along with the panel.
    EXPECT_EQ(image.parentWidget(), &panel);
    EXPECT_EQ(image.pos(), QPoint(5, 5));
    ShowNoReturnCover(memo, image, panel, false);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(ShellControlsTest, ToolbarButtonStyles) {
    QToolButton button;
    SetButtonGlyphAndCaption(button, bitmaps, "SPYGLASS", "Search", 41, true);
    EXPECT_EQ(button.text(), "Search");
    EXPECT_EQ(IconColor(button), QColor(Qt::darkRed));
    EXPECT_TRUE(button.autoRaise());
    EXPECT_EQ(button.height(), 41);  // 96 pixels per inch here

    // The same button goes through each style in turn, so a style must also remove what the one
    // before it left: here the caption, below the glyph.
    SetButtonGlyphOnly(button, bitmaps, "SPYGLASS", 24, false);
    EXPECT_EQ(button.text(), "");
    EXPECT_FALSE(button.autoRaise());
    EXPECT_EQ(button.height(), 24);

    SetButtonCaptionOnly(button, "Search", 18);
    EXPECT_TRUE(button.icon().isNull());
    EXPECT_EQ(button.text(), "Search");
    EXPECT_FALSE(button.autoRaise());
    EXPECT_EQ(button.height(), 18);

    ClearCaption(button);
    EXPECT_EQ(button.text(), "");
    QLabel label("x");
    ClearCaption(label);
    EXPECT_EQ(label.text(), "");
}

TEST_F(ShellControlsTest, SetCheckedQuietlyRaisesTheFlagForTheHandler) {
    QCheckBox box;
    int handled = 0;
    QObject::connect(&box, &QCheckBox::toggled, [&] {
        // The toggled signal still arrives during a quiet change. It is the handler that must look
        // at the flag and do nothing.
        if (!globals.QuietCheck) ++handled;
    });
    SetCheckedQuietly(box, true, globals);
    EXPECT_TRUE(box.isChecked());
    // The flag has to be lowered again, or the plain setChecked below would be ignored too.
    EXPECT_FALSE(globals.QuietCheck);
    EXPECT_EQ(handled, 0);
    box.setChecked(false);
    EXPECT_EQ(handled, 1);
}

// At the limit of three lines, Return and Enter no longer break the line but step to the next one.
// The key is passed by reference and set to 0 when it has been used up; otherwise it comes back
// unchanged for the box to handle. Caret lines are counted from 0. In the last case the document
// has three blocks, but the empty one after the final break is not counted, so there is still
// room.
TEST_F(ShellControlsTest, LimitMemoLines) {
    struct Case {
        QString text;
        int caretLine;
        int key;
        int keyAfter;
        int caretLineAfter;
    } cases[] = {
        {"a\nb", 0, Qt::Key_Return, Qt::Key_Return, 0},  // room left
        {"a\nb\nc", 0, Qt::Key_Return, 0, 1},            // full: to the next line
        {"a\nb\nc", 1, Qt::Key_Enter, 0, 2},
        {"a\nb\nc", 2, Qt::Key_Return, 0, 2},              // on the last line: stays
        {"a\nb\nc\nd", 3, Qt::Key_Return, 0, 3},           // beyond the maximum
        {"a\nb\nc", 0, Qt::Key_A, Qt::Key_A, 0},           // other keys pass
        {"a\nb\n", 0, Qt::Key_Return, Qt::Key_Return, 0},  // a last line break opens no line
    };
    for (const auto& c : cases) {
        QPlainTextEdit memo;
        memo.setPlainText(c.text);
        QTextCursor cursor(memo.document()->findBlockByNumber(c.caretLine));
        memo.setTextCursor(cursor);
        // A copy, because the call may change it and the table entry is const.
        int key = c.key;
        LimitMemoLines(memo, 3, key);
        EXPECT_EQ(key, c.keyAfter) << c.text.toStdString() << " line " << c.caretLine;
        EXPECT_EQ(memo.textCursor().blockNumber(), c.caretLineAfter);
        // The caret starts at the beginning of its line, and after a step down it must be at the
        // beginning of the next.
        EXPECT_EQ(memo.textCursor().positionInBlock(), 0);
    }
}

TEST_F(ShellControlsTest, SelectComboItemByText) {
    QComboBox combo;
    combo.addItems({"Mr.", "Mrs.", "Dr."});
    combo.setCurrentIndex(0);
    SelectComboItemByText(combo, "Dr.");
    EXPECT_EQ(combo.currentIndex(), 2);
    SelectComboItemByText(combo, "dr.");
    EXPECT_EQ(combo.currentIndex(), 2);
    // A text that is not in the list leaves the selection alone; it does not clear it to -1.
    SelectComboItemByText(combo, "Prof.");
    EXPECT_EQ(combo.currentIndex(), 2);
}

}  // namespace
}  // namespace lks::shell
