// The office-label window: the sheet map's clicks, fill all and clear, sequential-number fields,
// the layouts of each kind saved, listed and loaded again, and the Labels tab's list opening the
// window in the program as wired.
#include "tabledb/session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "labels/office_label_layouts.h"
#include "letters/dialogs/symbol_dialog.h"
#include "letters/editor_frame.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/find_replace_dialog.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/tool_panel.h"
#include "shell/labels/office_label_commands.h"
#include "shell/labels/office_label_forms.h"
#include "shell/main_form.h"
#include "shell/program_window.h"
#include "tests/shell/gui_app_support.h"
#include "tests/shell/util_label_form_support.h"

namespace lks::shell {
namespace {

namespace fs = std::filesystem;

// The tests open the label window for a kind number, act on it through its methods, menu items and
// keys, and then check the panels, the sheet, the editor's text or the files written. Answers must
// be ready before the action that needs them: message boxes, name prompts and file choices take
// theirs from a queue, while the window's own dialogs are handed to the `modal` callback, whose
// return value serves as the dialog's result. The last test builds the whole program instead and
// reaches the same window from the Labels tab.
const QColor kWhite(Qt::white);
// The colour of a panel whose position was free and has just been given text, by a click or by
// fill all.
const QColor kSilver(0xC0, 0xC0, 0xC0);
// The colour after a position already in use is given new text, so the user can see that the
// second click was taken.
const QColor kGrey(0x80, 0x80, 0x80);

class UtilLabelFormTest : public ::testing::Test {
  protected:
    // The test framework builds a new fixture object for each test, so settings changed in one are
    // not carried to the next.
    testing::OfficeLabelFixture office;
};

TEST_F(UtilLabelFormTest, TheSizeShowsOnlyTheDigitsThatCount) {
    // Whole numbers lose their decimals, so 2 is not shown as 2.00. The metric row is the same
    // label as the one before it: 1.5 x 25.4 = 38.1 and 4 x 25.4 = 101.6.
    const struct {
        int kind;
        bool metric;
        const char* text;
    } cases[] = {
        {0, false, "2.75\" High x 2.75\" Wide"},
        {1, false, "2\" High x 2.69\" Wide"},
        {2, false, "1.5\" High x 4\" Wide"},
        {2, true, "38.1mm High x 101.6mm Wide"},
    };
    for (const auto& c : cases) {
        // The unit is set before the window opens, because the size is read as soon as it has
        // opened.
        office.globals.MetricMode = c.metric;
        TUtilLabelForm& form = office.Open(c.kind);
        EXPECT_EQ(form.findChild<QLabel*>("lblDimensions")->text(), c.text);
    }
}

// The window fits a 1024 by 700 screen whole, and opens centred on the screen when it fits
// (maximised when it does not), never partly off the screen.
TEST_F(UtilLabelFormTest, TheWindowFitsASmallScreenAndOpensCentred) {
    TUtilLabelForm& form = office.Open(0);
    EXPECT_TRUE(testing::FitsASmallScreenAndStandsCentred(form));
}

TEST_F(UtilLabelFormTest, TheMapShowsTheSheetAndClicksAssignAndFreePositions) {
    TUtilLabelForm& form = office.Open(0);
    ASSERT_TRUE(form.Usable());
    EXPECT_EQ(form.windowTitle(), "Print miscellaneous Office Labels");
    EXPECT_EQ(form.Sheet().Count(), 9);
    // The panel's name ends in its position: the nine positions 0 to 8 are pnl100 to pnl108, so
    // pnl104 exists and pnl109 would be a tenth.
    ASSERT_NE(form.findChild<QWidget*>("pnl104"), nullptr);
    EXPECT_EQ(form.findChild<QWidget*>("pnl109"), nullptr);
    EXPECT_EQ(form.findChild<QLabel*>("lblDimensions")->text(), "2.75\" High x 2.75\" Wide");

    office.Write("Backup Disk One\nWeekly");
    // A click gives the editor's present text to the position. The caption comes from the first
    // line alone, cut after 8 characters (2.75 x 3 = 8.25), and the space counts as one of them.
    form.PanelClick(4);
    EXPECT_EQ(form.PanelCaption(4), "Backup D");  // Round(2.75 x 3) characters
    EXPECT_EQ(form.PanelColor(4), kSilver);
    EXPECT_TRUE(form.Sheet().Position(4).inUse);
    // This is a copy, so it still holds the old text when the next click overwrites the
    // position's.
    const std::string first = form.Sheet().Position(4).text;
    office.Write("Second");
    // A second click does not free the position; it replaces the text. Freeing takes the double
    // click below.
    form.PanelClick(4);
    EXPECT_EQ(form.PanelColor(4), kGrey);
    EXPECT_EQ(form.PanelCaption(4), "Second");
    EXPECT_NE(form.Sheet().Position(4).text, first);
    form.PanelDblClick(4);
    EXPECT_EQ(form.PanelColor(4), kWhite);
    EXPECT_EQ(form.PanelCaption(4), "");
    EXPECT_FALSE(form.Sheet().Position(4).inUse);

    // Fill all with an empty first line: the second line captions the empty panels.
    form.PanelClick(0);
    // Position 0 was clicked while the editor still held \"Second\", so it keeps that text; only
    // the fill uses what is written here.
    office.Write("\nArchive 2026");
    form.EntireCMDClick();
    EXPECT_TRUE(form.FillAllMode());
    // Filling all passes over positions already in use, so text the user placed by hand survives.
    EXPECT_EQ(form.PanelCaption(0), "Second");
    // The expected caption is \"Archive 2026\" cut to 8 characters, so its last character is the
    // space.
    for (int position = 1; position < 9; ++position) {
        EXPECT_EQ(form.PanelCaption(position), "Archive ") << position;
        EXPECT_EQ(form.PanelColor(position), kSilver) << position;
        EXPECT_TRUE(form.Sheet().Position(position).inUse) << position;
    }
    form.ClearAllCMDClick();
    for (int position = 0; position < 9; ++position) {
        EXPECT_EQ(form.PanelCaption(position), "");
        EXPECT_EQ(form.PanelColor(position), kWhite);
    }
    EXPECT_FALSE(form.Sheet().AnyInUse());
    // With no position in use, printing stops at a message and returns false, so its answer must
    // be waiting before the call.
    office.dialogs.Answer("OK");
    EXPECT_FALSE(form.PrintCMDClick());
    EXPECT_EQ(office.dialogs.Messages().back().text, "Select a label to print");
}

TEST_F(UtilLabelFormTest, TheSequentialNumberDialogInsertsAField) {
    TUtilLabelForm& form = office.Open(3);
    // The callback runs when the command opens its dialog. Casting to a reference throws when it
    // is some other dialog, so a wrong one cannot pass unnoticed.
    office.modal = [](QDialog& dialog) {
        auto& numbers = dynamic_cast<TSeqNumsForm&>(dialog);
        EXPECT_EQ(numbers.Number(), 0);
        EXPECT_EQ(numbers.Digits(), 4);
        numbers.NumberEdit().setText("7");
        numbers.DigitsBox().setValue(3);
        // The preview pads the number with zeros to the chosen digits: 7 with 3 digits gives 007.
        EXPECT_EQ(numbers.Preview(), "007");
        return static_cast<int>(QDialog::Accepted);
    };
    form.SequentialNumbers1Click();
    // The window takes over both values once the dialog is accepted.
    EXPECT_EQ(form.NextSequenceNumber(), 7);
    EXPECT_EQ(form.SequenceDigits(), 3);
    // The field shows as many "#" as the digit count had before the dialog.
    EXPECT_NE(QString::fromStdU16String(form.Editor().GetPlainText()).indexOf("<<####>>"), -1);
}

// The picture command starts in the logo folder and remembers the folder chosen for the
// window only: the program's logo folder stays.
TEST_F(UtilLabelFormTest, APictureGoesInAtTheCaretHalfAnInchWide) {
    TUtilLabelForm& form = office.Open(10);
    // The picture is twice as wide as it is high, so the two expected sizes below also show that
    // its proportions are kept.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    fs::create_directories(office.scratch / "Pictures");
    const std::string file = (office.scratch / "Pictures" / "logo.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    const std::string logos = office.globals.LogosDir;
    // For a file dialog the queued answer is the path chosen.
    office.dialogs.Answer(file);
    ASSERT_TRUE(form.PictureCMDClick());
    EXPECT_EQ(office.dialogs.FileRequests().back().folder, logos);
    const std::string rtf = form.Editor().GetAsString();
    EXPECT_NE(rtf.find("\\pict"), std::string::npos) << rtf.substr(0, 400);
    // RTF gives these sizes in twips, 1440 to the inch: 720 is half an inch, and the height
    // follows as 720 x 20 / 40 = 360.
    EXPECT_NE(rtf.find("\\picwgoal720"), std::string::npos);
    EXPECT_NE(rtf.find("\\pichgoal360"), std::string::npos);
    EXPECT_EQ(office.globals.LogosDir, logos);
    EXPECT_EQ(form.PictureFolder(), (office.scratch / "Pictures").string());
    // The second dialog is cancelled, yet its request shows that it opened in the folder of the
    // first choice.
    office.dialogs.Answer("Cancel");
    EXPECT_FALSE(form.PictureCMDClick());
    EXPECT_EQ(office.dialogs.FileRequests().back().folder, form.PictureFolder());

    // A file that is no picture says so and changes nothing.
    const std::string text = (office.scratch / "Pictures" / "note.png").string();
    {
        // The inner block closes the stream, so the text is on disk before the window tries to
        // read it. The name ends in .png, so only the content gives the file away.
        std::ofstream out(text);
        out << "not a picture";
    }
    // The whole RTF is compared, so a change in formatting would show as well as one in the text.
    const std::string before = form.Editor().GetAsString();
    office.dialogs.Answer("OK");
    EXPECT_FALSE(form.InsertPictureFile(text));
    EXPECT_EQ(form.Editor().GetAsString(), before);
}

// The editor sits in the label's box between its rulers, the size of the label; the format
// panel holds the label's tools only.
TEST_F(UtilLabelFormTest, TheEditorIsTheLabelBetweenItsRulers) {
    TUtilLabelForm& form = office.Open(10);  // 3.5" x 2"
    form.show();
    // Lets the pending show and layout events run first; the sizes and positions read below are
    // final only after that.
    QApplication::processEvents();
    auto& editor = form.RichEditor();
    // Inches become pixels through the window's own resolution: at 96 dots per inch the editor is
    // 336 by 192.
    EXPECT_EQ(editor.width(), std::lround(form.logicalDpiX() * 3.5));
    EXPECT_EQ(editor.height(), std::lround(form.logicalDpiY() * 2.0));
    auto* ruler = form.findChild<QWidget*>("RtRuler1");
    auto* vertical = form.findChild<QWidget*>("RtVertRuler1");
    ASSERT_TRUE(ruler != nullptr && vertical != nullptr);
    EXPECT_TRUE(ruler->isVisible() && vertical->isVisible());
    EXPECT_EQ(ruler->parentWidget()->objectName(), "pnlLabel");
    EXPECT_EQ(vertical->parentWidget()->objectName(), "pnlLabel");
    // Qt's right() and bottom() name the last pixel inside a rectangle, so adding 1 gives the
    // editor's first column or row. Ruler and editor must touch without a gap or an overlap.
    EXPECT_EQ(vertical->geometry().right() + 1, editor.geometry().left());
    EXPECT_EQ(ruler->geometry().bottom() + 1, editor.geometry().top());
    for (const char* tool :
         {"RTI_LEFT", "RTI_CENTER", "RTI_JUSTIFIED", "RTI_RIGHT", "RTI_BOLD", "RTI_ITALIC",
          "RTI_UNDER", "RTI_CUT", "RTI_COPY", "RTI_PASTE", "UndoCMD", "RTI_SelAll", "RTI_HideSel"})
        EXPECT_NE(form.FormatToolPanel().findChild<QToolButton*>(tool), nullptr) << tool;
    for (const char* combo : {"cmboFontName", "cmboFontSize", "cmboFontColor"})
        EXPECT_NE(form.FormatToolPanel().findChild<QComboBox*>(combo), nullptr) << combo;
    EXPECT_EQ(form.FormatToolPanel().findChild<QToolButton*>("RTI_TABLE"), nullptr);
    // The window itself has been shown, so false here means that the panel is hidden and not
    // merely waiting for its window.
    EXPECT_EQ(form.findChild<QWidget*>("pnlMainTool")->isVisible(), false);
}

// The menu's word-processor items and the editor's keys reach the label's editor.
TEST_F(UtilLabelFormTest, MenuItemsAndKeysActOnTheLabel) {
    TUtilLabelForm& form = office.Open(10);
    form.show();
    office.Write("Storage Room");
    auto& editor = form.RichEditor();

    form.findChild<QAction*>("Find1")->trigger();
    // The search window does not block: the menu action returns while it is open, which is why it
    // can be inspected and closed here.
    ASSERT_NE(editor.FindReplaceWindow(), nullptr);
    EXPECT_TRUE(editor.FindReplaceWindow()->isVisible());
    editor.FindReplaceWindow()->close();
    form.findChild<QAction*>("Replace1")->trigger();
    // Replace goes through the same window that Find uses, so it must become visible again after
    // being closed.
    EXPECT_TRUE(editor.FindReplaceWindow()->isVisible());
    editor.FindReplaceWindow()->close();

    // Insert > Symbol: a click in the grid puts the character at the caret.
    editor.SetCaretPos(0);
    office.modal = [](QDialog& dialog) {
        auto* form = dynamic_cast<letters::TRtSymbolDialog*>(&dialog);
        EXPECT_NE(form, nullptr);
        // The cast to a pointer gives null for another dialog; returning 0, the value of Rejected,
        // then ends it without inserting anything.
        if (form == nullptr) return 0;
        // Row 1, column 1: code 65, "A".
        form->CharacterGrid->setCurrentCell(1, 1);
        form->InsertCurrent();
        return int(QDialog::Accepted);
    };
    form.findChild<QAction*>("Symbol1")->trigger();
    // The caret stood at 0, so the character comes before the text. Trimming removes a line break
    // at the end, if there is one.
    EXPECT_EQ(QString::fromStdU16String(editor.GetPlainText()).trimmed(), "AStorage Room");

    // Ctrl+B on the selection, Ctrl+E centres the paragraph.
    editor.SelectText(0, 4);
    // Bold applies to the four selected characters, and the caret is then put among them at 2 to
    // read the style there. Centring applies to the paragraph and appears in the RTF as \\qc.
    QTest::keyClick(&editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_E, Qt::ControlModifier);
    editor.SetCaretPos(2);
    EXPECT_TRUE(editor.GetAttrAtCaret().Style.Contains(richtext::TOneWrtStyle::afsBold));
    EXPECT_NE(editor.GetAsString().find("\\qc"), std::string::npos);

    // A right click in the text offers the edit commands.
    QTest::mouseClick(&editor, Qt::RightButton, {}, QPoint(40, 10));
    // A simulated mouse click sends only the press and the release. The request for a context menu
    // normally comes from the platform, so the test sends it itself.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(40, 10),
                              editor.mapToGlobal(QPoint(40, 10)));
    QApplication::sendEvent(&editor, &request);
    auto* popup = form.findChild<QMenu*>("pupUtility");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // The click was on text, so the menu meant for pictures must stay hidden.
    EXPECT_FALSE(form.Frame().GraphicPopup().isVisible());
    QStringList items;
    // Separators are left out, so the list below fixes the commands and their order but not their
    // grouping.
    for (QAction* action : popup->actions())
        if (!action->isSeparator()) items << action->objectName();
    EXPECT_EQ(items.join(","), "Undo1,Cut1,Copy1,Paste1,SelectAll1,Find1,Replace1");
    popup->close();
}

// With the international character set in use, a font chosen in the panel is tagged with it.
TEST_F(UtilLabelFormTest, AFontChosenTakesTheInternationalCharacterSet) {
    // Both settings are made before the window opens, and the number is expected unchanged in the
    // RTF as \\fcharset204.
    office.globals.UseInternationalCharSet = true;
    office.globals.InternationalCharSet = 204;
    TUtilLabelForm& form = office.Open(10);
    office.Write("Sklad");
    form.RichEditor().SelectText(0, 5);
    auto* fonts = form.FormatToolPanel().findChild<QComboBox*>("cmboFontName");
    const int serif = fonts->findText("DejaVu Serif");
    // findText returns -1 when the font is not installed, and the test then stops instead of
    // choosing an invalid entry.
    ASSERT_GE(serif, 0);
    fonts->setCurrentIndex(serif);
    // Qt emits activated only when a user chooses an entry, not when code sets the index, so the
    // test emits it to stand for the choice.
    emit fonts->activated(serif);
    const std::string rtf = form.Editor().GetAsString();
    EXPECT_NE(rtf.find("\\fcharset204 DejaVu"), std::string::npos) << rtf.substr(0, 300);
}

TEST_F(UtilLabelFormTest, TheTextStaysWithinTheLabelsHeight) {
    TUtilLabelForm& form = office.Open(6);  // file folder labels, 0.666 in high
    office.Write("One");
    // Each line typed on its own: those that no longer fit are refused.
    for (const char16_t* line : {u"\rTwo", u"\rThree", u"\rFour", u"\rFive", u"\rSix"})
        form.Editor().InputString(line);
    // A line is typed with a single carriage return, but the plain text gives each break back as a
    // carriage return and a line feed.
    const QStringList lines = QString::fromStdU16String(form.Editor().GetPlainText()).split("\r\n");
    // The height is 0.666 x 72, about 48 points, which holds only a few lines. The range allows
    // for different font heights, while all six lines would be too many under any of them.
    EXPECT_GE(lines.size(), 2);
    EXPECT_LE(lines.size(), 4);
    EXPECT_EQ(lines[0], "One");
}

TEST_F(UtilLabelFormTest, TheViewMenuSetsTheToolbarAndKeepsTheSetting) {
    TUtilLabelForm& form = office.Open(1);
    auto* item = form.findChild<QAction*>("ToolbarIconsOnly1");
    ASSERT_NE(item, nullptr);
    item->trigger();
    // The choice is checked in the running program's settings and in the settings file, which is
    // written while the window is still open.
    EXPECT_EQ(office.globals.UtilityLabelToolBar, 1);
    EXPECT_EQ(form.findChild<QToolButton*>("PrintCMD")->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_NE(
        lks::testing::ReadText(office.scratch / "Larkspur.INI").find("Utility Label Tool Bar=1"),
        std::string::npos);
    // A second choice must replace the first, and the buttons follow at once without the window
    // being opened again.
    form.findChild<QAction*>("ToolbarCaptionsOnly1")->trigger();
    EXPECT_EQ(form.findChild<QToolButton*>("PrintCMD")->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

TEST_F(UtilLabelFormTest, ClosingAModifiedLabelOffersToSaveItsLayout) {
    TUtilLabelForm& form = office.Open(7);
    // Opening alone must not mark the text as changed, or closing an untouched window would ask to
    // save it.
    EXPECT_FALSE(form.Editor().Modified());
    office.Write("Hello, my name is");
    ASSERT_TRUE(form.Editor().Modified());
    // Two answers are needed: Yes to the question on closing, then the name for the layout.
    office.dialogs.Answer("Yes");
    office.dialogs.AnswerInput(true, "Badge");
    form.close();
    EXPECT_EQ(office.dialogs.Messages().back().text,
              "Do you want to save this Label Layout first?");
    // The file name is the layout's name, a tilde and the kind number; kind 7 gives Badge~7.lut.
    EXPECT_TRUE(fs::exists(fs::path(office.globals.LayoutsDir) / "Badge~7.lut"));
}

// Layouts are saved per kind under the layouts folder, listed only for their kind, and the
// last one comes back when the window opens again, however long the folder's path.
TEST(UtilLabelLayouts, LayoutsAreSavedListedAndLoadedPerKind) {
    // This test builds its own fixture because it needs a folder with a very long name, which the
    // shared fixture class does not pass.
    testing::OfficeLabelFixture office("Layouts of a user whose home folder has a very long name " +
                                       std::string(60, 'h'));
    // Makes sure that the path really is long; without this the test could pass while proving
    // nothing about long paths.
    ASSERT_GT(office.globals.LayoutsDir.size(), 100u);
    TUtilLabelForm& form = office.Open(5);
    office.Write("Mix tape");
    office.dialogs.AnswerInput(true, "Mixes");
    ASSERT_TRUE(form.SaveLayoutCMDClick());
    EXPECT_EQ(office.dialogs.Calls().back().message, "Enter a Name for the Current Layout");
    const fs::path saved = fs::path(office.globals.LayoutsDir) / "Mixes~5.lut";
    EXPECT_TRUE(fs::exists(saved));
    // The last layout is remembered for each kind by its file name, without the folder.
    EXPECT_EQ(office.table.LastLayout(5), "Mixes~5.lut");
    EXPECT_TRUE(fs::exists(office.globals.ConfigDir + "UtilData.cfg"));
    // Saving clears the mark for changes, so closing now would not ask again.
    EXPECT_FALSE(form.Editor().Modified());

    // The same name again asks before it overwrites; No keeps the file.
    office.dialogs.AnswerInput(true, "Mixes");
    // No at the overwrite question makes the whole save return false, so the caller can tell it
    // from a finished one.
    office.dialogs.Answer("No");
    EXPECT_FALSE(form.SaveLayoutCMDClick());
    EXPECT_EQ(office.dialogs.Calls().back().caption1, "Mixes");
    EXPECT_EQ(office.dialogs.Messages().back().text, "Do you want to overwrite \"Mixes\"?\r\n");
    EXPECT_EQ(office.dialogs.Messages().back().title, "FIle Exists");

    // Kind 6 has none.
    TUtilLabelForm& other = office.Open(6);
    // The folder does hold Mixes~5.lut, so the message shows that layouts are sorted out by the
    // number after the tilde.
    office.dialogs.Answer("OK");
    EXPECT_FALSE(other.LoadLayoutCMDClick());
    EXPECT_EQ(office.dialogs.Messages().back().title, " Layouts Not Available for this Envelope");

    // Kind 5 again: the last layout is loaded at once, and the list offers it.
    labels::TlblUT reread(office.globals.ConfigDir, office.dialogs);
    // A new object reads the record from the configuration folder, which proves that it reached
    // the disk and does not live only in the fixture's table.
    EXPECT_EQ(reread.LastLayout(5), "Mixes~5.lut");
    TUtilLabelForm& again = office.Open(5);
    EXPECT_EQ(QString::fromStdU16String(again.Editor().GetPlainText()).trimmed(), "Mix tape");
    EXPECT_EQ(again.LastLayoutPath(), saved.string());
    // Changes the text so that the load below has something to undo; otherwise the final
    // comparison would pass even if nothing were loaded.
    office.Write("Changed");
    office.modal = [](QDialog& dialog) {
        auto& list = dynamic_cast<TUTLayoutListForm&>(dialog);
        EXPECT_EQ(list.Status(), "Active Label:  Audio Tape 1.6\" x 3.5\" (5198)");
        EXPECT_EQ(list.List().count(), 1);
        list.List().setCurrentRow(0);
        list.LoadSelected();
        // LoadSelected ends the dialog itself, so its own result is handed back. A fixed Accepted
        // would hide a load that did not happen.
        return dialog.result();
    };
    ASSERT_TRUE(again.LoadLayoutCMDClick());
    EXPECT_EQ(QString::fromStdU16String(again.Editor().GetPlainText()).trimmed(), "Mix tape");
    // Loading replaces the changed text and clears the mark, so the layout just loaded is not
    // offered for saving.
    EXPECT_FALSE(again.Editor().Modified());
}

TEST(UtilLabelLayouts, TheLayoutListDeletesAfterAsking) {
    testing::OfficeLabelFixture office;
    // The content does not matter, since these files are listed and deleted but never loaded.
    for (const char* name : {"One~2.lut", "Two~2.lut"})
        lks::testing::WriteText(fs::path(office.globals.LayoutsDir) / name, "x");
    TUTLayoutListForm list(labels::ListOfficeLayouts(office.globals.LayoutsDir, 2), "Disk",
                           office.dialogs);
    office.dialogs.Answer("OK");
    // No row is selected yet, so the command only asks for a choice; its answer was queued just
    // before.
    list.LoadSelected();
    EXPECT_EQ(office.dialogs.Messages().back().text, "Select a Layout first");
    list.List().setCurrentRow(1);
    office.dialogs.Answer("Yes");
    list.DeleteSelected();
    // The question shows the name as the user gave it, without the tilde, the kind and the
    // extension.
    EXPECT_EQ(office.dialogs.Messages().back().text, "Delete Two?");
    EXPECT_FALSE(fs::exists(fs::path(office.globals.LayoutsDir) / "Two~2.lut"));
    // The entry must leave the list together with its file, so that it cannot be chosen again.
    EXPECT_EQ(list.List().count(), 1);
}

// The program as wired: the Labels tab lists the office labels of the unit setting, and
// choosing one opens the window on that kind.
TEST(OfficeLabelProgram, TheLabelsTabOpensTheOfficeLabelWindow) {
    // A Qt application object must exist before the first widget is made; these tests of the whole
    // program have no fixture to see to it.
    testing::EnsureQtApp();
    lks::testing::ScratchFolder scratch;
    fs::create_directories(scratch / "Larkspur");
    fs::create_directories(scratch / "config");
    ScriptedShellDialogs dialogs;
    ProgramPlaces places;
    // The folders are given with a trailing slash, the form in which the program is handed them.
    places.dataDir = (scratch / "Larkspur").string() + "/";
    places.configDir = (scratch / "config").string() + "/";
    places.stateDir = (scratch / "state").string() + "/";
    places.programFile = "/usr/bin/larkspur";
    {
        // The inner block ends the program before the clean-up after it and before the scratch
        // folder and the dialogs it uses go away.
        ProgramWindow program(places, dialogs);
        TMainForm& form = program.MainWindow();
        form.show();
        form.FormActivate();
        form.SelectTab(MainTab::Labels);
        auto* list = form.findChild<QComboBox*>("cbMisc");
        ASSERT_NE(list, nullptr);
        // The first entry is NONE and the other 19 are labels, so an entry stands one place after
        // its kind: entry 11 carries kind 10. The kind is read from the entry's data, not from its
        // place.
        ASSERT_EQ(list->count(), 20);
        EXPECT_EQ(list->itemText(0), "NONE");
        EXPECT_EQ(list->itemText(11), "Business Card 3.5\" x 2\" (xx71)");
        EXPECT_EQ(list->itemData(11).toInt(), 10);
        auto* commands = form.findChild<OfficeLabelCommands*>("OfficeLabelCommands");
        ASSERT_NE(commands, nullptr);
        list->setCurrentIndex(11);
        // Setting the index from code does not emit this signal, so the test emits it as a user's
        // choice would.
        emit list->activated(11);
        ASSERT_NE(commands->Window(), nullptr);
        EXPECT_EQ(commands->Window()->Kind(), 10);
        EXPECT_EQ(commands->CurrentKind(), 10);
        EXPECT_TRUE(commands->Window()->isVisible());

        form.Environment().globals.MetricMode = true;
        // The list does not follow the unit setting by itself here; it is filled again after the
        // change.
        form.FillOfficeLabelList();
        // NONE and the 8 metric kinds, 19 to 26, make 9 entries. Here the place in the list is far
        // from the kind, so entry 8 opening kind 26 shows that the entry's data decides.
        ASSERT_EQ(list->count(), 9);
        EXPECT_EQ(list->itemData(1).toInt(), 19);
        EXPECT_EQ(list->itemData(8).toInt(), 26);
        emit list->activated(8);
        EXPECT_EQ(commands->Window()->Kind(), 26);
        EXPECT_EQ(commands->Window()->Sheet().Count(), 4);
    }
    // The table session is reached through a global function and outlives the program, so its
    // passwords are removed for the tests that follow in the same process.
    tabledb::Session().RemoveAllPasswords();
}

}  // namespace
}  // namespace lks::shell
