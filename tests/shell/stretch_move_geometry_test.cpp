/*
 * Checks the arithmetic for moving and stretching a control by the handles of a frame, as plain
 * functions on points and rectangles with no window. The frame starts 2 pixels left of and above
 * its control and is 5 pixels wider and higher. The tests cover the steps of a drag: which handle
 * lies under a point, where a drop point is held, what bounds the frame gets and which bounds the
 * control has in it.
 */
#include "shell/stretch_move_geometry.h"

#include <gtest/gtest.h>

namespace lks::shell {
namespace {

using H = HandleKind;

TEST(StretchMoveGeometry, HandlesOnAFrameOf100By60) {
    // A corner takes points up to 4 pixels away on both axes, so (4, -4) hits and (5, 0) misses.
    // An edge handle reaches 4 pixels across its edge but less than 3 along it.
    const struct {
        int x, y;
        HandleKind kind;
        Qt::CursorShape cursor;
    } cases[] = {
        {0, 0, H::TopLeft, Qt::SizeFDiagCursor},
        {4, -4, H::TopLeft, Qt::SizeFDiagCursor},
        {5, 0, H::None, Qt::ArrowCursor},
        {100, 60, H::BottomRight, Qt::SizeFDiagCursor},
        {96, 56, H::BottomRight, Qt::SizeFDiagCursor},
        {100, 0, H::TopRight, Qt::SizeBDiagCursor},
        {0, 60, H::BottomLeft, Qt::SizeBDiagCursor},
        {50, 0, H::Top, Qt::SizeVerCursor},
        {52, 4, H::Top, Qt::SizeVerCursor},
        {53, 0, H::None, Qt::ArrowCursor},  // |x - W/2| must stay below 3
        {48, 60, H::Bottom, Qt::SizeVerCursor},
        {0, 30, H::Left, Qt::SizeHorCursor},
        {100, 32, H::Right, Qt::SizeHorCursor},
        {100, 33, H::None, Qt::ArrowCursor},
        {50, 30, H::None, Qt::ArrowCursor},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindHandle(c.x, c.y, 100, 60), c.kind) << c.x << "," << c.y;
        EXPECT_EQ(HandleCursor(FindHandle(c.x, c.y, 100, 60)), c.cursor) << c.x << "," << c.y;
    }
}

TEST(StretchMoveGeometry, HalvesAreExactAndLaterTestsWin) {
    // W = 7: the middle is 3.5, so x = 1 (2.5 away) is an edge handle and x = 6 too.
    EXPECT_EQ(FindHandle(1, 0, 7, 40), H::Top);
    EXPECT_EQ(FindHandle(6, 0, 7, 40), H::Top);
    // On a tiny frame the right-edge test, made last, replaces every other match.
    EXPECT_EQ(FindHandle(0, 0, 4, 4), H::Right);
    EXPECT_EQ(FindHandle(4, 4, 4, 4), H::Right);
    // (2, 0) is near both upper corners as well, but the top edge is tested later and wins. The
    // right edge does not match, being 20 pixels from its middle.
    EXPECT_EQ(FindHandle(2, 0, 4, 40), H::Top);
}

TEST(StretchMoveGeometry, NewBoundsForEachHandle) {
    const QRect frame(38, 18, 105, 65);  // around a control at (40, 20), 100 x 60
    const QPoint start(10, 10);
    const QPoint drop(27, 23);  // dx 17, dy 13
    // A moved left or top edge takes the whole step less 2: 38 + 17 - 2 = 53, and the width
    // shrinks by those 15 to 90. A moved right or bottom edge changes the size by the step less 3:
    // 105 + 17 - 3 = 119. With a grid of 8, the 122 is first cut to 120, which gives 117.
    const struct {
        HandleKind kind;
        int grid;
        QRect bounds;
    } cases[] = {
        {H::None, 1, {53, 29, 105, 65}},
        {H::TopLeft, 1, {53, 29, 90, 54}},
        {H::TopRight, 1, {38, 29, 119, 54}},
        {H::BottomLeft, 1, {53, 18, 90, 75}},
        {H::BottomRight, 1, {38, 18, 119, 75}},
        {H::Top, 1, {38, 29, 105, 54}},
        {H::Left, 1, {53, 18, 90, 65}},
        {H::Bottom, 1, {38, 18, 105, 75}},
        {H::Right, 1, {38, 18, 119, 65}},
        // Steps of 8: 55 -> 48 and 31 -> 24, less the frame's margin.
        {H::None, 8, {46, 22, 105, 65}},
        {H::TopLeft, 8, {46, 22, 97, 61}},
        {H::BottomRight, 8, {38, 18, 117, 69}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewFrameBounds(c.kind, frame, start, drop, c.grid, c.grid), c.bounds)
            << int(c.kind) << " grid " << c.grid;
}

TEST(StretchMoveGeometry, MoveLandsTheControlOnTheGrid) {
    const QRect frame(38, 18, 105, 65);
    // For -5, the left edge 38 - 5 = 33 is cut to 32 and the frame put at 30, so the control
    // stands at 32.
    for (int dx : {1, 7, 9, 30, -5}) {
        const QRect moved = NewFrameBounds(H::None, frame, {0, 0}, {dx, dx}, 8, 8);
        EXPECT_EQ(ControlBoundsIn(moved).x() % 8, 0) << dx;
        EXPECT_EQ(ControlBoundsIn(moved).y() % 8, 0) << dx;
    }
    // At grid 1 a move by (dx, dy) puts the control at (left + dx - 2, top + dy - 2).
    const QRect moved = NewFrameBounds(H::None, frame, {5, 5}, {25, 15}, 1, 1);
    EXPECT_EQ(ControlBoundsIn(moved), QRect(40 + 20 - 2, 20 + 10 - 2, 100, 60));
}

TEST(StretchMoveGeometry, NeverSmallerThanFive) {
    const QRect frame(38, 18, 105, 65);
    // Dragged back by its own width the frame would have 105 - 100 - 3 = 2 pixels left, which is
    // raised to 5.
    EXPECT_EQ(NewFrameBounds(H::BottomRight, frame, {100, 60}, {0, 0}, 1, 1), QRect(38, 18, 5, 5));
    EXPECT_EQ(NewFrameBounds(H::TopLeft, frame, {0, 0}, {200, 200}, 1, 1).size(), QSize(5, 5));
    // Five is exactly what the frame adds, so the smallest frame holds a control of size 0 and
    // never a negative one.
    EXPECT_EQ(ControlBoundsIn(QRect(0, 0, 5, 5)).size(), QSize(0, 0));
}

TEST(StretchMoveGeometry, DropPointIsHeldInsideTheParent) {
    const QRect frame(38, 18, 105, 65);
    const QSize parent(400, 300);
    // The limits keep the frame's upper left corner in the parent: x from -38 to 400 - 38 = 362
    // and y from -18 to 300 - 18 = 282, both ends allowed.
    const struct {
        QPoint in, out;
    } cases[] = {
        {{10, 10}, {10, 10}},     {{-100, -100}, {-38, -18}}, {{500, 500}, {362, 282}},
        {{362, 282}, {362, 282}}, {{-38, 0}, {-38, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampDropPoint(c.in, frame, parent), c.out) << c.in.x() << "," << c.in.y();
}

TEST(StretchMoveGeometry, FrameAroundAControl) {
    // The two functions undo each other, so a frame put around a control and left alone does not
    // change it.
    EXPECT_EQ(FrameBoundsAround(QRect(40, 20, 100, 60)), QRect(38, 18, 105, 65));
    EXPECT_EQ(ControlBoundsIn(QRect(38, 18, 105, 65)), QRect(40, 20, 100, 60));
}

}  // namespace
}  // namespace lks::shell
