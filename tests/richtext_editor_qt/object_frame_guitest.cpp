// The sizing frame in the editor control: a click on a picture frames it, a corner handle
// dragged resizes it with its proportions, Delete removes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "richtext/document/form_controls.h"
#include "richtext/document/picture_object.h"
#include "richtext/document/text_fields.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/form_control_host.h"
#include "richtext/editor/qt/frame_object.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

// The members describe the editor made last. Tests that loop over cases call SetUp again by hand,
// which drops the old editor, gives the case a new one with default options and sets record and
// shown anew.
class ObjectFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lks::testing::TestApplication();
        edit = std::make_unique<TRtCustomRtfEdit>();
        edit->resize(700, 400);
        edit->SetText("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Before " +
                      testing::PictureRtf() + " after.\\par}");
        edit->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
        edit->repaint();
        ASSERT_EQ(edit->RtfText().TextObjects().size(), 1u);
        // Looked up by id because TextObjects gives const access, while the tests pass a
        // changeable record on to the editor.
        record = edit->RtfText().FindTextObject(edit->RtfText().TextObjects().front().Id);
        TRtObjectBase& picture = *record->Object;
        // The object has to know its record before GetObjectScreenRect can place it, and
        // ControlRect is current only after that call. The same steps come back wherever a test
        // measures the picture again.
        picture.SetTextObj(record);
        ASSERT_TRUE(edit->RtfText().GetObjectScreenRect(picture));
        shown = picture.ControlRect();
    }

    // In the editor's pixels and computed from shown: after a scroll or a move it is right only
    // once shown has been measured again.
    QPoint Centre() const {
        return {(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
    }

    std::unique_ptr<TRtCustomRtfEdit> edit;
    // Borrowed from the editor. Work on the text or on the object's position may leave it stale,
    // so tests keep the id and look the record up again afterwards.
    TTextObj* record = nullptr;
    platform::PixelRect shown;
};

TEST_F(ObjectFrameTest, AClickFramesThePictureAndACornerResizesIt) {
    TRtFrameObject& frame = edit->ObjectFrame();
    EXPECT_FALSE(frame.isVisible());
    QTest::mouseClick(edit.get(), Qt::LeftButton, {}, Centre());
    ASSERT_TRUE(frame.isVisible());
    // The frame lies outside the picture by its border on each side: with a border of b, a picture
    // 100 wide gets a frame 100 + 2b wide that starts b further left.
    EXPECT_EQ(frame.geometry(),
              QRect(shown.left - kFrameBorder, shown.top - kFrameBorder,
                    shown.Width() + 2 * kFrameBorder, shown.Height() + 2 * kFrameBorder));
    for (int i = 0; i < kFrameHandles; ++i) EXPECT_TRUE(frame.Handle(i).isVisible()) << i;

    // The bottom-right corner dragged 40 right and 10 down: both grow by 10, the width
    // following the height with the picture's 2 : 1.
    const int oldWidth = record->Width;
    const int oldHeight = record->Height;
    TRtFrameObjectIcon& corner = frame.Handle(4);
    QTest::mousePress(&corner, Qt::LeftButton, {}, {3, 3});
    QTest::mouseMove(&corner, {43, 13});
    QTest::mouseRelease(&corner, Qt::LeftButton, {}, {43, 13});
    EXPECT_GT(record->Height, oldHeight);
    // The sizes are whole numbers, so rounding can shift the ratio a little; 0.01 allows for that.
    EXPECT_NEAR(static_cast<double>(record->Width) / record->Height,
                static_cast<double>(oldWidth) / oldHeight, 0.01);
    EXPECT_TRUE(edit->Modified());
    EXPECT_TRUE(frame.isVisible());

    // A click beside the picture takes the frame away.
    QTest::mouseClick(edit.get(), Qt::LeftButton, {}, {shown.right + 200, shown.bottom + 50});
    EXPECT_FALSE(frame.isVisible());
}

// Sides are the left and right handles, edges the top and bottom ones. Switching off one resizing
// option takes away its own group alone: without the width option the sides go, while edges and
// corners stay.
TEST_F(ObjectFrameTest, TheEditorsOptionsChooseTheHandlesAndHowTheFrameShows) {
    using O = TRtKeyMouseOption;
    struct Case {
        const char* name;
        std::optional<O> without;  // an option switched off
        bool hide, thin;           // view options
        bool shown;
        bool sides, edges, corners;
        bool hatched;
    };
    const Case cases[] = {
        {"defaults", {}, false, false, true, true, true, true, true},
        {"no width", O::rtObjectResizingWidth, false, false, true, false, true, true, true},
        {"no height", O::rtObjectResizingHeight, false, false, true, true, false, true, true},
        {"no ratio", O::rtObjectResizingKeepRatio, false, false, true, true, true, false, true},
        {"hidden", {}, true, false, false, false, false, false, false},
        {"thin", {}, false, true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor, since an option excluded in one case would stay excluded for the next.
        SetUp();
        if (c.without) edit->KeyMouseOptions().Exclude(*c.without);
        edit->RtfText().View().HideObjectFrame = c.hide;
        edit->RtfText().View().ThinObjectFrames = c.thin;
        QTest::mouseClick(edit.get(), Qt::LeftButton, {}, Centre());
        TRtFrameObject& frame = edit->ObjectFrame();
        ASSERT_EQ(frame.isVisible(), c.shown);
        if (!c.shown) continue;
        for (int i = 0; i < kFrameHandles; ++i) {
            const FrameHandle& h = HandleOf(i);
            // Corners have to be told apart first; among the rest a HorzFactor other than 0 marks
            // a handle that changes the width.
            const bool wanted = IsCorner(h) ? c.corners : (h.HorzFactor != 0 ? c.sides : c.edges);
            EXPECT_EQ(frame.Handle(i).isVisible(), wanted) << i;
        }
        // The top border strip between the corner and the middle handle: black hatching or
        // plain white.
        const QImage shot = frame.grab().toImage();
        int black = 0;
        // Scans row 1 from 2 pixels right of the corner handle to 2 pixels left of the middle one,
        // so no pixel of a handle is counted. With a frame 200 wide and handles of 8, x runs from
        // 10 to 93.
        for (int x = kFrameHandleSize + 2; x < (frame.width() - kFrameHandleSize) / 2 - 2; ++x)
            if (QColor(shot.pixel(x, 1)).lightness() < 128) ++black;
        EXPECT_EQ(black > 0, c.hatched) << black;
    }
}

TEST_F(ObjectFrameTest, CtrlCAndCtrlXOnAFramedPictureTakeThePictureToTheClipboard) {
    // Emptied first, so that the RTF found below must come from the key press.
    QApplication::clipboard()->clear();
    // Size and data are copied out now, so the comparison after pasting does not depend on the old
    // record pointer.
    const int32_t width = record->Width;
    const int32_t height = record->Height;
    const std::string data = dynamic_cast<TRtOImage&>(*record->Object).Data();
    QTest::mouseClick(edit.get(), Qt::LeftButton, {}, Centre());
    ASSERT_TRUE(edit->ObjectFrame().isVisible());
    QTest::keyClick(edit.get(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    ASSERT_TRUE(copied->hasFormat(TRtCustomRtfEdit::kRtfMime));
    EXPECT_NE(copied->data(TRtCustomRtfEdit::kRtfMime).indexOf("\\pict"), -1);
    // The words around the picture must stay out: the framed object is copied, not its line.
    EXPECT_EQ(copied->data(TRtCustomRtfEdit::kRtfMime).indexOf("Before"), -1);
    // Pasted at the end: a second picture like the first.
    edit->HideObjectFrame();
    // INT32_MAX is taken as the end of the text, so the copy lands behind the first picture and
    // leaves it where it is in the window. The later click at Centre() relies on that.
    edit->SetCaretPos(INT32_MAX);
    edit->PasteFromClipboard();
    ASSERT_EQ(edit->RtfText().TextObjects().size(), 2u);
    const TTextObj& pasted = edit->RtfText().TextObjects().back();
    EXPECT_EQ(pasted.Width, width);
    EXPECT_EQ(pasted.Height, height);
    EXPECT_EQ(dynamic_cast<TRtOImage&>(*pasted.Object).Data(), data);

    // Ctrl+X takes the framed picture out; undo brings it back.
    QApplication::clipboard()->clear();
    QTest::mouseClick(edit.get(), Qt::LeftButton, {}, Centre());
    ASSERT_TRUE(edit->ObjectFrame().isVisible());
    QTest::keyClick(edit.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(edit->ObjectFrame().isVisible());
    EXPECT_EQ(edit->RtfText().TextObjects().size(), 1u);
    ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(TRtCustomRtfEdit::kRtfMime));
    edit->Undo();
    EXPECT_EQ(edit->RtfText().TextObjects().size(), 2u);
}

TEST_F(ObjectFrameTest, DeleteRemovesTheFramedPicture) {
    QTest::mouseClick(edit.get(), Qt::LeftButton, {}, Centre());
    ASSERT_TRUE(edit->ObjectFrame().isVisible());
    QTest::keyClick(edit.get(), Qt::Key_Delete);
    EXPECT_FALSE(edit->ObjectFrame().isVisible());
    EXPECT_TRUE(edit->RtfText().TextObjects().empty());
    // Two spaces meet where the picture stood; simplified() folds them into one before the
    // comparison.
    EXPECT_EQ(QString::fromStdU16String(edit->GetPlainText()).simplified(), "Before after.");
}

// Where the object's character stands in the first paragraph (counted across its lines), or
// -1 when it has none there.
// The top of a paragraph-anchored object in twips from the top of the text.
int32_t ObjectTopTW(TRtRTFTextInput& text, const TTextObj& record) {
    // YOffset counts from the anchor paragraph, so offsets with different anchors can't be
    // compared directly; measured from the top of the text they can.
    const TParagraph* anchor = text.ParagraphAt(record.ObjAnchor);
    // The line's pixels become twips before the offset is added: Y 120 at 96 pixels per inch is
    // 120 * 1440 / 96 = 1800, and a YOffset of 300 makes 2100.
    return anchor->FirstLine()->Y() * 1440 / text.Header().ResolutionY() + record.YOffset;
}

// The object's character is marked by the object style and carries the object's id in Tag. at runs
// on across lines, also those without attributes: with 40 characters in the first line, an object
// at index 3 of the second gives 43.
int32_t ObjectOffset(TRtRTFTextInput& text, uint16_t id) {
    int32_t at = 0;
    for (const TLine* l = text.FirstPar()->FirstLine().get(); l != nullptr; l = l->Next().get())
        for (int32_t i = 0; i < l->Length(); ++i, ++at)
            if (l->HasAttrs() && l->Attrs()[i].Style.Contains(TOneWrtStyle::afsIsObject) &&
                l->Attrs()[i].Tag == id)
                return at;
    return -1;
}

// An in-line picture moves by changing its place among the characters, a positioned one by
// changing its offsets, so the two are checked differently. A press without movement, moving
// switched off and a read-only text must leave the place and the modified flag as they were.
TEST_F(ObjectFrameTest, DraggingTheFrameMovesTheObject) {
    struct Case {
        const char* name;
        bool positioned;
        QPoint by;
        bool movingAllowed;
        bool readOnly;
        bool moves;
    };
    const Case cases[] = {
        {"in line, to the right", false, {260, 0}, true, false, true},
        {"in line, only clicked", false, {0, 0}, true, false, false},
        {"positioned, right and down", true, {30, 20}, true, false, true},
        {"positioned, moving switched off", true, {30, 20}, false, false, false},
        {"positioned, read-only", true, {30, 20}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const uint16_t id = record->Id;
        if (c.positioned) {
            edit->ObjectEnv().SetObjectPosition(record, omParagraph, 0);
            edit->repaint();
            record = edit->RtfText().FindTextObject(id);
            record->Object->SetTextObj(record);
            ASSERT_TRUE(edit->RtfText().GetObjectScreenRect(*record->Object));
            shown = record->Object->ControlRect();
        }
        if (!c.movingAllowed) edit->KeyMouseOptions().Exclude(TRtKeyMouseOption::rtObjectMoving);
        edit->SetReadOnly(c.readOnly);
        // Clears what positioning the picture may have set, so that Modified() below speaks of the
        // drag alone.
        edit->SetModified(false);
        int moves = 0;
        // Assigned after SetObjectPosition, because making a picture positioned reports a move by
        // itself, which would be counted here.
        edit->SetOnTextObjectMove([&](TTextObj& moved) {
            EXPECT_EQ(moved.Id, id);
            // Nothing is painted while the object moves.
            EXPECT_FALSE(edit->updatesEnabled());
            ++moves;
        });
        const int32_t offsetBefore = ObjectOffset(edit->RtfText(), id);
        const int32_t xBefore = record->XOffset;
        const int32_t yBefore = ObjectTopTW(edit->RtfText(), *record);
        // Framed without a click, so that the press is no double click.
        edit->ObjectEnv().SelectTextObj(record);
        // Takes no object: it frames the selected one, so the selection has to come first.
        edit->ShowObjectFrame();
        TRtFrameObject& frame = edit->ObjectFrame();
        ASSERT_TRUE(frame.isVisible());
        // From the editor's coordinates to the frame's, which QTest expects for events sent to the
        // frame.
        const QPoint grip = Centre() - frame.pos();
        QTest::mousePress(&frame, Qt::LeftButton, {}, grip);
        EXPECT_EQ(frame.Moving(), c.movingAllowed && !c.readOnly);
        QTest::mouseMove(&frame, grip + c.by);
        // A frame that moves has followed the mouse by now, so grip, being relative to the frame,
        // is the same spot of the picture at its new place. Adding c.by again would drag it
        // further.
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, grip);
        EXPECT_FALSE(frame.Moving());
        EXPECT_EQ(moves, c.moves ? 1 : 0);
        EXPECT_TRUE(edit->updatesEnabled());
        EXPECT_EQ(edit->Modified(), c.moves);
        record = edit->RtfText().FindTextObject(id);
        ASSERT_NE(record, nullptr);
        if (!c.positioned) {
            const int32_t offsetAfter = ObjectOffset(edit->RtfText(), id);
            if (c.moves)
                EXPECT_GT(offsetAfter, offsetBefore);
            else
                EXPECT_EQ(offsetAfter, offsetBefore);
        } else if (c.moves) {
            // The offsets follow the mouse, in twips at the screen's pixels per inch.
            const int ppi = edit->RtfText().ScreenPixelsPerInch();
            // At 96 pixels per inch a move by 30,20 is 450 and 300 twips. The slack is one pixel,
            // 15 twips, plus 1 for the integer division.
            const int32_t dxTW = c.by.x() * 1440 / ppi;
            const int32_t dyTW = c.by.y() * 1440 / ppi;
            const int32_t slackTW = 1440 / ppi + 1;
            EXPECT_NEAR(record->XOffset - xBefore, dxTW, slackTW);
            EXPECT_NEAR(ObjectTopTW(edit->RtfText(), *record) - yBefore, dyTW, slackTW);
        } else {
            EXPECT_EQ(record->XOffset, xBefore);
            EXPECT_EQ(ObjectTopTW(edit->RtfText(), *record), yBefore);
        }
        // The frame is shown again around the object where it now stands.
        if (c.moves) {
            EXPECT_TRUE(frame.isVisible());
            record->Object->SetTextObj(record);
            ASSERT_TRUE(edit->RtfText().GetObjectScreenRect(*record->Object));
            EXPECT_EQ(frame.geometry().topLeft(),
                      QPoint(record->Object->ControlRect().left - kFrameBorder,
                             record->Object->ControlRect().top - kFrameBorder));
        }
    }
}

TEST_F(ObjectFrameTest, TheFrameFollowsScrollsAndZoomTakesItAway) {
    edit->SetText(testing::LetterRtf(30));
    edit->repaint();
    ASSERT_EQ(edit->RtfText().TextObjects().size(), 1u);
    // SetText replaced the fixture's picture, so the record has to be fetched again before it is
    // used.
    record = edit->RtfText().FindTextObject(edit->RtfText().TextObjects().front().Id);
    edit->ObjectEnv().SelectTextObj(record);
    edit->ShowObjectFrame();
    TRtFrameObject& frame = edit->ObjectFrame();
    ASSERT_TRUE(frame.isVisible());
    struct Step {
        int down;  // pixels scrolled down (negative: up)
        bool visible;
    };
    // The steps add up to 0: 10 + 25 + 2000 down, then 2035 up. The frame disappears with the
    // object and returns without a new selection when the object comes back into view.
    const Step steps[] = {{10, true}, {25, true}, {2000, false}, {-2035, true}};
    for (const Step& step : steps) {
        const int before = frame.y();
        if (step.down > 0)
            edit->RtfText().ScrollDown(step.down);
        else
            edit->RtfText().ScrollUp(-step.down);
        EXPECT_EQ(frame.isVisible(), step.visible) << step.down;
        if (!step.visible || !frame.isVisible()) continue;
        // Where the object now stands, the border around it.
        record->Object->SetTextObj(record);
        ASSERT_TRUE(edit->RtfText().GetObjectScreenRect(*record->Object));
        EXPECT_EQ(frame.y(), record->Object->ControlRect().top - kFrameBorder) << step.down;
        // After a small step the frame must have gone up by exactly the distance scrolled. The way
        // back is left out, since before was then read from a hidden frame.
        if (step.down > 0 && step.down < 100) {
            EXPECT_EQ(frame.y(), before - step.down);
        }
    }
    // Zooming changes the object's size on the screen, and the frame is dropped rather than fitted
    // again.
    edit->SetZooming(150);
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(ObjectFrameTest, ADraggedFrameShowsThePictureOverTheTextUnderIt) {
    edit->ObjectEnv().SelectTextObj(record);
    edit->ShowObjectFrame();
    TRtFrameObject& frame = edit->ObjectFrame();
    const QPoint grip = Centre() - frame.pos();
    QTest::mousePress(&frame, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&frame, grip + QPoint(150, 0));
    ASSERT_TRUE(frame.Moving());
    // Taken while the button is still down. grab() renders the frame widget and not the editor
    // behind it, so the colour in the middle must have been painted by the frame itself.
    const QImage shot = frame.grab().toImage();
    // The picture's blue inside the border, away from where the picture stands in the text.
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(0, 64, 160));
    QTest::mouseRelease(&frame, Qt::LeftButton, {}, grip);
}

TEST_F(ObjectFrameTest, ADoubleClickOnTheFrameAsksToEditTheObjectAndMovesNothing) {
    edit->ObjectEnv().SelectTextObj(record);
    edit->ShowObjectFrame();
    TRtFrameObject& frame = edit->ObjectFrame();
    std::vector<uint16_t> edited;
    int moves = 0;
    edit->SetOnTextObjectEdit([&](TTextObj& r, bool) { edited.push_back(r.Id); });
    edit->SetOnTextObjectMove([&](TTextObj&) { ++moves; });
    const uint16_t id = record->Id;
    const int32_t offset = ObjectOffset(edit->RtfText(), id);
    const QPoint grip = Centre() - frame.pos();
    // mouseDClick sends an ordinary press and release first, so the frame goes through the start
    // of a move before the double click arrives. As nothing was dragged, no move may be reported.
    QTest::mouseDClick(&frame, Qt::LeftButton, {}, grip);
    EXPECT_EQ(edited, std::vector<uint16_t>{id});
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(edit->ObjectEnv().GetSelectedObject(), nullptr);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(ObjectOffset(edit->RtfText(), id), offset);
    EXPECT_FALSE(edit->Modified());
}

TEST_F(ObjectFrameTest, TheTopLeftHandleMovesAPositionedObject) {
    const uint16_t id = record->Id;
    edit->ObjectEnv().SetObjectPosition(record, omParagraph, 0);
    edit->repaint();
    record = edit->RtfText().FindTextObject(id);
    const int32_t top = ObjectTopTW(edit->RtfText(), *record);
    const int32_t left = record->XOffset;
    edit->ObjectEnv().SelectTextObj(record);
    edit->ShowObjectFrame();
    TRtFrameObject& frame = edit->ObjectFrame();
    ASSERT_TRUE(frame.isVisible());
    int moves = 0;
    edit->SetOnTextObjectMove([&](TTextObj&) {
        EXPECT_FALSE(edit->updatesEnabled());
        ++moves;
    });
    // Dragged 20 right and down: the object shrinks from its top-left corner.
    TRtFrameObjectIcon& corner = frame.Handle(0);
    QTest::mousePress(&corner, Qt::LeftButton, {}, {3, 3});
    QTest::mouseMove(&corner, {23, 23});
    QTest::mouseRelease(&corner, Qt::LeftButton, {}, {23, 23});
    record = edit->RtfText().FindTextObject(id);
    // The drag changes the size and both offsets, yet a single move is reported, while painting is
    // held back.
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(edit->updatesEnabled());
    EXPECT_GT(record->XOffset, left);
    EXPECT_GT(ObjectTopTW(edit->RtfText(), *record), top);
}

// The paragraph holding the object's character, or -1.
int32_t ObjectParagraph(TRtRTFTextInput& text, uint16_t id) {
    // Counts from 0, so an object in the seventh paragraph gives 6. Lines without attributes can't
    // hold an object and are passed over by the inner loop's condition.
    int32_t index = 0;
    for (const TParagraph* p = text.FirstPar(); p != nullptr; p = p->Next().get(), ++index)
        for (const TLine* l = p->FirstLine().get(); l != nullptr; l = l->Next().get())
            for (int32_t i = 0; l->HasAttrs() && i < l->Length(); ++i)
                if (l->Attrs()[i].Style.Contains(TOneWrtStyle::afsIsObject) &&
                    l->Attrs()[i].Tag == id)
                    return index;
    return -1;
}

// For both modes the editor has to derive the offsets from the picture's present place, so the
// switch must not shift it on the screen. It is reported as one move all the same.
TEST_F(ObjectFrameTest, APictureMadePositionedStaysWhereItStood) {
    for (const uint8_t mode : {omParagraph, omPage}) {
        SetUp();
        // The picture in the second paragraph, after some text.
        edit->SetText(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 First line.\\par "
            "Before " +
            testing::PictureRtf() + " after.\\par}");
        edit->repaint();
        const uint16_t id = edit->RtfText().TextObjects().front().Id;
        record = edit->RtfText().FindTextObject(id);
        record->Object->SetTextObj(record);
        ASSERT_TRUE(edit->RtfText().GetObjectScreenRect(*record->Object));
        shown = record->Object->ControlRect();
        int moves = 0;
        edit->SetOnTextObjectMove([&](TTextObj& moved) {
            EXPECT_EQ(moved.Id, id);
            ++moves;
        });
        edit->ObjectEnv().SetObjectPosition(record, mode, 0);
        edit->repaint();
        EXPECT_EQ(moves, 1) << int(mode);
        record = edit->RtfText().FindTextObject(id);
        ASSERT_EQ(record->ObjMode, mode);
        record->Object->SetTextObj(record);
        ASSERT_TRUE(edit->RtfText().GetObjectScreenRect(*record->Object));
        const platform::PixelRect& now = record->Object->ControlRect();
        // Offsets are kept in twips and the place is read in pixels, so a rounding of one pixel is
        // allowed.
        EXPECT_NEAR(now.left, shown.left, 1) << int(mode);
        EXPECT_NEAR(now.top, shown.top, 1) << int(mode);
        // Back in line at the caret, without a report.
        edit->ObjectEnv().SetObjectPosition(record, omInLine, 0);
        EXPECT_EQ(moves, 1);
        // The caret is in the first paragraph, so the picture from the second one now turns up at
        // index 0: in-line placement goes by the caret and not by where the picture stood.
        EXPECT_EQ(ObjectParagraph(edit->RtfText(), id), 0);
    }
}

TEST_F(ObjectFrameTest, AFrameDraggedPastAnEdgeScrollsTheViewUntilLetGo) {
    // Six paragraphs, the picture, 74 paragraphs.
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}";
    // Enough text that a downward drag can go on scrolling throughout the wait. The picture goes
    // in before the seventh paragraph and so has index 6.
    for (int i = 1; i <= 80; ++i) {
        if (i == 7) rtf += "\\pard " + testing::PictureRtf() + "\\par\r\n";
        rtf += "\\pard\\f0\\fs24 Paragraph " + std::to_string(i) + " of the letter.\\par\r\n";
    }
    rtf += "}";
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "past the bottom" : "past the top");
        SetUp();
        edit->SetText(rtf);
        edit->repaint();
        TRtRTFTextInput& text = edit->RtfText();
        ASSERT_EQ(text.TextObjects().size(), 1u);
        const uint16_t id = text.TextObjects().front().Id;
        ASSERT_EQ(ObjectParagraph(text, id), 6);
        record = text.FindTextObject(id);
        record->Object->SetTextObj(record);
        ASSERT_TRUE(text.GetObjectScreenRect(*record->Object));
        // Dragged upwards from near the top of the view.
        if (!down) {
            // Brings the picture's top to 20 pixels below the view's edge: from 150 that takes a
            // scroll of 130. The text now above the view is what the upward drag scrolls back to.
            text.ScrollDown(record->Object->ControlRect().top - 20);
            edit->repaint();
            ASSERT_TRUE(text.GetObjectScreenRect(*record->Object));
        }
        shown = record->Object->ControlRect();
        ASSERT_GT(shown.top, 0);
        ASSERT_LT(shown.bottom, text.ClientHeight());
        edit->ObjectEnv().SelectTextObj(record);
        edit->ShowObjectFrame();
        TRtFrameObject& frame = edit->ObjectFrame();
        ASSERT_TRUE(frame.isVisible());
        const int start = text.VertScrollPos();
        const QPoint grip = Centre() - frame.pos();
        QTest::mousePress(&frame, Qt::LeftButton, {}, grip);
        // The mouse 40 pixels past the edge of the text.
        const int beyond = down ? text.ClientHeight() + 40 : -40;
        // Positions are relative to the frame, so the distance from the centre to the target is
        // added to the grip. With the centre at y 100 and a client height of 400 the target is
        // 440, and 340 is added.
        QTest::mouseMove(&frame, grip + QPoint(0, beyond - Centre().y()));
        // Read without a wait, to show that the move already scrolls the view before the mouse is
        // held still.
        const int afterMove = text.VertScrollPos();
        if (down)
            EXPECT_GT(afterMove, start);
        else
            EXPECT_LT(afterMove, start);
        // The frame stays at the edge, in the view.
        EXPECT_GE(frame.y(), 0);
        EXPECT_LE(frame.y() + frame.height(), text.ClientHeight());
        // The mouse held still: the view goes on scrolling, up to the top of the text.
        QTest::qWait(TRtFrameObject::kAutoScrollInterval * 6);
        if (down) {
            EXPECT_GT(text.VertScrollPos(), afterMove);
            EXPECT_TRUE(frame.AutoScrolling());
        } else {
            // The picture stands near the start of the text, so the upward way is short: the view
            // reaches 0 within the wait and the scrolling ends by itself, with the button still
            // down.
            EXPECT_EQ(text.VertScrollPos(), 0);
            EXPECT_FALSE(frame.AutoScrolling());
        }
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, grip + QPoint(0, beyond - Centre().y()));
        EXPECT_FALSE(frame.AutoScrolling());
        const int atRelease = text.VertScrollPos();
        // The scroll bar shows where the view stands.
        for (const QScrollBar* bar : edit->findChildren<QScrollBar*>()) {
            if (bar->orientation() == Qt::Vertical) {
                // The scroll position is in layout units, so it is converted to the screen's
                // before it is compared with the bar.
                EXPECT_EQ(bar->value(), text.LayoutToScreen(atRelease));
            }
        }
        // Gives a timer that was still running the time to scroll, which would show as a changed
        // position.
        QTest::qWait(TRtFrameObject::kAutoScrollInterval * 3);
        EXPECT_EQ(text.VertScrollPos(), atRelease);
        // The picture went where the frame was let go: a later paragraph, or the first.
        const int32_t paragraph = ObjectParagraph(text, id);
        // The picture started at index 6. Where exactly it lands depends on the fonts and on how
        // often the timer fired, so the downward case asks for a lower bound alone.
        if (down)
            EXPECT_GT(paragraph, 8);
        else
            EXPECT_EQ(paragraph, 0);
        EXPECT_TRUE(edit->Modified());
    }
}

