// The Documents tab's Edit and View menus in the program as it ships: Undo and Select All
// reach the letter's editor, the three views switch its layout and are stored, and the
// formatting marks are shown, hidden and stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "letters/memo_form.h"
#include "platform/ini_file.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "shell/core/settings_file.h"
#include "shell/main_form.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

class DocumentViewTest : public testing::ProgramTest {
  protected:
    DocumentViewTest() { Start().SelectTab(MainTab::Documents); }

    richtext::TRtCustomRtfEdit& Editor() {
        return dynamic_cast<letters::TMemoForm&>(*Form().MemoForm()).Editor();
    }
    std::u16string Plain() { return Editor().GetPlainText(); }
    void Trigger(const char* item) { Form().MenuAction(item)->trigger(); }
    int Stored(const char* key) {
        return SettingsFile(Ini()).Open().ReadInteger("VIEW OPTIONS", key, -1);
    }
};

TEST_F(DocumentViewTest, UndoAndSelectAllReachTheLetter) {
    Editor().setFocus();
    QTest::keyClicks(&Editor(), "Dear Ann");
    ASSERT_EQ(Plain(), u"Dear Ann");
    Trigger("SelectAll1");
    EXPECT_TRUE(Editor().RtfText().HasSelection());
    Editor().RtfText().Options().TextSaveFormat = "ANSI";
    EXPECT_EQ(Editor().GetSelAsString(), "Dear Ann");
    // Typing over the selection, then Undo brings the letter back.
    QTest::keyClicks(&Editor(), "X");
    EXPECT_EQ(Plain(), u"X");
    Trigger("Undo1");
    EXPECT_EQ(Plain(), u"Dear Ann");
    // A read-only letter is not changed by Undo.
    QTest::keyClicks(&Editor(), "!");
    Editor().SetReadOnly(true);
    const std::u16string before = Plain();
    Trigger("Undo1");
    EXPECT_EQ(Plain(), before);
    Editor().SetReadOnly(false);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(DocumentViewTest, TheThreeViewsSwitchTheLayoutAndAreStored) {
    using richtext::TRtLayoutMode;
    // The letter opens in the stored view: normal with page breaks by default.
    EXPECT_EQ(Editor().LayoutMode(), TRtLayoutMode::rtlayPageGap);
    Trigger("LayoutView1");
    EXPECT_EQ(Editor().LayoutMode(), TRtLayoutMode::rtlayLayout);
    EXPECT_EQ(Stored("Document View Mode"), 2);
    EXPECT_TRUE(Form().MenuAction("LayoutView1")->isChecked());

    // The normal view is stored when the View menu opens next.
    Trigger("NormalView1");
    EXPECT_EQ(Editor().LayoutMode(), TRtLayoutMode::rtlayNormal);
    EXPECT_EQ(Stored("Document View Mode"), 2);
    Form().RunCommand("View1Click");
    EXPECT_EQ(Stored("Document View Mode"), 0);
    EXPECT_TRUE(Form().MenuAction("NormalView1")->isChecked());
    EXPECT_FALSE(Form().MenuAction("LayoutView1")->isChecked());

    Trigger("NormalwPageBreaks1");
    EXPECT_EQ(Editor().LayoutMode(), TRtLayoutMode::rtlayPageGap);
    EXPECT_EQ(Stored("Document View Mode"), 1);
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(DocumentViewTest, FormattingSymbolsAreShownHiddenAndStored) {
    EXPECT_FALSE(Editor().GetViewOptions().ShowCR);
    Trigger("ShowFormattingSymbols1");
    const richtext::ViewOptions& view = Editor().GetViewOptions();
    EXPECT_TRUE(view.ShowCR);
    EXPECT_TRUE(view.ShowSPC);
    EXPECT_TRUE(view.ShowTAB);
    EXPECT_TRUE(Form().MenuAction("ShowFormattingSymbols1")->isChecked());
    EXPECT_EQ(Stored("Show Formatting Symbols"), 1);
    Trigger("ShowFormattingSymbols1");
    EXPECT_FALSE(Editor().GetViewOptions().ShowCR);
    EXPECT_FALSE(Form().MenuAction("ShowFormattingSymbols1")->isChecked());
    EXPECT_EQ(Stored("Show Formatting Symbols"), 0);
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace lks::shell
