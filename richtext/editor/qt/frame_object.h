#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/canvas.h"
#include "richtext/editor/frame_geometry.h"

namespace lks::richtext {

class TRtFrameObject;

// One of the frame's eight sizing handles.
class TRtFrameObjectIcon final : public QWidget {
  public:
    TRtFrameObjectIcon(TRtFrameObject& frame, int number);
    int Number() const { return number_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    TRtFrameObject& frame_;
    int number_;
};

// The sizing frame shown over the selected object: a hatched border of kFrameBorder pixels
// around the object's rectangle and the handles its object allows. Dragging a handle resizes
// the frame; letting go reports the new size.
class TRtFrameObject final : public QWidget {
  public:
    explicit TRtFrameObject(QWidget* parent);

    // Shows the frame around the object's rectangle (client pixels); ratio is the object's
    // width over its height.
    void ShowAround(const platform::PixelRect& object, double ratio, bool horizontalLine,
                    bool sides, bool edges, bool corners);
    // The frame's rectangle in its parent's pixels when sizing ended.
    void SetOnSized(std::function<void(const FrameSizing& sizing)> handler) {
        onSized_ = std::move(handler);
    }
    // Dragging the frame itself: whether it may move, its top-left corner (parent's pixels)
    // as it follows the mouse and where it was let go.
    void SetMayMove(std::function<bool()> handler) { mayMove_ = std::move(handler); }
    void SetOnMoving(std::function<void(QPoint topLeft)> handler) {
        onMoving_ = std::move(handler);
    }
    void SetOnMoved(std::function<void(QPoint topLeft)> handler) { onMoved_ = std::move(handler); }
    // The part of the parent that shows text (parent's pixels), and a scroll of the view by
    // dy pixels (down when positive) answering the pixels it scrolled. A dragged frame
    // leaving that area at the top or bottom scrolls the view, again and again while the
    // mouse stays there, and stays at the edge over the text scrolling under it.
    void SetViewArea(std::function<QRect()> handler) { viewArea_ = std::move(handler); }
    void SetScrollView(std::function<int(int dy)> handler) { scrollView_ = std::move(handler); }
    // Paints the framed object into the frame's inside (the text under it shows through).
    void SetPaintInside(std::function<void(QPainter& painter, const QRect& inside)> handler) {
        paintInside_ = std::move(handler);
    }
    // A double click on the frame.
    void SetOnDoubleClick(std::function<void()> handler) { onDoubleClick_ = std::move(handler); }
    // A thin frame: no hatched border, a dotted outline.
    void SetThin(bool thin) { thin_ = thin; }
    bool Moving() const { return moving_; }
    bool Sizing() const { return sizing_.has_value(); }
    bool AutoScrolling() const { return autoScroll_.isActive(); }
    // Milliseconds between the scroll steps while a dragged frame stays past an edge.
    static constexpr int kAutoScrollInterval = 50;

    TRtFrameObjectIcon& Handle(int number) { return *handles_[static_cast<std::size_t>(number)]; }

    void HandleMouseDown(int handle, QPoint global);
    void HandleMouseMove(int handle, QPoint global);
    void HandleMouseUp(int handle);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // The frame is moved or sized, never both at once.
    bool OneDragAtATime() const { return !(moving_ && sizing_.has_value()); }
    void PlaceHandleWidgets();
    // Moves a dragged frame after the mouse (global), scrolling the view when the frame
    // leaves it at the top or bottom.
    void FollowMouse(QPoint global);
    void StopMoving();

    std::array<TRtFrameObjectIcon*, kFrameHandles> handles_{};
    double ratio_ = 0;
    bool thin_ = false;
    bool horizontalLine_ = false;
    std::optional<FrameSizing> sizing_;
    QPoint last_;
    bool moving_ = false;
    QPoint moveStart_;   // global
    QPoint moveOrigin_;  // the frame's place when the move started
    QPoint lastMouse_;   // global, the last place the mouse was seen while moving
    QTimer autoScroll_;
    bool scrolledWhileMoving_ = false;
    // A release this soon after a double click moves nothing.
    std::chrono::steady_clock::time_point doubleClickGuard_{};
    std::function<void(const FrameSizing& sizing)> onSized_;
    std::function<bool()> mayMove_;
    std::function<void(QPoint topLeft)> onMoving_;
    std::function<void(QPoint topLeft)> onMoved_;
    std::function<QRect()> viewArea_;
    std::function<int(int dy)> scrollView_;
    std::function<void(QPainter& painter, const QRect& inside)> paintInside_;
    std::function<void()> onDoubleClick_;
};

}  // namespace lks::richtext