TEST_F(ObjectFrameTest, ADoubleClickOnAFormControlsFrameFocusesTheControl) {
    auto field = std::make_shared<TRtOEdit>();
    field->SetObjName("Name");
    field->SetText("Smith");
    field->SetWidthTW(1800);
    field->SetHeightTW(330);
    const uint16_t id = edit->ObjectEnv().InsertObject(field);
    ASSERT_NE(id, 0);
    edit->repaint();
    record = edit->RtfText().FindTextObject(id);
    // A widget in an inactive window can't have the focus, so the last check needs an active one.
    // The editor takes the focus first, so the control's focus must come from the double click.
    edit->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(edit.get()));
    edit->setFocus();
    edit->ObjectEnv().SelectTextObj(record);
    edit->ShowObjectFrame();
    TRtFrameObject& frame = edit->ObjectFrame();
    ASSERT_TRUE(frame.isVisible());
    std::vector<std::pair<uint16_t, bool>> edited;
    edit->SetOnTextObjectEdit([&](TTextObj& r, bool editing) {
        edited.push_back({r.Id, editing});
    });
    QTest::mouseDClick(&frame, Qt::LeftButton, {}, frame.rect().center());
    EXPECT_EQ(edited, (std::vector<std::pair<uint16_t, bool>>{{id, true}}));
    EXPECT_FALSE(frame.isVisible());
    QWidget* widget = edit->Controls()->WidgetOf(*field->GetControl());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->hasFocus());
}

