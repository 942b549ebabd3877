// The picture pop-up of the letter window as the program ships it: a right click on a picture
// offers to float it with the text around it or to put it back in line; each choice is one
// undo step, marks the letter changed, and is kept when the letter is saved and opened again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "letters/memo_form.h"
#include "richtext/editor/qt/rich_text.h"
#include "shell/main_form.h"
#include "tests/shell/program_fixture.h"

namespace lks::shell {
namespace {

using richtext::omInLine;
using richtext::omParagraph;

class LetterPicturePopupTest : public testing::ProgramTest {
  protected:
    LetterPicturePopupTest() {
        std::ofstream(Ini()) << "[OPTIONS]\nConfirm Saved File=0\n";
        Start();
    }
    letters::TMemoForm& Memo() {
        return *dynamic_cast<letters::TMemoForm*>(program->MainWindow().MemoForm());
    }
    richtext::TRtRichText& Editor() { return Memo().RichEditor(); }
    QAction& Item(const char* name) { return *program->MainWindow().MenuAction(name); }
    std::string Rtf() {
        std::string& format = Editor().RtfText().Options().TextSaveFormat;
        const std::string saved = format;
        format = "RTF";
        std::ostringstream out;
        Editor().SaveToStream(out);
        format = saved;
        return out.str();
    }
    int LinesOfFirstParagraph() {
        int lines = 0;
        for (const richtext::TLine* l = Editor().RtfText().FirstPar()->FirstLine().get();
             l != nullptr; l = l->Next().get())
            ++lines;
        return lines;
    }
    // A letter of one long paragraph with a picture after its first words, in line.
    std::filesystem::path PictureFile() {
        std::filesystem::path file = scratch.path() / "logo.bmp";
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
        return file;
    }
    void WriteLetterWithPicture() {
        Editor().InputString(u"Logo: ");
        dialogs.Answer(PictureFile().string());
        Item("Picture1").trigger();
        ASSERT_EQ(Editor().RtfText().TextObjects().size(), 1u);
        std::u16string words;
        for (int i = 0; i < 12; ++i) words += u"Text that flows around the picture. ";
        Editor().InputString(words);
        Editor().Reformat();
    }
    const richtext::TTextObj& Picture() { return Editor().RtfText().TextObjects().front(); }
    // Every line that lies beside the floating picture starts after it (textOnRight) or ends
    // before it, inside the text width; below it the lines use the whole width again.
    void ExpectLinesLeaveThePicture(bool textOnRight, int besideAtLeast, int belowAtLeast) {
        richtext::TRtRTFTextInput& t = Editor().RtfText();
        const richtext::TTextObj& picture = Picture();
        const richtext::TParagraph* anchor = t.ParagraphAt(picture.ObjAnchor);
        ASSERT_NE(anchor, nullptr);
        const int32_t top = anchor->FirstLine()->Y() + t.TwipsToLayoutY(picture.YOffset);
        const int32_t bottom = top + t.TwipsToLayoutY(picture.Height);
        const int32_t left = t.TwipsToLayoutX(picture.XOffset);
        const int32_t right = t.TwipsToLayoutX(picture.XOffset + picture.Width);
        const int32_t textWidth = t.Header().TextWidth();
        int beside = 0, below = 0;
        for (richtext::TParagraph* par = t.FirstPar(); par != nullptr; par = par->Next().get())
            for (richtext::TLine* l = par->FirstLine().get(); l != nullptr; l = l->Next().get()) {
                if (l->Length() == 0) continue;
                const int32_t start = t.GetCharX(*par, *l, 0);
                int32_t end = t.GetCharX(*par, *l, l->Length());
                // Blanks at a line's end may hang over its room.
                for (int32_t i = l->Length(); i > 0 && l->Chars()[i - 1] == u' '; --i)
                    end = t.GetCharX(*par, *l, i - 1);
                if (l->Y() < bottom && l->Y() + l->Height() > top) {
                    ++beside;
                    if (textOnRight)
                        EXPECT_GE(start, right) << "line at " << l->Y();
                    else
                        EXPECT_LE(end, left) << "line at " << l->Y();
                } else if (l->Y() >= bottom) {
                    ++below;
                    EXPECT_LE(start, 2) << "line at " << l->Y();
                    // and, unless it ends its paragraph, it is full again
                    if (l->Next()) {
                        EXPECT_GT(end, textWidth - t.TwipsToLayoutX(1440)) << "line at " << l->Y();
                    }
                }
                EXPECT_LE(end, textWidth + 1) << "line at " << l->Y();
            }
        EXPECT_GE(beside, besideAtLeast);
        EXPECT_GE(below, belowAtLeast);
    }
    // Where the editor shows the picture (its last painting), in its own pixels.
    QRect PictureOnScreen() {
        Editor().Reformat();
        Editor().repaint();
        QApplication::processEvents();
        richtext::TRtRTFTextInput& t = Editor().RtfText();
        for (const auto& painted : t.PaintedObjects()) {
            richtext::TTextObj* record =
                painted.Record != nullptr ? t.FindTextObject(painted.Record->Id) : nullptr;
            if (record == nullptr || !record->Object) continue;
            record->Object->SetTextObj(record);
            if (!t.GetObjectScreenRect(*record->Object)) continue;
            const auto& r = record->Object->ControlRect();
            return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
        }
        return {};
    }
    void RightClickPicture() {
        const QRect shown = PictureOnScreen();
        ASSERT_FALSE(shown.isEmpty()) << "the picture is not on the screen";
        QTest::mouseClick(&Editor(), Qt::RightButton, {}, shown.center());
    }
    QAction& PopupItem(const char* name) {
        QAction* action = Memo().GraphicPopup().findChild<QAction*>(name);
        if (action == nullptr)
            for (QAction* a : Memo().GraphicPopup().actions())
                if (a->objectName() == name) action = a;
        EXPECT_NE(action, nullptr) << name;
        return *action;
    }
};

TEST_F(LetterPicturePopupTest, TheMenuOffersTheFourPlacesOfAPicture) {
    QMenu& popup = Memo().GraphicPopup();
    EXPECT_EQ(popup.objectName(), "GraphicPopup");
    std::vector<std::string> captions;
    for (const QAction* a : popup.actions()) captions.push_back(a->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "Linked to Character", "Movable Graphic - Auto Wrap",
                            "Movable Graphic - Wrap Left", "Movable Graphic - Wrap Right"}));
}

