// Undo in the letter window as the program ships it: a paste, a drag and a deleted picture
// are each taken back whole, the Edit menu names what Undo takes back, and the tool bar's
// Undo marks the letter changed as the menu's does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "letters/memo_form.h"
#include "richtext/editor/qt/frame_object.h"
#include "richtext/editor/qt/rich_text.h"
#include "richtext/editor/qt/tool_panel.h"
#include "richtext/editor/tool_control.h"
#include "shell/main_form.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

// Starts the program for each test with an empty clipboard, and reads the letter in two forms:
// Plain() for the words alone, Rtf() for a full snapshot. Comparing snapshots taken before a step
// and after its undo also catches formatting or pictures that did not come back.
class LetterUndoTest : public testing::ProgramTest {
  protected:
    LetterUndoTest() {
        // The stream is a temporary, closed at the end of this statement, so the settings are on
        // disk before Start() runs.
        std::ofstream(Ini()) << "[OPTIONS]\nConfirm Saved File=0\n";
        Start();
        // The clipboard outlives a single test, so what an earlier one copied would otherwise
        // still be there.
        QApplication::clipboard()->clear();
    }
    letters::TMemoForm& Memo() {
        return *dynamic_cast<letters::TMemoForm*>(program->MainWindow().MemoForm());
    }
    richtext::TRtRichText& Editor() { return Memo().RichEditor(); }
    QAction& Item(const char* name) { return *program->MainWindow().MenuAction(name); }
    std::string Plain() { return QString::fromStdU16String(Editor().GetPlainText()).toStdString(); }
    // The letter as RTF.
    std::string Rtf() {
        // A reference into the editor's own options: assigning to it switches what SaveToStream
        // writes, and the old value must go back or later saves would stay RTF.
        std::string& format = Editor().RtfText().Options().TextSaveFormat;
        const std::string saved = format;
        format = "RTF";
        std::ostringstream out;
        Editor().SaveToStream(out);
        format = saved;
        return out.str();
    }
    // The screen point of the character at pos.
    QPoint PointAt(int32_t pos) {
        richtext::TRtRTFTextInput& t = Editor().RtfText();
        richtext::TPositionQuery query;
        query.AbsolutePos = pos;
        if (pos == 0) query.ParNumber = 0;
        richtext::TextPosition at;
        t.FindPosition(query, at);
        EXPECT_NE(at.Line, nullptr);
        const int32_t left = t.GetCharX(*at.Par, *at.Line, at.Pos);
        const int32_t right = t.GetCharX(*at.Par, *at.Line, at.Pos + 1);
        // The middle of the character, from its left edge and that of the next one: edges at 100
        // and 120 give 110 before scrolling. LeftPageOffset is added after the conversion, being
        // in screen units already, while PageTopOffset below is converted with the rest.
        const int x = t.LayoutToScreen((left + right) / 2 + t.HorzScrollPos()) + t.LeftPageOffset();
        const int y = t.LayoutToScreen(at.Line->Y() + at.Line->Height() / 2 - t.VertScrollPos() +
                                       t.PageTopOffset());
        return {x, y};
    }
};

