// The self-building toolbar: the buttons its sets ask for, the rows it lays them out in, and
// the commands and choices it sends to a linked editor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/tool_bar.h"
#include "tests/qt_test_application.h"

namespace lks::richtext {
namespace {

// Records what the toolbar sends.
class Recorder final : public TRtToolTarget {
  public:
    void ExecuteToolCommand(const void*, uint8_t& kind, std::string_view name, int group,
                            int number, int) override {
        commands.push_back({kind, std::string(name), group, number});
        kind = 0;
    }
    void ApplyToolSelection(const void*, uint8_t& kind, std::string_view text,
                            int number) override {
        selections.push_back({kind, std::string(text), 0, number});
        kind = 0;
    }
    struct Sent {
        int kind;
        std::string text;
        int group;
        int number;
    };
    std::vector<Sent> commands;
    std::vector<Sent> selections;
};

int Count(const TRtToolBar& bar, int group) {
    int n = 0;
    for (const auto& e : bar.Icons()) n += e.Group == group ? 1 : 0;
    return n;
}

TEST(ToolBar, TheSetsChooseTheButtons) {
    testing::TestApplication();
    TRtToolBar bar;
    EXPECT_EQ(Count(bar, kToolStyle), 3);  // bold, italic, underline by default
    EXPECT_EQ(Count(bar, kToolAlign), 4);
    using T = TRtTbIcon5;
    TwpTbIcons5 all;
    for (int i = 0; i <= static_cast<int>(T::SelBBottom); ++i) all.Include(static_cast<T>(i));
    bar.SetTableIcons(all);
    EXPECT_EQ(Count(bar, kToolTable), 17);
    ASSERT_NE(bar.ButtonOf(kToolTable, 15), nullptr);
    EXPECT_EQ(bar.ButtonOf(kToolTable, 15)->objectName(), "RTI_BON");
    EXPECT_EQ(bar.ButtonOf(kToolTable, 15)->toolTip(), "All borders on");
    bar.SetTableIcons({});
    EXPECT_EQ(Count(bar, kToolTable), 0);
    EXPECT_EQ(bar.ButtonOf(kToolTable, 15), nullptr);
    QComboBox* fonts = bar.Combo(TRtTbListbox::SelFontName);
    ASSERT_NE(fonts, nullptr);
    bar.SetShowFont(true);
    EXPECT_EQ(fonts->itemData(0, Qt::FontRole).value<QFont>().family(), fonts->itemText(0));
    bar.InitButtons();
    EXPECT_EQ(Count(bar, kToolView), 8);
    EXPECT_EQ(Count(bar, kToolStyle), 0);
    EXPECT_EQ(bar.Combo(TRtTbListbox::SelFontName), nullptr);
}

TEST(ToolBar, AGroupThatDoesNotFitMovesWholeToTheNextRow) {
    testing::TestApplication();
    TRtToolBar bar;
    bar.SetListBoxes({});
    using E = TRtTbIcon4;
    bar.SetEditIcons({E::SelUndo, E::SelCopy, E::SelCut, E::SelPaste, E::SelSelAll, E::SelHideSel,
                      E::SelFind, E::SelReplace, E::SelSpellCheck});
    bar.SetActionIcons({});
    bar.show();
    // Room for the style and alignment groups and two edit buttons on the first row.
    bar.resize(2000, bar.height());
    bar.ArrangeButtons();
    int alignEnd = 0;
    for (const auto& e : bar.Icons())
        if (e.Group == kToolAlign) alignEnd = std::max(alignEnd, e.Button->x() + e.Button->width());
    const int twoEdits = bar.ButtonOf(kToolEdit, 9)->width() + bar.ButtonOf(kToolEdit, 4)->width();
    bar.resize(alignEnd + bar.WidthBetweenGroups() + twoEdits + 8, bar.height());
    bar.ArrangeButtons();
    // The edit group starts a row of its own: its first button is left of the alignment
    // buttons, on a lower row.
    QToolButton* undo = bar.ButtonOf(kToolEdit, 9);
    QToolButton* left = bar.ButtonOf(kToolAlign, 1);
    for (const auto& e : bar.Icons())
        if (e.Group == kToolEdit) {
            EXPECT_GT(e.Button->y(), left->y());
        }
    EXPECT_LT(undo->x(), 20);
    bar.SetKeepGroupsTogether(false);
    bar.ArrangeButtons();
    bool someOnAlignRow = false;
    for (const auto& e : bar.Icons())
        if (e.Group == kToolEdit && e.Button->y() == left->y()) someOnAlignRow = true;
    EXPECT_TRUE(someOnAlignRow);
}

TEST(ToolBar, ButtonsAndCombosSendTheirCommands) {
    testing::TestApplication();
    Recorder editor;  // outlives the bar linked straight to it
    TRtToolBar bar;
    bar.AttachEditor(&editor);
    QToolButton* bold = bar.ButtonOf(kToolStyle, 2);
    bold->click();
    ASSERT_EQ(editor.commands.size(), 1u);
    EXPECT_EQ(editor.commands[0].kind, selIconDown);
    EXPECT_EQ(editor.commands[0].text, "RTI_BOLD");
    bold->click();
    EXPECT_EQ(editor.commands[1].kind, selIconUp);
    // The alignment buttons are one radio group.
    bar.ButtonOf(kToolAlign, 4)->click();
    EXPECT_TRUE(bar.ButtonOf(kToolAlign, 4)->isChecked());
    EXPECT_FALSE(bar.ButtonOf(kToolAlign, 1)->isChecked());
    bar.ButtonOf(kToolAlign, 4)->click();
    EXPECT_TRUE(bar.ButtonOf(kToolAlign, 4)->isChecked());
    // A size that is not a number sends 1.
    QComboBox* size = bar.Combo(TRtTbListbox::SelFontSize);
    ASSERT_NE(size, nullptr);
    size->setEditable(true);
    size->setEditText("big");
    bar.ItemClick(size);
    ASSERT_EQ(editor.selections.size(), 1u);
    EXPECT_EQ(editor.selections[0].kind, selFontSize);
    EXPECT_EQ(editor.selections[0].number, 1);
    // The editor's values show in the combo boxes.
    bar.UpdateComboValue(selFontSize, {}, 13);
    EXPECT_EQ(size->currentText(), " 13");
    bar.SelectButton(0, kToolStyle, 3);
    EXPECT_TRUE(bar.ButtonOf(kToolStyle, 3)->isChecked());
    bar.EnableButton(0, kToolStyle, -3, false);  // the group but italic
    EXPECT_FALSE(bar.ButtonOf(kToolStyle, 2)->isEnabled());
    EXPECT_TRUE(bar.ButtonOf(kToolStyle, 3)->isEnabled());
}

TEST(ToolBar, DrivesARealEditorAndAPlainControl) {
    testing::TestApplication();
    TRtToolBar bar;
    TRtRichText editor;
    editor.SetRtToolBar(&bar);
    editor.InputString(u"word");
    editor.SelectText(0, 4);
    bar.ButtonOf(kToolStyle, 2)->click();
    editor.SetCaretPos(2);
    EXPECT_TRUE(editor.GetCurrentAttr().Style.Contains(TOneWrtStyle::afsBold));
    editor.UpdateAttrDisplay();
    EXPECT_TRUE(bar.ButtonOf(kToolStyle, 2)->isChecked());

    // The plain control of UpdateObject takes the choices of the combo boxes; the style
    // buttons go to the control named by UpdateObjectName.
    QLineEdit plain;
    bar.SetUpdateObject(&plain);
    QComboBox* size = bar.Combo(TRtTbListbox::SelFontSize);
    size->setCurrentIndex(size->findText(" 20"));
    bar.ItemClick(size);
    EXPECT_EQ(plain.font().pointSize(), 20);
    bar.ButtonOf(kToolStyle, 3)->click();
    EXPECT_FALSE(plain.font().italic());
}

TEST(ToolBar, TheControlNamedByUpdateObjectNameTakesEveryChoice) {
    testing::TestApplication();
    QWidget form;
    auto* bar = new TRtToolBar(&form);
    // No editor: the bar works for the plain control alone.
    bar->SetAutoEnabling(false);
    bar->setEnabled(true);
    auto* note = new QLineEdit(&form);
    note->setObjectName("edNote");
    bar->SetUpdateObjectName("edNote");
    bar->ButtonOf(kToolStyle, 3)->click();
    EXPECT_TRUE(note->font().italic());
    bar->ButtonOf(kToolStyle, 3)->click();
    EXPECT_FALSE(note->font().italic());
    QComboBox* size = bar->Combo(TRtTbListbox::SelFontSize);
    size->setCurrentIndex(size->findText(" 18"));
    bar->ItemClick(size);
    EXPECT_EQ(note->font().pointSize(), 18);
    // A name no control of the form has is forgotten.
    bar->SetUpdateObjectName("edGone");
    bar->ButtonOf(kToolStyle, 2)->click();
    EXPECT_TRUE(bar->UpdateObjectName().isEmpty());
}

// The buttons show their pictures, not words, and the font box marks the TrueType fonts and
// lists the printer's or the screen's fonts as asked.
TEST(ToolBar, ButtonsShowGlyphsAndTheFontBoxFollowsItsChoice) {
    testing::TestApplication();
    TRtToolBar bar;
    bar.InitButtons();
    bar.SetListBoxes({TRtTbListbox::SelFontName});
    for (const auto& e : bar.Icons()) {
        SCOPED_TRACE(e.Name);
        EXPECT_FALSE(e.Button->icon().isNull());
        EXPECT_EQ(e.Button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(e.Button->width(), e.Button->height());
    }
    QComboBox* fonts = bar.Combo(TRtTbListbox::SelFontName);
    ASSERT_NE(fonts, nullptr);
    const int printerFonts = fonts->count();
    bar.SetFontChoice(TFontSelChoice::fsScreenFonts);
    fonts = bar.Combo(TRtTbListbox::SelFontName);
    EXPECT_GE(fonts->count(), printerFonts);
    // Liberation Sans, which the program depends on, has TrueType outlines.
    const int sans = fonts->findText("Liberation Sans");
    ASSERT_GE(sans, 0);
    EXPECT_TRUE(IsTrueTypeFont(*fonts, sans));
    bar.SetTrueTypeOnly(true);
    fonts = bar.Combo(TRtTbListbox::SelFontName);
    EXPECT_GE(fonts->findText("Liberation Sans"), 0);
    for (int i = 0; i < fonts->count(); ++i) EXPECT_TRUE(IsTrueTypeFont(fonts->itemText(i)));
}

}  // namespace
}  // namespace lks::richtext