TEST_F(LetterPicturePopupTest, ARightClickFloatsThePictureWithTheTextBesideIt) {
    WriteLetterWithPicture();
    RightClickPicture();
    EXPECT_TRUE(Memo().GraphicPopup().isVisible());
    Memo().GraphicPopup().hide();
    Memo().SetModified(0);

    PopupItem("MovableGraphicWrapRight1").trigger();
    EXPECT_EQ(Picture().ObjMode, omParagraph);
    EXPECT_EQ(Picture().WrapMode, 2);
    EXPECT_TRUE(Memo().IsModified());
    EXPECT_TRUE(Item("Undo1").isEnabled());

    // Saved and opened again, it floats at the same place.
    const richtext::TTextObj floating = Picture();
    const std::string saved = Rtf();
    const std::filesystem::path file = scratch.path() / "floating.rtf";
    std::ofstream(file, std::ios::binary) << saved;
    ASSERT_TRUE(Memo().LoadDocumentFile(file.string()));
    ASSERT_EQ(Editor().RtfText().TextObjects().size(), 1u);
    EXPECT_EQ(Picture().ObjMode, omParagraph);
    EXPECT_EQ(Picture().WrapMode, 2);
    EXPECT_EQ(Picture().XOffset, floating.XOffset);
    EXPECT_EQ(Picture().YOffset, floating.YOffset);
    EXPECT_EQ(Picture().Width, floating.Width);
    EXPECT_EQ(Picture().Height, floating.Height);
    EXPECT_EQ(Rtf(), saved);

    // Back in line, and undone to floating again.
    RightClickPicture();
    Memo().GraphicPopup().hide();
    PopupItem("LinkedtoCharacter1").trigger();
    EXPECT_EQ(Picture().ObjMode, omInLine);
    Item("Undo1").trigger();
    EXPECT_EQ(Rtf(), saved);
}

