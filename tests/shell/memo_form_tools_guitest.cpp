// The letter window's tool panels and the menu items it runs on its editor: Find and
// Replace, the tool bars' visibility, the font dialog and preview, and the Table menu.
#include "addresses/address_data_module.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "letters/dialogs/table_select.h"
#include "letters/font_dialog.h"
#include "letters/memo_form.h"
#include "richtext/editor/qt/find_replace_dialog.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/tool_panel.h"
#include "shell/main_form.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;
using richtext::kToolAlign;
using richtext::kToolStyle;

// Each test starts with the program running and an empty letter, and ends by checking that no "is
// not available" message appeared, so a menu item that is merely turned away makes it fail.
class LetterToolsTest : public testing::ProgramTest {
  protected:
    LetterToolsTest() {
        // The stream closes at the end of this statement, so the settings are on disk before Start
        // reads them.
        std::ofstream(Ini()) << "[OPTIONS]\nConfirm Saved File=0\n";
        Start();
    }
    letters::TMemoForm& Memo() {
        return *dynamic_cast<letters::TMemoForm*>(program->MainWindow().MemoForm());
    }
    richtext::TRtRichText& Editor() { return Memo().RichEditor(); }
    void Trigger(const char* item) { program->MainWindow().MenuAction(item)->trigger(); }
    std::string Plain() { return QString::fromStdU16String(Editor().GetPlainText()).toStdString(); }
    // Looks through the messages shown so far and not just the last one, so a single call at the
    // end covers the whole test.
    bool NotAvailableShown() const {
        for (const auto& m : dialogs.Messages())
            if (m.text.find("is not available") != std::string::npos) return true;
        return false;
    }
};

TEST_F(LetterToolsTest, ThePanelsFollowTheEditorAndTheViewMenu) {
    richtext::TRtToolPanel& main = Memo().MainToolPanel();
    richtext::TRtToolPanel& format = Memo().FormatToolPanel();
    // The links form a ring: the editor knows the main panel, the main panel leads to the format
    // panel, and that one points back to the editor.
    EXPECT_EQ(Editor().RtToolBar(), &main);
    EXPECT_EQ(main.NextToolBar(), &format);
    EXPECT_EQ(format.LinkedEditor(), &Editor());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(format.isVisible());

    // Bold and centre from the format panel, on the selected word; the buttons follow.
    Editor().InputString(u"Dear Ann");
    Editor().SelectText(0, 4);
    // A button is found by its group and its number in it; 2 in the style group is bold, as the
    // check on the attributes confirms.
    format.Button(kToolStyle, 2)->click();
    format.Button(kToolAlign, 4)->click();
    Editor().SetCaretPos(2);
    // Moving the caret in code is followed by this call, which brings the buttons in line with the
    // text at the new place.
    Editor().UpdateAttrDisplay();
    EXPECT_TRUE(Editor().GetCurrentAttr().Style.Contains(richtext::TOneWrtStyle::afsBold));
    EXPECT_TRUE(format.Button(kToolStyle, 2)->isChecked());
    EXPECT_TRUE(format.Button(kToolAlign, 4)->isChecked());
    EXPECT_FALSE(format.Button(kToolAlign, 1)->isChecked());
    // Position 7 is in "Ann", outside the four bold characters, so the bold button has to come up
    // again.
    Editor().SetCaretPos(7);
    Editor().UpdateAttrDisplay();
    EXPECT_FALSE(format.Button(kToolStyle, 2)->isChecked());

    Trigger("MainToolBar1");
    EXPECT_FALSE(main.isVisible());
    Trigger("FormatToolBar1");
    EXPECT_FALSE(format.isVisible());
    Trigger("MainToolBar1");
    EXPECT_TRUE(main.isVisible());
    // The main bar was switched off and on again while the format bar stayed off, so its 0 is the
    // setting to look for.
    std::ifstream ini(Data() / "Larkspur.INI");
    std::stringstream text;
    text << ini.rdbuf();
    EXPECT_NE(text.str().find("Format Tool Bar=0"), std::string::npos);
    EXPECT_FALSE(NotAvailableShown());
}

