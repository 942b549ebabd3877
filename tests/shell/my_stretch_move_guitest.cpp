/*
 * Drives a frame laid over a child control, which turns mouse drags and arrow keys into moves and
 * resizes of that control. Surface supplies a shown parent with two labels, a button and the
 * frame; Move, Press and Release send input to the native window, and Click and Drag are built
 * from them. A test attaches the frame, sends input, then compares geometries. Drag points are in
 * the frame's own coordinates, and the frame lies 2 pixels left of and above its control.
 */
#include "shell/my_stretch_move.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "gui_app_support.h"

namespace lks::shell {
namespace {

// A layout surface that notes the presses that reach it.
class Surface : public QWidget {
  public:
    // The surface has to be shown before input is sent, because WindowOf needs the native window
    // that showing creates. The labels and the button are children of this widget, which deletes
    // them.
    Surface() {
        resize(400, 300);
        element = new QLabel("Return address", this);
        element->setGeometry(40, 20, 100, 60);
        other = new QLabel("Address", this);
        other->setGeometry(200, 150, 80, 40);
        button = new QPushButton("Push", this);
        button->setGeometry(300, 20, 60, 30);
        frame = new TMyStretchMove(this);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    }
    QLabel* element;
    QLabel* other;
    QPushButton* button;
    TMyStretchMove* frame;
    QList<QPoint> presses;

