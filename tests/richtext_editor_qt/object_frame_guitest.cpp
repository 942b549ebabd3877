// The sizing frame in the editor control: a click on a picture frames it, a corner handle
// dragged resizes it with its proportions, Delete removes it.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "richtext/editor/qt/custom_rtf_edit.h"
#include "richtext/editor/qt/frame_object.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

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
        record = edit->RtfText().FindTextObject(edit->RtfText().TextObjects().front().Id);
        TRtObjectBase& picture = *record->Object;
        picture.TextObj = record;
        ASSERT_TRUE(edit->RtfText().GetObjectScreenRect(picture));
        shown = picture.ControlRect;
    }

    QPoint Centre() const {
        return {(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
    }

    std::unique_ptr<TRtCustomRtfEdit> edit;
    TTextObj* record = nullptr;
    platform::PixelRect shown;
};

TEST_F(ObjectFrameTest, AClickFramesThePictureAndACornerResizesIt) {
    TRtFrameObject& frame = edit->ObjectFrame();
    EXPECT_FALSE(frame.isVisible());
    QTest::mouseClick(edit.get(), Qt::LeftButton, {}, Centre());
    ASSERT_TRUE(frame.isVisible());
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
    EXPECT_NEAR(static_cast<double>(record->Width) / record->Height,
                static_cast<double>(oldWidth) / oldHeight, 0.01);
    EXPECT_TRUE(edit->Modified());
    EXPECT_TRUE(frame.isVisible());

    // A click beside the picture takes the frame away.
    QTest::mouseClick(edit.get(), Qt::LeftButton, {}, {shown.right + 200, shown.bottom + 50});
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(ObjectFrameTest, DeleteRemovesTheFramedPicture) {
    QTest::mouseClick(edit.get(), Qt::LeftButton, {}, Centre());
    ASSERT_TRUE(edit->ObjectFrame().isVisible());
    QTest::keyClick(edit.get(), Qt::Key_Delete);
    EXPECT_FALSE(edit->ObjectFrame().isVisible());
    EXPECT_TRUE(edit->RtfText().TextObjects().empty());
    EXPECT_EQ(QString::fromStdU16String(edit->GetPlainText()).simplified(), "Before after.");
}

}  // namespace
}  // namespace lks::richtext