// A page-number field is text to a click, unless the editor lets fields be picked like
// pictures: then a click frames it, without sizing handles.
TEST(FieldObjectClickTest, AFieldIsPickedOnlyWhenFieldsCountAsGraphics) {
    lks::testing::TestApplication();
    for (const bool asGraphics : {false, true}) {
        SCOPED_TRACE(asGraphics);
        TRtCustomRtfEdit edit;
        edit.resize(700, 400);
        // Set before the text is loaded and shown, so the click meets an editor that already
        // counts fields as graphics.
        if (asGraphics)
            edit.KeyMouseOptions().Include(TRtKeyMouseOption::rtFieldObjectsAsGraphicObjects);
        edit.SetText(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Page "
            "{\\field{\\*\\fldinst{NUMPAGES}}{\\fldrslt{12345}}} of the letter.\\par}");
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        edit.repaint();
        ASSERT_EQ(edit.RtfText().TextObjects().size(), 1u);
        TTextObj* record = edit.RtfText().FindTextObject(edit.RtfText().TextObjects().front().Id);
        // The field is loaded as an object in both runs; the option changes what a click does with
        // it, not how it is read.
        ASSERT_NE(dynamic_cast<TRtObjectField*>(record->Object.get()), nullptr);
        record->Object->SetTextObj(record);
        ASSERT_TRUE(edit.RtfText().GetObjectScreenRect(*record->Object));
        const platform::PixelRect field = record->Object->ControlRect();
        QTest::mouseClick(&edit, Qt::LeftButton, {},
                          {(field.left + field.right) / 2, (field.top + field.bottom) / 2});
        TRtFrameObject& frame = edit.ObjectFrame();
        EXPECT_EQ(frame.isVisible(), asGraphics);
        if (!asGraphics) continue;
        for (int i = 0; i < kFrameHandles; ++i) EXPECT_FALSE(frame.Handle(i).isVisible()) << i;
    }
}

}  // namespace
}  // namespace lks::richtext
