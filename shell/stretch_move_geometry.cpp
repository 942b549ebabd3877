/*
 * Works out how a control moves and stretches inside a slightly larger frame. A press is matched
 * to a handle, the drag is kept within the parent, and handle and drag together give new frame
 * bounds on the grid, from which the control's own bounds follow. Nothing is stored here: the
 * caller carries the handle, start and drop points between the calls.
 */
#include "shell/stretch_move_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lks::shell {

// A control at 10, 20 of 100 by 30 gets a frame at 8, 18 of 105 by 35. ControlBoundsIn reverses
// this exactly, and NewFrameBounds uses the same margin of 2, so these numbers must change
// together.
QRect FrameBoundsAround(const QRect& control) {
    return {control.x() - 2, control.y() - 2, control.width() + 5, control.height() + 5};
}

HandleKind FindHandle(int x, int y, int w, int h) {
    // Every test is made, in this order; a later match replaces an earlier one.
    HandleKind kind = HandleKind::None;
    // Halves stay fractional, so an odd size has its middle between two pixels: a width of 25
    // gives 12.5, and x from 10 to 15 is near it.
    const double midX = w / 2.0;
    const double midY = h / 2.0;
    auto near = [](double a, double b, double within) { return std::fabs(a - b) < within; };
    if (near(x, 0, 5) && near(y, 0, 5)) kind = HandleKind::TopLeft;
    if (near(x, w, 5) && near(y, h, 5)) kind = HandleKind::BottomRight;
    if (near(x, w, 5) && near(y, 0, 5)) kind = HandleKind::TopRight;
    if (near(x, 0, 5) && near(y, h, 5)) kind = HandleKind::BottomLeft;
    // In small frames the zones overlap: in a 5 by 5 frame the point 0, 0 matches TopLeft, Top and
    // Left, and ends as Left.
    if (near(x, midX, 3) && near(y, 0, 5)) kind = HandleKind::Top;
    if (near(x, midX, 3) && near(y, h, 5)) kind = HandleKind::Bottom;
    if (near(y, midY, 3) && near(x, 0, 5)) kind = HandleKind::Left;
    if (near(y, midY, 3) && near(x, w, 5)) kind = HandleKind::Right;
    return kind;
}

Qt::CursorShape HandleCursor(HandleKind kind) {
    switch (kind) {
        case HandleKind::TopLeft:
        case HandleKind::BottomRight:
            return Qt::SizeFDiagCursor;
        case HandleKind::TopRight:
        case HandleKind::BottomLeft:
            return Qt::SizeBDiagCursor;
        case HandleKind::Top:
        case HandleKind::Bottom:
            return Qt::SizeVerCursor;
        case HandleKind::Left:
        case HandleKind::Right:
            return Qt::SizeHorCursor;
        case HandleKind::None:
            break;
    }
    return Qt::ArrowCursor;
}

// The point is relative to the frame, so the parent's edges are shifted by the frame's position:
// with the frame at x 8 in a parent 400 wide, x may run from -8 to 392.
QPoint ClampDropPoint(const QPoint& point, const QRect& frame, const QSize& parent) {
    return {std::clamp(point.x(), -frame.x(), parent.width() - frame.x()),
            std::clamp(point.y(), -frame.y(), parent.height() - frame.y())};
}

QRect NewFrameBounds(HandleKind kind, const QRect& frame, const QPoint& start, const QPoint& drop,
                     int gridX, int gridY) {
    const int dx = drop.x() - start.x();
    const int dy = drop.y() - start.y();
    const int L = frame.x(), T = frame.y(), W = frame.width(), H = frame.height();
    // A grid of 0 would divide by zero below; a grid of 1 means no snapping.
    gridX = std::max(gridX, 1);
    gridY = std::max(gridY, 1);
    // Integer division rounds toward zero: on a grid of 8, 43 gives 40 and -5 gives 0.
    auto sx = [gridX](int v) { return gridX * (v / gridX); };
    auto sy = [gridY](int v) { return gridY * (v / gridY); };

    int left = L, top = T, width = W, height = H;
    // None stands for dragging the whole frame: left and top move, and the size stays.
    const bool movesLeft = kind == HandleKind::None || kind == HandleKind::TopLeft ||
                           kind == HandleKind::BottomLeft || kind == HandleKind::Left;
    const bool movesTop = kind == HandleKind::None || kind == HandleKind::TopLeft ||
                          kind == HandleKind::TopRight || kind == HandleKind::Top;
    const bool movesRight = kind == HandleKind::TopRight || kind == HandleKind::BottomRight ||
                            kind == HandleKind::Right;
    const bool movesBottom = kind == HandleKind::BottomLeft || kind == HandleKind::BottomRight ||
                             kind == HandleKind::Bottom;
    // Taking off the margin puts the control, not the frame, on the grid: L 30, dx 13 and grid 8
    // give 40 - 2 = 38, with the control at 40.
    if (movesLeft) left = sx(L + dx) - 2;
    if (movesTop) top = sy(T + dy) - 2;
    if (kind != HandleKind::None) {
        // The opposite edge stays in place: L 30 and W 105 with left 38 give a width of 97, and
        // the right edge is still at 135.
        if (movesLeft) width = W + L - left;
        if (movesTop) height = H + T - top;
        // With W 105, dx 10 and grid 8 the sum 115 snaps to 112, so the frame is 109 wide and its
        // control 104.
        if (movesRight) width = sx(W + dx) - 3;
        if (movesBottom) height = sy(H + dy) - 3;
    }
    // A frame of 5 holds a control of size 0, so ControlBoundsIn gets no negative size from this
    // result.
    return {left, top, std::max(width, 5), std::max(height, 5)};
}

QRect ControlBoundsIn(const QRect& frame) {
    return {frame.x() + 2, frame.y() + 2, frame.width() - 5, frame.height() - 5};
}

}  // namespace lks::shell