  protected:
    void mousePressEvent(QMouseEvent* e) override { presses.append(e->position().toPoint()); }
};

class StretchMove : public ::testing::Test {
  protected:
    void SetUp() override { testing::EnsureQtApp(); }
};

// Mouse input as the window system gives it: to the window, at a point of `w`, so that it
// reaches whichever widget holds the mouse or lies under the pointer.
QWindow* WindowOf(QWidget& w) {
    return w.window()->windowHandle();
}
QPoint At(QWidget& w, QPoint p) {
    return w.mapTo(w.window(), p);
}
void Move(QWidget& w, QPoint p) {
    QTest::mouseMove(WindowOf(w), At(w, p));
}
void Press(QWidget& w, QPoint p) {
    QTest::mousePress(WindowOf(w), Qt::LeftButton, {}, At(w, p));
}
void Release(QWidget& w, QPoint p) {
    QTest::mouseRelease(WindowOf(w), Qt::LeftButton, {}, At(w, p));
}
void Click(QWidget& w, QPoint p) {
    Press(w, p);
    Release(w, p);
}

// A drag on the frame from `from` to `to`, in the frame's coordinates.
void Drag(TMyStretchMove& frame, QPoint from, QPoint to) {
    // The pointer goes to `from` before the press, so the frame can pick the handle under it
    // first. At maps each point from where the frame is at that moment, so the points would shift
    // if the frame moved before the release.
    Move(frame, from);
    Press(frame, from);
    Move(frame, (from + to) / 2);
    Move(frame, to);
    Release(frame, to);
}

TEST_F(StretchMove, AttachingTakesTheControlsPlace) {
    Surface s;
    EXPECT_FALSE(s.frame->IsAttached());
    EXPECT_TRUE(s.frame->isHidden());
    s.frame->AttachTo(s.element);
    EXPECT_TRUE(s.frame->IsAttached());
    EXPECT_TRUE(s.frame->isVisible());
    EXPECT_TRUE(s.frame->isEnabled());
    // The control's rectangle shifted by (-2, -2) and enlarged by 5 each way: 40 - 2 = 38, 20 - 2
    // = 18, 100 + 5 = 105, 60 + 5 = 65.
    EXPECT_EQ(s.frame->geometry(), QRect(38, 18, 105, 65));
    EXPECT_EQ(s.element->geometry(), QRect(40, 20, 100, 60));
    EXPECT_EQ(QWidget::mouseGrabber(), s.frame);

    s.frame->AttachTo(s.other);  // replaces the first
    EXPECT_EQ(s.frame->geometry(), QRect(198, 148, 85, 45));
    // The same sum backwards: the control gets 208 + 2 = 210, 148 + 2 = 150, 85 - 5 = 80, 45 - 5 =
    // 40. The first label must stay put, since it is no longer attached.
    s.frame->SetBounds(208, 148, 85, 45);
    EXPECT_EQ(s.other->geometry(), QRect(210, 150, 80, 40));
    EXPECT_EQ(s.element->geometry(), QRect(40, 20, 100, 60));

    s.frame->AttachTo(nullptr);  // nothing happens
    EXPECT_TRUE(s.frame->IsAttached());
}

TEST_F(StretchMove, AFormIsRefused) {
    Surface s;
    try {
        s.frame->AttachTo(&s);
        ADD_FAILURE() << "no error";
    } catch (const EBadChild& e) {
        EXPECT_STREQ(e.what(), "Handles can not be attached to a Form!");
    }
    EXPECT_FALSE(s.frame->IsAttached());
}

TEST_F(StretchMove, DetachShrinksHidesAndUnlocks) {
    Surface s;
    s.frame->AttachTo(s.element);
    // Set before detaching, so the later check shows that Detach itself clears the lock. The mouse
    // grab must end too, or other widgets would get no mouse input.
    s.frame->Locked = true;
    s.frame->Detach();
    EXPECT_FALSE(s.frame->IsAttached());
    EXPECT_FALSE(s.frame->Locked);
    EXPECT_EQ(s.frame->size(), QSize(24, 24));
    EXPECT_TRUE(s.frame->isHidden());
    EXPECT_FALSE(s.frame->isEnabled());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(StretchMove, DragMovesTheControlWithARubberBandOnTheWay) {
    Surface s;
    s.frame->AttachTo(s.element);
    bool ended = false;
    s.frame->OnMouseUp = [&](Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        ended = b == Qt::LeftButton;
        // Detaching inside the release handler must not lose the drop: the control is still
        // expected at its new place afterwards.
        s.frame->Detach();
    };
    Move(*s.frame, {30, 30});
    Press(*s.frame, {30, 30});
    Move(*s.frame, {50, 40});
    EXPECT_TRUE(s.frame->Dragging());
    // The pointer travels (20, 10) and the band lands 2 short of that on both axes: (40 + 18, 20 +
    // 8) = (58, 28). The size is unchanged.
    EXPECT_EQ(s.frame->RubberBand(), QRect(40 + 20 - 2, 20 + 10 - 2, 100, 60));
    EXPECT_EQ(s.frame->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(s.element->geometry(), QRect(40, 20, 100, 60));  // not yet
    Release(*s.frame, {50, 40});

    EXPECT_TRUE(ended);
    EXPECT_EQ(s.element->geometry(), QRect(58, 28, 100, 60));
    EXPECT_TRUE(s.frame->RubberBand().isNull());
    EXPECT_FALSE(s.frame->Dragging());
}

TEST_F(StretchMove, PressAndReleaseOnOnePointChangesNothing) {
    Surface s;
    s.frame->AttachTo(s.element);
    Move(*s.frame, {30, 30});
    // Without travel the 2-pixel shortfall of a drag must not apply, or a plain click would push
    // the control to (38, 18).
    Click(*s.frame, {30, 30});
    EXPECT_EQ(s.element->geometry(), QRect(40, 20, 100, 60));
    EXPECT_EQ(s.frame->geometry(), QRect(38, 18, 105, 65));
}

TEST_F(StretchMove, ResizeFromAHandleEvenWithoutHandlesDrawn) {
    for (bool resizing : {true, false}) {
        Surface s;
        s.frame->SetResizing(resizing);
        s.frame->AttachTo(s.element);
        Move(*s.frame, {102, 62});  // near the bottom-right corner, over the control
        // The handle is found whether or not handles are drawn; the resizing flag changes the
        // cursor here, not the result of the drag.
        EXPECT_EQ(s.frame->Handle(), HandleKind::BottomRight);
        EXPECT_EQ(s.frame->cursor().shape(),
                  resizing ? Qt::SizeFDiagCursor : Qt::PointingHandCursor);
        Drag(*s.frame, {102, 62}, {122, 77});
        // The travel is (20, 15) and the size grows by 3 less on each axis, giving 117 x 72.
        EXPECT_EQ(s.element->geometry(), QRect(40, 20, 100 + 20 - 3, 60 + 15 - 3)) << resizing;
    }
}

TEST_F(StretchMove, ResizeStopsAtAnEmptyControlAndADropOutsideIsClamped) {
    Surface s;
    s.frame->SetResizing(true);
    s.frame->AttachTo(s.element);
    // The travel of (-302, -262) is more than the control's size, so width and height stop at 0
    // instead of going negative, and the top-left corner stays.
    Drag(*s.frame, {102, 62}, {-200, -200});
    EXPECT_EQ(s.element->geometry(), QRect(40, 20, 0, 0));

    s.frame->AttachTo(s.other);  // at (200, 150), 80 x 40
    Drag(*s.frame, {40, 20}, {40 + 900, 20 + 900});
    // The drop is held at the surface's edge (400 - 198, 300 - 148 in the frame).
    EXPECT_EQ(s.frame->geometry().topLeft(), QPoint(198 + (202 - 40) - 2, 148 + (152 - 20) - 2));
}

TEST_F(StretchMove, LockedMovesNothing) {
    Surface s;
    s.frame->AttachTo(s.element);
    s.frame->Locked = true;
    Move(*s.frame, {30, 30});
    Press(*s.frame, {30, 30});
    Move(*s.frame, {60, 50});
    EXPECT_EQ(s.frame->cursor().shape(), Qt::ForbiddenCursor);
    Release(*s.frame, {60, 50});
    QTest::keyClick(s.frame, Qt::Key_Right);
    EXPECT_EQ(s.element->geometry(), QRect(40, 20, 100, 60));
}

TEST_F(StretchMove, ArrowKeysNudgeByOnePixelWithoutSnapping) {
    Surface s;
    s.frame->SetSnapToGrid(true);
    EXPECT_EQ(s.frame->GridX, 8);
    s.frame->AttachTo(s.element);
    int keys = 0;
    s.frame->OnKeyDown = [&](int, Qt::KeyboardModifiers) { ++keys; };
    const struct {
        Qt::Key key;
        QPoint at;
    } cases[] = {{Qt::Key_Right, {41, 20}},
                 {Qt::Key_Down, {41, 21}},
                 {Qt::Key_Left, {40, 21}},
                 {Qt::Key_Up, {40, 20}},
                 {Qt::Key_A, {40, 20}}};
    // Each expected position builds on the one before, so the order of the cases matters. The
    // position 41 is no multiple of the grid step 8, which shows that nudges ignore the grid; the
    // letter key moves nothing.
    for (const auto& c : cases) {
        QTest::keyClick(s.frame, c.key);
        EXPECT_EQ(s.element->pos(), c.at) << c.key;
    }
    EXPECT_EQ(keys, 5);  // every key reaches the handler
    s.frame->SetSnapToGrid(false);
    EXPECT_FALSE(s.frame->SnapToGrid());
}

TEST_F(StretchMove, SnapToGridPutsTheControlOnTheGrid) {
    Surface s;
    s.frame->SetSnapToGrid(true);
    s.frame->AttachTo(s.element);
    Drag(*s.frame, {30, 30}, {45, 37});
    // By the sum of an unsnapped drag the travel (15, 7) would give (53, 25); the grid takes it
    // down to (48, 24). The control sits on the grid, not the frame, which stays 2 pixels off it.
    EXPECT_EQ(s.element->pos(), QPoint(48, 24));
    EXPECT_EQ(s.frame->geometry().topLeft(), QPoint(46, 22));
}

TEST_F(StretchMove, APressOutsideTheControlReachesWhatIsUnderThePointer) {
    Surface s;
    s.frame->AttachTo(s.element);
    QSignalSpy clicked(s.button, &QPushButton::clicked);
    // Presses outside the frame arrive at the frame, which holds the mouse.
    Click(s, {320, 30});
    EXPECT_EQ(clicked.count(), 1);
    Click(s, {10, 250});
    EXPECT_EQ(s.presses, QList<QPoint>{QPoint(10, 250)});
    EXPECT_TRUE(s.frame->IsAttached());
    EXPECT_EQ(s.element->geometry(), QRect(40, 20, 100, 60));
}

TEST_F(StretchMove, PaintsOutlineOrHandlesInItsColour) {
    Surface s;
    s.frame->SetColor(Qt::red);
    s.frame->AttachTo(s.element);
    QImage outline = s.frame->grab().toImage();
    EXPECT_EQ(outline.pixelColor(0, 30), QColor(Qt::red));
    EXPECT_EQ(outline.pixelColor(103, 30), QColor(Qt::red));  // right edge of (0, 0, 104, 64)

    s.frame->SetResizing(true);
    QImage handles = s.frame->grab().toImage();
    EXPECT_EQ(handles.pixelColor(4, 4), QColor(Qt::red));       // top-left square
    // The frame is 105 wide, so its middle is 52 and the pixel tested lies just left of it, inside
    // the handle.
    EXPECT_EQ(handles.pixelColor(52 - 2, 0), QColor(Qt::red));  // top edge handle
    EXPECT_NE(handles.pixelColor(0, 15), QColor(Qt::red));      // no outline
}

}  // namespace
}  // namespace lks::shell
