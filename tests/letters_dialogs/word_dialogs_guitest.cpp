// The word-processor dialogs on a live editor: the value box as a widget, and the table,
// bullets, tabs and symbol dialogs applying their values to the editor they are linked to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "letters/dialogs/bullet_dialog.h"
#include "letters/dialogs/editor_commands.h"
#include "letters/dialogs/symbol_dialog.h"
#include "letters/dialogs/tab_dialog.h"
#include "letters/dialogs/table_dialog.h"
#include "letters/dialogs/table_select.h"
#include "letters/dialogs/value_edit.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/doubles/platform/fake_clock.h"
#include "tests/qt_test_application.h"

namespace lks::letters {
namespace {

using namespace std::chrono_literals;
using richtext::TParagraph;
using richtext::TRtNumberStyle;

// The editor has no parent widget, so the returned pointer owns it. The application must exist
// before the call.
std::unique_ptr<richtext::TRtCustomRtfEdit> MakeEditor() {
    auto editor = std::make_unique<richtext::TRtCustomRtfEdit>();
    editor->resize(700, 500);
    editor->show();
    return editor;
}

// Runs a dialog's form through answer instead of exec().
template <typename Form>
std::function<int(QDialog&)> Answer(std::function<void(Form&)> answer) {
    // Callers have to name Form, as it cannot be deduced from a lambda. The returned function owns
    // the answer, so it can outlive this call.
    return [answer = std::move(answer)](QDialog& dialog) {
        auto* form = dynamic_cast<Form*>(&dialog);
        EXPECT_NE(form, nullptr);
        // EXPECT_NE records the failure but goes on, so a form of the wrong type is rejected here
        // before it is dereferenced.
        if (form == nullptr) return int(QDialog::Rejected);
        // exec() would have shown the form. Without it the visibility checks in the answers would
        // fail.
        form->show();
        answer(*form);
        // The buttons clicked in the answer set the result. If none ends the form, it is still 0,
        // which is Rejected.
        return dialog.result();
    };
}

// Lists the paragraphs in text order, with table cells among them, as each cell is a paragraph of
// its own. The pointers are not owned and may dangle once the text changes, so tests collect them
// again after an edit or undo.
std::vector<TParagraph*> Paragraphs(richtext::TRtCustomRtfEdit& editor) {
    std::vector<TParagraph*> all;
    for (TParagraph* p = editor.RtfText().FirstPar(); p != nullptr; p = p->Next().get())
        all.push_back(p);
    return all;
}

class WordDialogsTest : public ::testing::Test {
  protected:
    WordDialogsTest() {
        // The application comes first, as the editor made below is a widget.
        testing::TestApplication();
        // Dialogs change this global, for instance to centimetres in the Insert Table test, so
        // each test starts again from inches.
        DialogUnitType = TRtEditUnit::euInch;
        editor = MakeEditor();
    }
    // Held by pointer so that it can be made in the constructor's body. As a plain member it would
    // be built before the application.
    std::unique_ptr<richtext::TRtCustomRtfEdit> editor;
};

// --------------------------------------------------------------------- the value box

TEST_F(WordDialogsTest, ValueBoxTakesDigitsOnlyAndStepsWithArrowsAndSpinButtons) {
    TRtValueEdit box;
    box.SetUnitType(TRtEditUnit::euCm);
    box.show();
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    box.clear();
    // The box drops the "x" and the "-" as they are typed. What is left stays "1.5" without a
    // unit, since typing does not reformat the text.
    QTest::keyClicks(&box, "1x.5-");
    EXPECT_EQ(box.text(), "1.5");
    EXPECT_EQ(box.Value(), 850);
    EXPECT_GT(changes, 0);
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(box.text(), "1.60 cm");  // 850 + 56 twips
    QTest::keyClick(&box, Qt::Key_Down);
    // The step down starts from the kept 906 twips, not from the text: "1.60 cm" would be read as
    // 907 and lead to 851.
    EXPECT_EQ(box.Value(), 850);

    // The spin buttons of a box in points, whose steps show exactly.
    TRtValueEdit points;
    points.SetUnitType(TRtEditUnit::euPt);
    points.SetValue(200);
    platform::FakeClock clock;
    TRtSpinButton& spin = points.SpinButton();
    // The time held is taken from this clock, so the test decides it and does not have to wait.
    spin.SetClock(clock);
    // At a height of 20, y = 3 lies in the upper half and y = 17 in the lower one. PressedHalf()
    // reports them as 1 and 2.
    spin.resize(15, 20);
    QTest::mousePress(&spin, Qt::LeftButton, {}, QPoint(7, 3));
    EXPECT_EQ(spin.PressedHalf(), 1);
    // The press steps at once, from 200 to 220 twips.
    EXPECT_EQ(points.text(), "11 pt");
    EXPECT_TRUE(spin.Timer().isActive());
    EXPECT_EQ(spin.Timer().interval(), 300);
    // Four ticks add 4 * 20 to the 220, which makes 300.
    for (int i = 0; i < 4; ++i) {
        clock.Advance(300ms);
        spin.TimerTick();
    }
    EXPECT_EQ(points.Value(), 300);
    EXPECT_EQ(spin.Timer().interval(), 200);  // held 1.2 s
    QTest::mouseRelease(&spin, Qt::LeftButton, {}, QPoint(7, 3));
    EXPECT_FALSE(spin.Timer().isActive());
    QTest::mousePress(&spin, Qt::LeftButton, {}, QPoint(7, 17));
    EXPECT_EQ(spin.PressedHalf(), 2);
    EXPECT_EQ(points.Value(), 280);
    QTest::mouseRelease(&spin, Qt::LeftButton, {}, QPoint(7, 17));

    points.setReadOnly(true);
    // A read-only box ignores its spin button, so the value stays at 280.
    points.UpClick();
    EXPECT_EQ(points.Value(), 280);
}

TEST_F(WordDialogsTest, ValueBoxOffersItsUnitsAndShowsTheValueInTheChosenOne) {
    TRtValueEdit box;
    box.SetUnitType(TRtEditUnit::euInch);
    box.SetValue(1440);
    int unitChanges = 0;
    box.OnUnitChange = [&] { ++unitChanges; };
    // The caller owns the menu, and the actions in it last no longer than the menu does.
    std::unique_ptr<QMenu> menu = box.MakeUnitMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text();
    EXPECT_EQ(items, QStringList({"Inch", "Cm", "Pt"}));
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    // Triggering the second entry does what a user's choice would: the length is kept and shown
    // anew, 1440 twips as 2.54 cm.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(box.UnitType(), TRtEditUnit::euCm);
    EXPECT_EQ(box.text(), "2.54 cm");
    EXPECT_EQ(unitChanges, 1);

    box.SetUnitType(TRtEditUnit::euPercent);
    EXPECT_EQ(box.text(), "100 %");
    // A percentage cannot be turned into a length, so there is no menu and the result is null.
    // Callers have to check for it.
    EXPECT_EQ(box.MakeUnitMenu(), nullptr);

    TRtValueEdit twips;
    twips.SetValue(-5);
    EXPECT_EQ(twips.text(), "0 tw");
}

TEST_F(WordDialogsTest, ResourceLabelsTakeTheirCaptionFromTheMessageTable) {
    // The two numbers choose the text. With 0 as the first one, or with a pair that has no text,
    // the caption passed in stays.
    EXPECT_EQ(TRtResLabel("Columns", 10, 1).text(), "Number of Columns:");
    EXPECT_EQ(TRtResLabel("Designed", 0, 1).text(), "Designed");
    EXPECT_EQ(TRtResLabel("Designed", 10, 900).text(), "Designed");  // no such text
}

TEST_F(WordDialogsTest, ShadedPanelPaintsAGreyGradient) {
    // The grey falls from 192 to 128 over the steps, so step 50 of 100 gives 192 - 64 * 50 / 100 =
    // 160.
    EXPECT_EQ(TRtShadedPanel::GradientLevel(0, 100), 192);
    EXPECT_EQ(TRtShadedPanel::GradientLevel(50, 100), 160);
    EXPECT_EQ(TRtShadedPanel::GradientLevel(100, 100), 128);
    TRtShadedPanel panel;
    // A bevel would cover the edge pixels that are read below.
    panel.BevelOuter = TRtShadedPanel::Bevel::None;
    panel.resize(20, 64);
    const QImage down = panel.grab().toImage();
    EXPECT_EQ(qGray(down.pixel(10, 0)), 192);
    // The last row falls one step short of 128: 192 - 64 * 63 / 64 = 129.
    EXPECT_EQ(qGray(down.pixel(10, 63)), 129);  // step 63 of 64
    panel.SetShadeBothWays(true);
    const QImage both = panel.grab().toImage();
    EXPECT_EQ(qGray(both.pixel(10, 0)), 192);
    EXPECT_EQ(qGray(both.pixel(10, 63)), 192);
    // Shaded both ways, the panel is darkest in the middle and back at 192 on either edge.
    EXPECT_LT(qGray(both.pixel(10, 31)), 132);
    panel.SetHorizontal(true);
    panel.SetShadeBothWays(false);
    const QImage across = panel.grab().toImage();
    EXPECT_EQ(qGray(across.pixel(0, 30)), 192);
    // The steps now run over the width of 20, so the last column is near 192 - 64 * 19 / 20 = 131.
    EXPECT_LT(qGray(across.pixel(19, 30)), 140);
}

// --------------------------------------------------------------------- Insert Table

TEST_F(WordDialogsTest, InsertTableIndentsTheTableByWidthAndAlignment) {
    // The arguments are alignment, width in percent and text width in twips; the result is the
    // left and right indent. At 50 % of 9000, 4500 are left over: alignment 2 puts them on the
    // left, 1 on the right, and 0 halves them. In the last case 2250.25 are left over, and each
    // half is cut to 1125.
    EXPECT_EQ(TRtTableDialog::TableIndents(2, 50, 9000), std::make_pair(4500, 0));
    EXPECT_EQ(TRtTableDialog::TableIndents(0, 50, 9000), std::make_pair(2250, 2250));
    EXPECT_EQ(TRtTableDialog::TableIndents(1, 50, 9000), std::make_pair(0, 4500));
    EXPECT_EQ(TRtTableDialog::TableIndents(1, 100, 9000), std::make_pair(0, 0));
    EXPECT_EQ(TRtTableDialog::TableIndents(0, 75, 9001), std::make_pair(1125, 1125));  // 1125.125

    editor->InputString(u"Dear Sir,");
    // The dialog takes its unit from the letter's header. The fixture set inches, so the euCm
    // found after Execute comes from here.
    editor->RtfText().Header().SetUsedUnit(richtext::TRtUnit::UnitCm);
    TRtTableDlg dialog;
    dialog.SetEditBox(editor.get());
    dialog.ModalRunner = Answer<TRtTableDialog>([](TRtTableDialog& form) {
        EXPECT_EQ(form.windowTitle(), "Insert Table");
        EXPECT_EQ(form.lblColumns->text(), "Number of Columns:");
        EXPECT_EQ(form.seColumns->text(), "2");
        EXPECT_EQ(form.seWidth->text(), "100 %");
        EXPECT_EQ(form.CmbBxAlignment->currentText(), "Left");
        EXPECT_EQ(form.CmbBxBorder->currentText(), "Yes");
        // At most three characters typed.
        form.seColumns->selectAll();
        QTest::keyClicks(form.seColumns, "12345");
        EXPECT_EQ(form.seColumns->text(), "123");
        form.seColumns->setText("0");
        EXPECT_EQ(form.seColumns->text(), "1");  // a count below 1 becomes 1 at once
        form.seColumns->setText("3");
        form.seRows->setText("2");
        form.seWidth->SetValue(50);
        // The list index is passed on as the alignment, so its order must match what TableIndents
        // expects.
        form.CmbBxAlignment->setCurrentIndex(2);  // "Right"
        form.btnOk->click();
    });
    dialog.Execute();
    EXPECT_EQ(DialogUnitType, TRtEditUnit::euCm);

    std::vector<TParagraph*> pars = Paragraphs(*editor);
    // The paragraph with the text, 3 * 2 cells and the paragraph after the table. Cells 1 to 3 are
    // the first row, 4 to 6 the second.
    ASSERT_EQ(pars.size(), 1u + 6u + 1u);
    EXPECT_FALSE(pars[0]->IsTableCell());
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(pars[static_cast<std::size_t>(i)]->IsTableCell());
    EXPECT_FALSE(pars.back()->IsTableCell());
    // Borders: left and top on every cell, right on the last column, bottom on the last row.
    const auto flags = [&](int i) { return pars[static_cast<std::size_t>(i)]->Border().Flags; };
    // The mask keeps the low six bits, where the presence and side flags lie, so other border
    // settings do not disturb the comparison.
    EXPECT_EQ(flags(1) & 0x3F,
              richtext::kBorderPresent | richtext::kBorderTop | richtext::kBorderLeft);
    EXPECT_EQ(flags(3) & 0x3F, richtext::kBorderPresent | richtext::kBorderTop |
                                   richtext::kBorderLeft | richtext::kBorderRight);
    // The last cell is in both the last row and the last column, so all four sides are set along
    // with the presence flag.
    EXPECT_EQ(flags(6) & 0x3F, 0x3D);
    EXPECT_TRUE(InTable(*editor));
    const richtext::TParObjectTable* cell = richtext::TRtRTFText::CellDataOf(*pars[1]);
    ASSERT_NE(cell, nullptr);
    std::string name;
    richtext::TableItem item;
    // The indents belong to the table and not to its cells, so they are looked up in the text's
    // table list by the id the cell carries.
    ASSERT_TRUE(editor->RtfText().TableList().GetItem(&name, &item, cell->TableId()));
    const int32_t width = editor->RtfText().TextWidthTwips();
    EXPECT_EQ(item.LeftOffset, TRtTableDialog::TableIndents(2, 50, width).first);
    EXPECT_EQ(item.RightOffset, 0);
    // Without this the comparison above would also pass if both sides were 0.
    EXPECT_GT(item.LeftOffset, 0);
    EXPECT_EQ(editor->GetPlainText().substr(0, 9), u"Dear Sir,");
}

TEST_F(WordDialogsTest, AnInsertedTableIsOneStepToUndo) {
    editor->InputString(u"Dear Sir,");
    const std::u16string before = editor->GetPlainText();
    TRtTableDlg dialog;
    dialog.SetEditBox(editor.get());
    dialog.ModalRunner = Answer<TRtTableDialog>([](TRtTableDialog& form) { form.btnOk->click(); });
    dialog.Execute();
    // Makes sure there is a table to take back. The form was accepted with its opening values.
    ASSERT_GT(Paragraphs(*editor).size(), 1u);
    editor->Undo();
    EXPECT_EQ(Paragraphs(*editor).size(), 1u);
    EXPECT_EQ(editor->GetPlainText(), before);
}

TEST_F(WordDialogsTest, InsertTableCancelledLeavesTheText) {
    editor->InputString(u"Text");
    TRtTableDlg dialog;
    dialog.SetEditBox(editor.get());
    dialog.ModalRunner = Answer<TRtTableDialog>([](TRtTableDialog& form) { form.reject(); });
    dialog.Execute();
    EXPECT_EQ(Paragraphs(*editor).size(), 1u);
    // Nothing opens over a read-only text.
    editor->SetReadOnly(true);
    bool opened = false;
    dialog.ModalRunner = [&](QDialog&) {
        opened = true;
        return 0;
    };
    dialog.Execute();
    EXPECT_FALSE(opened);
}

TEST_F(WordDialogsTest, InsertTableInACellGoesOutsideTheTable) {
    editor->InputString(u"Top");
    // The arguments are columns, rows and whether there are borders. The caret is left in the
    // first cell.
    editor->InsertTable(2, 1, true);
    ASSERT_TRUE(InTable(*editor));
    // The first cell is empty, so one step to the right leaves it.
    CaretRight(*editor);  // the second cell
    ASSERT_TRUE(InTable(*editor));
    TRtTableDlg dialog;
    dialog.SetEditBox(editor.get());
    dialog.ModalRunner = Answer<TRtTableDialog>([](TRtTableDialog& form) {
        form.seColumns->setText("3");
        form.seRows->setText("1");
        form.btnOk->click();
    });
    dialog.Execute();
    int cells = 0;
    std::vector<int> rowLengths;
    for (TParagraph* p : Paragraphs(*editor)) {
        if (!p->IsTableCell()) continue;
        ++cells;
        // A cell without this flag has no cell to its left and so starts a row. The new count must
        // be pushed before the increment, as back() on an empty vector is undefined.
        if (!p->HasFlag(richtext::kParCellHasLeft)) rowLengths.push_back(0);
        ++rowLengths.back();
    }
    EXPECT_EQ(cells, 5);
    // The old row of two comes first and the new row of three after it, so the table was not
    // nested in the cell.
    EXPECT_EQ(rowLengths, (std::vector<int>{2, 3}));
}

// With the caret in a table's first cell the new table goes between that table and the
// paragraph before it, which keeps its text above both.
TEST_F(WordDialogsTest, InsertTableInAFirstCellGoesBeforeThatTable) {
    editor->InputString(u"Top");
    editor->InsertTable(2, 1, true);
    ASSERT_TRUE(InTable(*editor));
    // Checks the starting point: no cell to the left means that the caret is in the row's first
    // cell.
    ASSERT_FALSE(editor->RtfText().Cursor().Par->HasFlag(richtext::kParCellHasLeft));
    const std::size_t parsBefore = Paragraphs(*editor).size();
    TRtTableDlg dialog;
    dialog.SetEditBox(editor.get());
    dialog.ModalRunner = Answer<TRtTableDialog>([](TRtTableDialog& form) {
        form.seColumns->setText("3");
        form.seRows->setText("1");
        form.btnOk->click();
    });
    dialog.Execute();
    std::string layout;  // T: a paragraph with text, e: an empty one, c: a cell
    for (TParagraph* p : Paragraphs(*editor)) {
        // A first line without characters could still be followed by another line, so both
        // conditions are needed to call a paragraph empty.
        const bool empty = p->FirstLine()->Length() == 0 && p->FirstLine()->Next() == nullptr;
        layout += p->IsTableCell() ? 'c' : empty ? 'e' : 'T';
    }
    // The text, the three new cells, an empty paragraph and the two old cells. The empty one keeps
    // the tables apart. What follows the old table is not compared.
    EXPECT_EQ(layout.substr(0, 7), "Tcccecc");
    EXPECT_EQ(editor->GetPlainText().substr(0, 3), u"Top");
    // The new table and the paragraph that parts it from the old one go in a single undo.
    editor->Undo();
    EXPECT_EQ(Paragraphs(*editor).size(), parsBefore);
}

TEST_F(WordDialogsTest, InsertTableBuildsAtMostThirtyColumns) {
    editor->InsertTable(40, 1, false);
    int cells = 0;
    std::vector<int> widths;
    for (TParagraph* p : Paragraphs(*editor)) {
        if (!p->IsTableCell()) continue;
        ++cells;
        widths.push_back(richtext::TRtRTFText::CellDataOf(*p)->CellWidth());
    }
    // The ten columns above the limit are dropped, and the call still builds a table.
    EXPECT_EQ(cells, 30);
    EXPECT_EQ(widths.front(), 9);
    EXPECT_EQ(widths[15], 8);
}

// --------------------------------------------------------------------- the table picker

TEST_F(WordDialogsTest, PickerCountsCellsUnderTheMouseAndGrowsAtItsEdges) {
    TRtTableSelect picker;
    picker.show();
    // The points below are multiples of the cell size, so the test does not depend on its actual
    // value in pixels.
    const int h = picker.CellSize();
    QWidget* grid = picker.PaintBox1;
    // Left of half a cell: no column, shown as one, and OK stays disabled.
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(h / 2 - 1, h + 1));
    EXPECT_EQ(picker.Columns(), 0);
    EXPECT_EQ(picker.Rows(), 1);
    // The status shows at least 1, while Columns() still reports the 0 that keeps OK disabled.
    EXPECT_EQ(picker.Status->text(), "1 X1");
    EXPECT_FALSE(picker.OKButton->isEnabled());
    // The event is built by hand so that it carries the held left button. A move has no button
    // that caused it, hence NoButton, and the state goes into the argument after it.
    QMouseEvent move(QEvent::MouseMove, QPointF(4 * h, 3 * h), QPointF(4 * h, 3 * h), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
    EXPECT_EQ(picker.Columns(), 4);
    EXPECT_EQ(picker.Rows(), 3);
    EXPECT_EQ(picker.Status->text(), "4 X3");
    EXPECT_TRUE(picker.OKButton->isEnabled());
    // Reaching the right edge grows the form by a cell and two pixels.
    const int width = picker.width();
    const int height = picker.height();
    const QPoint edge(grid->width(), h);
    QMouseEvent toEdge(QEvent::MouseMove, edge, edge, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &toEdge);
    EXPECT_EQ(picker.width(), width + h + 2);
    // The pointer was at the right edge but well above the bottom, so the form grows in width
    // alone.
    EXPECT_EQ(picker.height(), height);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, edge);
    // Moves without the button held change nothing.
    QMouseEvent free(QEvent::MouseMove, QPointF(h, h), QPointF(h, h), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid, &free);
    // The move to (h, h) would have set one column. More than 4 shows that it was ignored and that
    // the drag to the edge still counts.
    EXPECT_GT(picker.Columns(), 4);
}

TEST_F(WordDialogsTest, PickedTableStartsOnAParagraphOfItsOwn) {
    editor->InputString(u"Dear Ann,");
    SelectAndInsertTable(nullptr, editor.get(), editor.get(), [](QDialog& dialog) {
        // A cast to a reference throws on a form of the wrong type, so no null check is needed.
        auto& picker = dynamic_cast<TRtTableSelect&>(dialog);
        picker.show();
        const int h = picker.CellSize();
        // Two cells across and two down, which gives the four cells counted below.
        QTest::mousePress(picker.PaintBox1, Qt::LeftButton, {}, QPoint(2 * h, 2 * h));
        QTest::mouseRelease(picker.PaintBox1, Qt::LeftButton, {}, QPoint(2 * h, 2 * h));
        // The box starts checked, so one click turns the borders off.
        picker.ShowBord->click();  // no borders
        picker.OKButton->click();
        return dialog.result();
    });
    std::vector<TParagraph*> pars = Paragraphs(*editor);
    // The text, a paragraph before the table and four cells make at least six. The checks on
    // pars[0] and pars[1] rely on it.
    ASSERT_GE(pars.size(), 6u);
    EXPECT_EQ(QString::fromStdU16String(std::u16string(pars[0]->FirstLine()->Text())), "Dear Ann,");
    EXPECT_FALSE(pars[1]->IsTableCell());
    int cells = 0;
    for (TParagraph* p : pars) {
        if (!p->IsTableCell()) continue;
        ++cells;
        EXPECT_EQ(p->Border().Flags & richtext::kBorderPresent, 0);
    }
    EXPECT_EQ(cells, 4);

    // A double click with fewer than two columns cancels.
    const std::size_t before = Paragraphs(*editor).size();
    SelectAndInsertTable(nullptr, nullptr, editor.get(), [](QDialog& dialog) {
        auto& picker = dynamic_cast<TRtTableSelect&>(dialog);
        picker.show();
        // The point (1, 1) is less than half a cell in, so no column is picked and the double
        // click inserts nothing.
        QTest::mouseDClick(picker.PaintBox1, Qt::LeftButton, {}, QPoint(1, 1));
        return dialog.result();
    });
    EXPECT_EQ(Paragraphs(*editor).size(), before);
}

// --------------------------------------------------------------------- Bullets

TEST_F(WordDialogsTest, BulletsOpenOnTheParagraphsStyleAndApplyTheChosenOne) {
    editor->InputString(u"First");
    // Set before the dialog opens, since the form picks its button from the style of the current
    // paragraph.
    SetOutlineStyle(*editor, TRtNumberStyle::wp_1);
    ASSERT_EQ(OutlineStyle(*editor), TRtNumberStyle::wp_1);
    TRtBulletDlg dialog;
    dialog.EditBox = editor.get();
    dialog.ModalRunner = Answer<TRtBulletDialog>([](TRtBulletDialog& form) {
        EXPECT_EQ(form.windowTitle(), "Bullets");
        EXPECT_TRUE(form.btnDigit->isChecked());
        // The frame marks the chosen button by lying two pixels above and to the left of it, so
        // its position shows which one is chosen.
        EXPECT_EQ(form.shpBorder->pos(), form.btnDigit->pos() - QPoint(2, 2));
        form.btnLgRoman->click();
        EXPECT_EQ(form.shpBorder->pos(), form.btnLgRoman->pos() - QPoint(2, 2));
        form.btnOk->click();
    });
    dialog.Execute();
    EXPECT_EQ(OutlineStyle(*editor), TRtNumberStyle::wp_lg_i);
    TParagraph& par = *editor->RtfText().FirstPar();
    // The numbering text is worked out from the style and is not part of the typed text.
    EXPECT_EQ(editor->RtfText().GetNumberingText(par), u"I.");

    // Cancel leaves the style; "none" takes it away.
    dialog.ModalRunner = Answer<TRtBulletDialog>([](TRtBulletDialog& form) {
        // The same dialog object is run again, and its form opens on the style that the last OK
        // applied.
        EXPECT_TRUE(form.btnLgRoman->isChecked());
        form.btnBullet->click();
        form.btnCancel->click();
    });
    dialog.Execute();
    EXPECT_EQ(OutlineStyle(*editor), TRtNumberStyle::wp_lg_i);
    dialog.ModalRunner = Answer<TRtBulletDialog>([](TRtBulletDialog& form) {
        form.btnNone->click();
        form.btnOk->click();
    });
    dialog.Execute();
    EXPECT_EQ(OutlineStyle(*editor), TRtNumberStyle::wp_none);
    // A paragraph without numbering opens on the bullet.
    dialog.ModalRunner = Answer<TRtBulletDialog>([](TRtBulletDialog& form) {
        EXPECT_TRUE(form.btnBullet->isChecked());
        form.btnOk->click();
    });
    dialog.Execute();
    EXPECT_EQ(OutlineStyle(*editor), TRtNumberStyle::wp_bullet);
}

// --------------------------------------------------------------------- Tabs

QStringList ListTexts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
    return texts;
}