TEST_F(LetterUndoTest, APasteOfTwoParagraphsIsOneStepThatTheEditMenuNames) {
    EXPECT_FALSE(Item("Undo1").isEnabled());
    Editor().InputString(u"Hello world");
    EXPECT_TRUE(Item("Undo1").isEnabled());
    EXPECT_EQ(Item("Undo1").text(), "Undo: Input");
    const std::string before = Rtf();
    auto data = std::make_unique<QMimeData>();
    data->setData("text/rtf",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Second line\\par Second "
                  "line more}");
    // The clipboard takes ownership of the data, hence release().
    QApplication::clipboard()->setMimeData(data.release());
    // Position 11 is the end of "Hello world", so the first pasted paragraph joins that line and
    // only the second starts a new one.
    Editor().SetCaretPos(11);
    Item("Paste1").trigger();
    EXPECT_EQ(Plain(), "Hello worldSecond line\r\nSecond line more");
    EXPECT_EQ(Item("Undo1").text(), "Undo: Paste");
    QWidget* button = Memo().MainToolPanel().findChild<QWidget*>("UndoCMD");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    // Ctrl+Z as the user presses it.
    QTest::keyClick(&Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Plain(), "Hello world");
    EXPECT_EQ(Rtf(), before);
    // With the paste taken back, the caption falls to the step beneath it, the typing.
    EXPECT_EQ(Item("Undo1").text(), "Undo: Input");
    Item("Undo1").trigger();
    EXPECT_EQ(Plain(), "");
    // Both steps are used up now, and the menu item and the tool bar button must agree on that.
    EXPECT_FALSE(Item("Undo1").isEnabled());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(LetterUndoTest, ADraggedWordIsMovedAndPutBackInOneStep) {
    Editor().InputString(u"Hello world");
    const std::string before = Rtf();
    // Takes "Hello " with its blank, six characters, which leaves "world" behind.
    Editor().SelectText(0, 6);
    std::unique_ptr<QMimeData> data = Editor().SelectionMimeData();
    ASSERT_NE(data, nullptr);
    // Names this editor, by its address in hex, as the source of the drag, as the drop is to move
    // the text within one letter.
    data->setData(richtext::TRtCustomRtfEdit::kDragSourceMime,
                  QByteArray::number(reinterpret_cast<quintptr>(&Editor()), 16));
    // Character 10 is the final "d"; six pixels right of its middle puts the drop behind it, at
    // position 11. With the six dragged characters gone that becomes 5, the end of "world".
    const QPoint at = PointAt(10) + QPoint(6, 0);  // right of the last letter
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // The drag is played by hand in the order Qt delivers it: enter, move, drop. The events only
    // point to the data, so the unique_ptr has to keep it alive until the last one is handled.
    QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&Editor(), &enter);
    QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&Editor(), &move);
    QDropEvent drop(QPointF(at), actions, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&Editor(), &drop);
    EXPECT_EQ(Plain(), "worldHello ");
    EXPECT_EQ(Item("Undo1").text(), "Undo: Drag and Drop");
    // The removal at the old place and the insertion at the new one must go back together; a
    // single undo restores both.
    Item("Undo1").trigger();
    EXPECT_EQ(Plain(), "Hello world");
    EXPECT_EQ(Rtf(), before);
}

TEST_F(LetterUndoTest, ADeletedPictureComesBackWithUndo) {
    const std::filesystem::path file = scratch.path() / "logo.bmp";
    QImage image(96, 48, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 160));
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
    Editor().InputString(u"Logo: ");
    // Queued before the command is triggered, since its file dialog takes the answer while the
    // command runs.
    dialogs.Answer(file.string());
    Item("Picture1").trigger();
    ASSERT_EQ(Editor().RtfText().TextObjects().size(), 1u);
    const std::string before = Rtf();
    // Kept by value to look the record up again; the assertion above makes front() valid.
    const uint16_t id = Editor().RtfText().TextObjects().front().Id;
    // The picture framed as a click frames it; Delete takes it away.
    Editor().ObjectEnv().SelectTextObj(Editor().RtfText().FindTextObject(id));
    Editor().ShowObjectFrame();
    QTest::keyClick(&Editor(), Qt::Key_Delete);
    EXPECT_TRUE(Editor().RtfText().TextObjects().empty());
    EXPECT_TRUE(Item("Undo1").isEnabled());
    Item("Undo1").trigger();
    ASSERT_EQ(Editor().RtfText().TextObjects().size(), 1u);
    // The RTF holds the picture as well as the text, so equality covers more than the object
    // count.
    EXPECT_EQ(Rtf(), before);
}

TEST_F(LetterUndoTest, TheToolBarsUndoMarksTheLetterChanged) {
    Editor().InputString(u"Dear Ann");
    // As after a save: nothing to save.
    Memo().SetModified(0);
    // Typing has marked the letter changed already; unless the mark is really gone here, the last
    // check would pass without the undo doing anything.
    ASSERT_FALSE(Memo().IsModified());
    // Clicks the button itself rather than the menu item, so the mark has to come by the tool
    // bar's own path.
    Memo().MainToolPanel().Button(richtext::kToolEdit, 9)->click();
    EXPECT_EQ(Plain(), "");
    // So that closing it asks about the change.
    EXPECT_TRUE(Memo().IsModified());
}

}  // namespace
}  // namespace lks::shell