TEST_F(LetterToolsTest, FindAndReplaceFromTheEditMenu) {
    Editor().InputString(u"one two one");
    Editor().SetCaretPos(0);
    Trigger("Find1");
    richtext::TRtFindReplaceDialog* find = Editor().FindReplaceWindow();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    // One window serves both menu items; after Replace1 further down the same pointer is in
    // replace mode.
    EXPECT_FALSE(find->ReplaceMode());
    // Every caption with a mnemonic has a box to move to, so its "&" is not shown as such.
    for (const QLabel* label : find->findChildren<QLabel*>()) {
        if (label->text().contains('&')) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    }
    find->activateWindow();
    // Keyboard focus works only in an active window, so the key press has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    // The focus is first put on another control, so that finding it in the text box shows that
    // Alt+N moved it there.
    find->findChild<QPushButton*>("FindNext")->setFocus();
    QTest::keyClick(find, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(find->FindEdit().hasFocus());
    find->FindEdit().setText("two");
    find->FindNextClick();
    // "two" takes up positions 4 to 6, and the caret stands behind the match, at 7.
    EXPECT_EQ(Editor().GetCaretCharPos(), 7);
    find->FindEdit().setText("three");
    // The word is not in the text, so a message will come, and its answer has to be ready before
    // the search.
    dialogs.Answer("OK");
    find->FindNextClick();
    EXPECT_EQ(dialogs.Messages().back().text, "Text not found");

    Trigger("Replace1");
    EXPECT_TRUE(find->ReplaceMode());
    find->FindEdit().setText("one");
    find->ReplaceEdit().setText("1");
    // The earlier searches left the caret further on; from 0 both places are ahead of it and both
    // are replaced.
    Editor().SetCaretPos(0);
    find->ReplaceAllClick();
    EXPECT_EQ(Plain(), "1 two 1");
    find->close();
    EXPECT_FALSE(NotAvailableShown());
}

TEST_F(LetterToolsTest, TheTableMenuWorksOnTheCaretsTable) {
    Editor().InputString(u"x");
    // Three columns and two rows: the counts below follow from this, with 3 rows after the
    // insertion and 2 again after the deletion.
    Editor().InsertTable(3, 2, true);
    ASSERT_TRUE(Editor().InTable());
    Trigger("InsertRow1");
    EXPECT_EQ(Editor().GetRowCount(), 3);
    Trigger("DeleteRow1");
    EXPECT_EQ(Editor().GetRowCount(), 2);
    Trigger("SelectRow1");
    // One mark for each of the three cells across. The column below gives 2, one for each row, so
    // a new selection replaces the old marks and does not add to them.
    EXPECT_EQ(Editor().RtfText().MarkCount(), 3);
    Trigger("SelectColumn1");
    EXPECT_EQ(Editor().RtfText().MarkCount(), 2);
    // Takes away the marks left by the column, so that the border items start from the caret
    // alone.
    Editor().RtfText().UnmarkAllParagraphs();
    Trigger("HideRowBorders1");
    EXPECT_EQ(Editor().RtfText().Cursor().Par->Border().Flags & richtext::kBorderTop, 0);
    Trigger("ShowRowBorders1");
    EXPECT_NE(Editor().RtfText().Cursor().Par->Border().Flags & richtext::kBorderTop, 0);
    // The value is noted and compared, so the test holds whether the gridlines start switched on
    // or off.
    const bool grid = Editor().RtfText().View().ShowGridlines;
    Trigger("Gridlines1");
    EXPECT_NE(Editor().RtfText().View().ShowGridlines, grid);
    EXPECT_FALSE(NotAvailableShown());
}

// The format panel's table button picks the size on the grid and inserts the table.
TEST_F(LetterToolsTest, TheTableButtonInsertsATableOfThePickedSize) {
    Editor().InputString(u"Order");
    Memo().SetModalRunner([](QDialog& dialog) {
        auto* picker = dynamic_cast<letters::TRtTableSelect*>(&dialog);
        if (picker == nullptr) return int(QDialog::Rejected);
        const int cell = picker->CellSize();
        // The point is the middle of the third cell across and the second down. With a cell of 20
        // it is (50, 30), well inside 40 to 59 and 20 to 39, which gives 3 columns and 2 rows.
        picker->TrackTo(QPoint(3 * cell - cell / 2, 2 * cell - cell / 2));
        return int(QDialog::Accepted);
    });
    auto* button = Memo().FormatToolPanel().findChild<QToolButton*>("RTI_TABLE");
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(Editor().InTable());
    EXPECT_EQ(Editor().GetRowCount(), 2);
    EXPECT_EQ(Editor().GetColumnCount(), 3);
    EXPECT_FALSE(NotAvailableShown());
}

TEST_F(LetterToolsTest, TheFontDialogAndThePreviewSetTheSelectionsFont) {
    // The names come from the fonts the platform really has, so the test does not depend on a
    // particular one being installed.
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    const QString& family = families.back();
    Editor().InputString(u"Dear Ann");
    Editor().SelectText(0, 4);
    Memo().SetModalRunner([&](QDialog& dialog) {
        auto* fonts = dynamic_cast<letters::TLetterFontDialog*>(&dialog);
        if (fonts == nullptr) return int(QDialog::Rejected);
        QFont font(family, 18);
        font.setItalic(true);
        // The font is set in the dialog's own font chooser and Accepted is returned directly, so
        // no button has to be found and clicked.
        fonts->Fonts().setCurrentFont(font);
        return int(QDialog::Accepted);
    });
    Trigger("FontDialogCtrlShiftF1");
    // The caret goes back into "Dear" so that the attributes read are those of the changed word.
    Editor().SetCaretPos(2);
    EXPECT_EQ(Editor().GetCurrentAttr().Size, 18);
    EXPECT_TRUE(Editor().GetCurrentAttr().Style.Contains(richtext::TOneWrtStyle::afsItalic));

    const QString& other = families.front();
    // Start 5 and length 3 select "Ann", which the first dialog did not touch.
    Editor().SelectText(5, 3);
    Memo().SetModalRunner([&](QDialog& dialog) {
        // The list is found by its object name; a dialog without one is rejected, and the check on
        // the font would then fail.
        auto* list = dialog.findChild<QListWidget*>("FontList");
        if (list == nullptr) return int(QDialog::Rejected);
        list->setCurrentItem(list->findItems(other, Qt::MatchExactly).front());
        return int(QDialog::Accepted);
    });
    Trigger("FontPreview1");
    Editor().SetCaretPos(7);
    EXPECT_EQ(Editor().GetAttrControl().FontName(), other.toStdString());
    EXPECT_FALSE(NotAvailableShown());
}

}  // namespace
}  // namespace lks::shell