TEST_F(WordDialogsTest, TabsTakeEffectAtOnceAndStayWhenCancelled) {
    // Needed for the Redo() further down.
    editor->RtfText().Options().EditOptions.Include(richtext::TRtEditOption::rtActivateRedo);
    editor->InputString(u"Name\tStreet");
    richtext::TTextHeader& header = editor->RtfText().Header();
    // Kept for comparison, as the test does not assume what the default tab stop is.
    const int32_t defaultTab = header.DefaultTabstop();
    TRtTabDlg dialog;
    dialog.SetEditBox(editor.get());
    dialog.ModalRunner = Answer<TRtTabDialog>([&](TRtTabDialog& form) {
        EXPECT_EQ(form.windowTitle(), "Tabs");
        EXPECT_EQ(form.lblDefaultTab->text(), "Default tabstop:");
        EXPECT_EQ(form.gbxTabStop->title(), " Tabstop ");
        EXPECT_EQ(form.AlignmentGroup->title(), " &Alignment ");
        EXPECT_EQ(form.TabList->count(), 0);  // no tab stops of its own
        EXPECT_EQ(form.veTabDefault->UnitType(), TRtEditUnit::euInch);
        form.AlignmentItems[1]->setChecked(true);  // right
        form.veInsertTab->setText("1.5");
        form.btnInsert->click();
        form.AlignmentItems[0]->setChecked(true);  // left
        form.veInsertTab->setText("2");
        form.btnInsert->click();
        // A stop at 0 is turned down, so the list still has two entries.
        form.veInsertTab->setText("0");
        form.btnInsert->click();  // nothing at 0
        // The letter stands for the alignment, A for left and B for right. The rows do not follow
        // the position: 2.00 comes before 1.50.
        EXPECT_EQ(ListTexts(*form.TabList), QStringList({"A    2.00 in", "B    1.50 in"}));
        // The stops are in the paragraph while the form is still open, which is why Cancel does
        // not take them back.
        EXPECT_EQ(editor->RtfText().FirstPar()->TabSet().Count(), 2);
        form.veTabDefault->setText("1");
        form.btnCancel->click();
    });
    EXPECT_FALSE(dialog.Execute());
    // The tab stops stay; the default tab stop waited for OK.
    EXPECT_EQ(editor->RtfText().FirstPar()->TabSet().Count(), 2);
    EXPECT_EQ(header.DefaultTabstop(), defaultTab);

    dialog.ModalRunner = Answer<TRtTabDialog>([&](TRtTabDialog& form) {
        // A failed ASSERT leaves just this lambda. The form then counts as rejected, and the test
        // goes on after Execute.
        ASSERT_EQ(ListTexts(*form.TabList), QStringList({"A    2.00 in", "B    1.50 in"}));
        // Each row carries its position in twips, 2 * 1440 = 2880, so the exact value does not
        // have to be read from the rounded text.
        EXPECT_EQ(form.TabList->item(0)->data(Qt::UserRole).toInt(), 2880);
        // A click puts the position into the insert box.
        const QRect first = form.TabList->visualItemRect(form.TabList->item(1));
        // The item's rectangle is in viewport coordinates, so the click has to go to the viewport
        // and not to the list.
        QTest::mouseClick(form.TabList->viewport(), Qt::LeftButton, {}, first.center());
        EXPECT_EQ(form.veInsertTab->text(), "1.50 in");
        form.btnDelete->click();
        EXPECT_EQ(form.TabList->count(), 1);
        EXPECT_EQ(editor->RtfText().FirstPar()->TabSet().Count(), 1);
        // A unit change shows both boxes and the list in the new unit.
        form.veTabDefault->SetUnitType(TRtEditUnit::euCm);
        EXPECT_EQ(DialogUnitType, TRtEditUnit::euCm);
        EXPECT_EQ(form.veInsertTab->text(), "3.81 cm");
        EXPECT_EQ(TRtTabDialog::PositionText(2880), "    5.08 cm");
        form.veTabDefault->SetValue(1134);
        form.btnOk->click();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(header.DefaultTabstop(), 1134);
    // The default tab stop is the letter's own: one undo puts it back, the tab stops stay.
    editor->Undo();
    EXPECT_EQ(header.DefaultTabstop(), defaultTab);
    EXPECT_EQ(editor->RtfText().FirstPar()->TabSet().Count(), 1);
    editor->Redo();
    EXPECT_EQ(header.DefaultTabstop(), 1134);

    dialog.ModalRunner = Answer<TRtTabDialog>([&](TRtTabDialog& form) {
        EXPECT_EQ(form.veTabDefault->text(), "2.00 cm");
        EXPECT_EQ(form.TabList->count(), 1);
        // Deleting works at once too, so the reject that follows does not bring the stop back.
        form.btnDeleteAll->click();
        EXPECT_EQ(form.TabList->count(), 0);
        form.reject();
    });
    dialog.Execute();
    EXPECT_TRUE(editor->RtfText().FirstPar()->TabSet().Empty());
}

// --------------------------------------------------------------------- Symbol

const richtext::TAttr& AttrAt(richtext::TRtCustomRtfEdit& editor, int index) {
    const richtext::TLine& line = *editor.RtfText().FirstPar()->FirstLine();
    // The index counts characters of the first line, so this suits a letter that is still one line
    // long. at() throws when the index is past the end.
    return line.Attrs().at(static_cast<std::size_t>(index));
}

std::string FontOf(richtext::TRtCustomRtfEdit& editor, const richtext::TAttr& attr) {
    // An attribute stores a number, which is the index into the header's font table.
    return editor.RtfText().Header().Fonts().FontNames()[attr.FontNr];
}

TEST_F(WordDialogsTest, SymbolIsInsertedInItsFontAndTypingGoesOnInThePreviousOne) {
    SetFontName(*editor, "Liberation Serif");
    editor->InputString(u"ab");
    const std::string before = FontName(*editor);
    ASSERT_EQ(before, "Liberation Serif");
    TRtSymbolDlg dialog;
    dialog.SetEditBox(editor.get());
    std::string chosen;
    dialog.ModalRunner = Answer<TRtSymbolDialog>([&](TRtSymbolDialog& form) {
        EXPECT_EQ(form.windowTitle(), "Symbol");
        EXPECT_FALSE(form.OKButton->isVisible());
        // The enlargement shows the code of the cell under the mouse.
        form.ShowCell(31, 6);
        EXPECT_EQ(form.CharCode->text(), "255");
        EXPECT_TRUE(form.PaintBox1->isVisible());
        // Another font than the text's.
        for (int i = 0; i < form.cbxFontList->count(); ++i) {
            if (form.cbxFontList->itemText(i).compare(QString::fromStdString(before),
                                                      Qt::CaseInsensitive) == 0)
                continue;
            form.cbxFontList->setCurrentIndex(i);
            break;
        }
        chosen = form.cbxFontList->currentText().toStdString();
        EXPECT_EQ(form.CharacterGrid->font().family().toStdString(), chosen);
        // Row 1, column 1: code 1 * 32 + 1 + 32 = 65, "A".
        const QRect cell = form.CharacterGrid->visualItemRect(form.CharacterGrid->item(1, 1));
        // A click on a cell inserts its character and ends the dialog, so no OK button is needed.
        QTest::mouseClick(form.CharacterGrid->viewport(), Qt::LeftButton, {}, cell.center());
    });
    dialog.Execute();
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(editor->GetPlainText(), u"abA");
    EXPECT_EQ(FontOf(*editor, AttrAt(*editor, 2)), chosen);
    // The caret's font is set back after the insertion. Otherwise the "c" typed next would come
    // out in the symbol's font.
    EXPECT_EQ(FontName(*editor), before);
    editor->InputString(u"c");
    EXPECT_EQ(editor->GetPlainText(), u"abAc");
    EXPECT_EQ(FontOf(*editor, AttrAt(*editor, 3)), before);
}

TEST_F(WordDialogsTest, SymbolDialogInAFontThatIsNotOnScreenSelectsNoFont) {
    SetFontName(*editor, "No Such Font Here");
    TRtSymbolDlg dialog;
    dialog.SetEditBox(editor.get());
    dialog.ModalRunner = Answer<TRtSymbolDialog>([](TRtSymbolDialog& form) {
        // -1 means that nothing is selected in the list. The grid is still given the name, and
        // family() returns the name asked for even when the system draws with another font.
        EXPECT_EQ(form.cbxFontList->currentIndex(), -1);
        EXPECT_EQ(form.CharacterGrid->font().family(), "No Such Font Here");
        form.btnCancel->click();
    });
    dialog.Execute();
    EXPECT_TRUE(editor->GetPlainText().empty());
}

}  // namespace
}  // namespace lks::letters