TEST_F(LetterPicturePopupTest, EachChoiceIsUndoneToWhatWasBefore) {
    WriteLetterWithPicture();
    struct Choice {
        const char* item;
        uint8_t mode;
        uint8_t wrap;
        bool fromFloating;
    };
    for (const Choice& c : {Choice{"MovableGraphicAutoWrap1", omParagraph, 0, false},
                            Choice{"MovableGraphicWrapLeft1", omParagraph, 1, false},
                            Choice{"MovableGraphicWrapRight1", omParagraph, 2, false},
                            Choice{"MovableGraphicWrapLeft1", omParagraph, 1, true},
                            Choice{"LinkedtoCharacter1", omInLine, 2, true}}) {
        SCOPED_TRACE(std::string(c.item) + (c.fromFloating ? " from floating" : ""));
        if (c.fromFloating && Picture().ObjMode == omInLine) {
            RightClickPicture();
            Memo().GraphicPopup().hide();
            PopupItem("MovableGraphicWrapRight1").trigger();
            ASSERT_EQ(Picture().ObjMode, omParagraph);
        }
        const std::string before = Rtf();
        RightClickPicture();
        Memo().GraphicPopup().hide();
        PopupItem(c.item).trigger();
        EXPECT_EQ(Picture().ObjMode, c.mode);
        EXPECT_EQ(Picture().WrapMode, c.wrap);
        EXPECT_NE(Rtf(), before);
        Item("Undo1").trigger();
        EXPECT_EQ(Rtf(), before);
    }
}

TEST_F(LetterPicturePopupTest, TheTextKeepsBesideAFloatingPicture) {
    WriteLetterWithPicture();
    const int linesInLine = LinesOfFirstParagraph();
    RightClickPicture();
    Memo().GraphicPopup().hide();
    PopupItem("MovableGraphicWrapRight1").trigger();
    Editor().Reformat();
    EXPECT_GT(LinesOfFirstParagraph(), linesInLine);
}

// Each floating choice leaves the picture's band to the picture: the lines beside it start
// after it or end before it, on the side the choice names, and are still laid out inside the
// text width; below it the lines use the whole width again.
TEST_F(LetterPicturePopupTest, TheLinesBesideAFloatingPictureLeaveItsPlace) {
    struct Case {
        const char* item;
        int32_t xOffset;   // twips from the text's left edge
        bool textOnRight;  // where the lines beside it go
    };
    for (const Case& c :
         {Case{"MovableGraphicAutoWrap1", 0, true}, Case{"MovableGraphicAutoWrap1", 6000, false},
          Case{"MovableGraphicWrapLeft1", 2000, true},
          Case{"MovableGraphicWrapRight1", 4000, false},
          // Too little room on the side named: the text takes the other one.
          Case{"MovableGraphicWrapRight1", 300, true}}) {
        SCOPED_TRACE(std::string(c.item) + " at " + std::to_string(c.xOffset));
        Editor().SetText("");
        WriteLetterWithPicture();
        for (int i = 0; i < 3; ++i)
            Editor().InputString(u"More words that flow around the picture and on below it. ");
        RightClickPicture();
        Memo().GraphicPopup().hide();
        PopupItem(c.item).trigger();
        richtext::TRtRTFTextInput& t = Editor().RtfText();
        richtext::TTextObj* picture = t.FindTextObject(Picture().Id);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->ObjMode, omParagraph);
        picture->XOffset = c.xOffset;
        picture->YOffset = 0;
        Editor().Reformat();
        ExpectLinesLeaveThePicture(c.textOnRight, 3, 1);
    }
}

// The paragraphs after the picture's own lie beside it too, and are laid out again when the
// paragraph above them grows or shrinks.
TEST_F(LetterPicturePopupTest, TheFollowingParagraphsLeaveThePictureAsTheyMove) {
    Editor().InputString(u"Short opening ");
    dialogs.Answer(PictureFile().string());
    Item("Picture1").trigger();
    Editor().InputString(u"line.\r");
    for (int i = 0; i < 16; ++i)
        Editor().InputString(u"The second paragraph flows beside the picture as well. ");
    RightClickPicture();
    Memo().GraphicPopup().hide();
    PopupItem("MovableGraphicWrapLeft1").trigger();
    {
        SCOPED_TRACE("laid out");
        ExpectLinesLeaveThePicture(true, 3, 1);
    }
    // Typing in the first paragraph moves the second down beside the picture.
    Editor().SetCaretPos(0);
    QTest::keyClicks(&Editor(), "Several more words open the letter and make it longer. ");
    {
        SCOPED_TRACE("first paragraph longer");
        ExpectLinesLeaveThePicture(true, 3, 1);
    }
}

// A read-only letter keeps its picture where it is.
TEST_F(LetterPicturePopupTest, AReadOnlyLetterIsNotChanged) {
    WriteLetterWithPicture();
    RightClickPicture();
    Memo().GraphicPopup().hide();
    const std::string before = Rtf();
    Editor().SetReadOnly(true);
    PopupItem("MovableGraphicAutoWrap1").trigger();
    EXPECT_EQ(Picture().ObjMode, omInLine);
    EXPECT_EQ(Rtf(), before);
}

}  // namespace
}  // namespace lks::shell
