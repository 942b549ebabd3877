#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

namespace lks::shell {

// Where a drag on the move/resize frame began: its body (a move) or one of its handles.
enum class HandleKind {
    None = 0,
    TopLeft = 1,
    TopRight = 2,
    BottomLeft = 3,
    BottomRight = 4,
    Top = 5,
    Left = 6,
    Bottom = 7,
    Right = 8,
};

// The frame's bounds around a control: grown by 2 to the left and top and 3 to the right
// and bottom.
QRect FrameBoundsAround(const QRect& control);

// The handle under the point (x, y) of a frame of size w x h, and the cursor it shows.
HandleKind FindHandle(int x, int y, int w, int h);
Qt::CursorShape HandleCursor(HandleKind kind);

// The drop point held inside the parent: x to -left .. parent width - left and y to
// -top .. parent height - top, in the frame's coordinates.
QPoint ClampDropPoint(const QPoint& point, const QRect& frame, const QSize& parent);

// The frame's new bounds when a drag of kind `kind` that started at `start` ends at `drop`
// (both in the frame's coordinates), with the moved edges snapped to the grid. Width and
// height never fall below 5.
QRect NewFrameBounds(HandleKind kind, const QRect& frame, const QPoint& start, const QPoint& drop,
                     int gridX, int gridY);

// The rectangle the attached control will take for those frame bounds.
QRect ControlBoundsIn(const QRect& frame);

}  // namespace lks::shell
