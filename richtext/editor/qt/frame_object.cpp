/*
 * Lets the user move and resize an object by a frame laid around it in the parent widget.
 * ShowAround places the frame and picks which handles show; from there two kinds of drag can run.
 * A handle passes its mouse events to HandleMouseDown, HandleMouseMove and HandleMouseUp, which
 * keep the drag in sizing_, while a press on the frame itself sets moving_ and goes through
 * FollowMouse, which may also scroll the view. The end result goes out through onSized_ or
 * onMoved_ at the release.
 */
#include "richtext/editor/qt/frame_object.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cassert>

namespace lks::richtext {

namespace {

// Opposite handles share a cursor, so numbers four apart fall together: 1 and 5 resize vertically,
// 3 and 7 reach the default.
Qt::CursorShape CursorOf(int handle) {
    switch (handle) {
        case 0:
        case 4:
            return Qt::SizeFDiagCursor;
        case 1:
        case 5:
            return Qt::SizeVerCursor;
        case 2:
        case 6:
            return Qt::SizeBDiagCursor;
        default:
            return Qt::SizeHorCursor;
    }
}

}  // namespace

TRtFrameObjectIcon::TRtFrameObjectIcon(TRtFrameObject& frame, int number)
    : QWidget(&frame), frame_(frame), number_(number) {
    setObjectName(QString("FrameHandle%1").arg(number));
    resize(kFrameHandleSize, kFrameHandleSize);
    setCursor(CursorOf(number));
}

void TRtFrameObjectIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Positions go to the frame in global pixels, because the handle itself travels with the drag and
// its local coordinates would shift under the mouse.
void TRtFrameObjectIcon::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        frame_.HandleMouseDown(number_, event->globalPosition().toPoint());
}

void TRtFrameObjectIcon::mouseMoveEvent(QMouseEvent* event) {
    frame_.HandleMouseMove(number_, event->globalPosition().toPoint());
}

void TRtFrameObjectIcon::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) frame_.HandleMouseUp(number_);
}

TRtFrameObject::TRtFrameObject(QWidget* parent) : QWidget(parent) {
    setObjectName("ObjectFrame");
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The handles are child widgets of the frame, which deletes them; the array only points to
    // them.
    for (int i = 0; i < kFrameHandles; ++i)
        handles_[static_cast<std::size_t>(i)] = new TRtFrameObjectIcon(*this, i);
    autoScroll_.setInterval(kAutoScrollInterval);
    connect(&autoScroll_, &QTimer::timeout, this, [this] {
        if (moving_) FollowMouse(lastMouse_);
    });
    hide();
}

void TRtFrameObject::ShowAround(const platform::PixelRect& object, double ratio,
                                bool horizontalLine, bool sides, bool edges, bool corners) {
    ratio_ = ratio;
    horizontalLine_ = horizontalLine;
    setGeometry(object.left - kFrameBorder, object.top - kFrameBorder,
                object.Width() + 2 * kFrameBorder, object.Height() + 2 * kFrameBorder);
    for (int i = 0; i < kFrameHandles; ++i) {
        const FrameHandle& h = HandleOf(i);
        // A handle that is no corner counts as a side when its HorzFactor is not 0, otherwise as
        // an edge.
        const bool shown = IsCorner(h) ? corners : (h.HorzFactor != 0 ? sides : edges);
        Handle(i).setVisible(shown);
    }
    PlaceHandleWidgets();
    show();
    raise();
}

void TRtFrameObject::PlaceHandleWidgets() {
    const auto places = PlaceHandles(width(), height());
    for (int i = 0; i < kFrameHandles; ++i)
        Handle(i).move(places[static_cast<std::size_t>(i)].left,
                       places[static_cast<std::size_t>(i)].top);
}

void TRtFrameObject::resizeEvent(QResizeEvent*) {
    // During a sizing drag HandleMouseMove places the handles itself, right after it sets the
    // geometry.
    if (!sizing_) PlaceHandleWidgets();
}

void TRtFrameObject::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect inner = rect().adjusted(kFrameBorder, kFrameBorder, -kFrameBorder, -kFrameBorder);
    QRegion border = QRegion(rect()).subtracted(QRegion(inner));
    painter.setClipRegion(border);
    painter.fillRect(rect(), Qt::white);
    if (!thin_) painter.fillRect(rect(), QBrush(Qt::black, Qt::BDiagPattern));
    painter.setClipping(false);
    if (paintInside_) {
        painter.save();
        painter.setClipRect(inner);
        paintInside_(painter, inner);
        painter.restore();
    }
    painter.setPen(QPen(Qt::black, 1, thin_ ? Qt::DotLine : Qt::SolidLine));
    // drawRect with a one pixel pen reaches one pixel past the rectangle's width and height, so
    // this outline runs just outside the inside. With a border of 4 in a frame 50 wide, the inside
    // covers 4 to 45 and the lines fall on 3 and 46.
    painter.drawRect(inner.adjusted(-1, -1, 0, 0));
}

void TRtFrameObject::HandleMouseDown(int handle, QPoint global) {
    (void)handle;
    if (sizing_) return;
    const QRect g = geometry();
    // QRect::right() is the last pixel inside, so the right and bottom bounds are computed from
    // width and height instead: left 10 and width 50 give 60, not 59.
    sizing_.emplace(
        platform::PixelRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, ratio_,
        horizontalLine_);
    last_ = global;
}

void TRtFrameObject::HandleMouseMove(int handle, QPoint global) {
    assert(OneDragAtATime());
    if (!sizing_) return;
    const QPoint delta = global - last_;
    // A refused step leaves last_ alone, so the next delta still counts from the last accepted
    // position and small movements add up instead of getting lost.
    if (!sizing_->Move(handle, delta.x(), delta.y())) return;
    last_ = global;
    const platform::PixelRect& f = sizing_->Frame();
    setGeometry(f.left, f.top, f.Width(), f.Height());
    PlaceHandleWidgets();
}

void TRtFrameObject::HandleMouseUp(int handle) {
    (void)handle;
    if (!sizing_) return;
    // The drag is copied and ended before the handler runs, so the handler finds Sizing() false
    // and may show the frame anew.
    const FrameSizing done = *sizing_;
    sizing_.reset();
    if (onSized_) onSized_(done);
}

void TRtFrameObject::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();  // the editor's, translated by Qt
        return;
    }
    if (moving_ || sizing_ || (mayMove_ && !mayMove_())) return;
    moving_ = true;
    moveStart_ = event->globalPosition().toPoint();
    moveOrigin_ = pos();
    lastMouse_ = moveStart_;
    scrolledWhileMoving_ = false;
    grabMouse();
}

void TRtFrameObject::mouseMoveEvent(QMouseEvent* event) {
    if (!moving_) {
        event->ignore();
        return;
    }
    FollowMouse(event->globalPosition().toPoint());
}

void TRtFrameObject::FollowMouse(QPoint global) {
    assert(moving_ && OneDragAtATime());
    lastMouse_ = global;
    QPoint wanted = moveOrigin_ + (global - moveStart_);
    const QRect area = viewArea_ ? viewArea_() : parentWidget()->rect();
    // A frame higher than half the view counts as half the view high, so that it can move
    // at all without the view scrolling.
    const int half = std::max(area.height() / 2, 1);
    const int high = std::min(height(), half);
    int past = 0;  // pixels past the top (negative) or the bottom (positive)
    if (wanted.y() < area.top())
        past = wanted.y() - area.top();
    else if (wanted.y() + high > area.bottom() + 1)
        past = wanted.y() + high - (area.bottom() + 1);
    int scrolled = 0;
    if (past != 0 && scrollView_) {
        // The farther past the edge, the faster, at most half the view a step.
        constexpr int kSlowest = 8;
        // In a view 400 high, a frame 100 high wanted at y 330 is 30 past the bottom: the view is
        // asked for 30 pixels and the frame is held at 300. At 303 it is 3 past and the step rises
        // to 8. The inner min keeps the lower bound from exceeding half in a very low view, as
        // std::clamp requires.
        const int step = std::clamp(std::abs(past), std::min(kSlowest, half), half);
        scrolled = scrollView_(past < 0 ? -step : step);
        // Over the text scrolling under it; where the view cannot scroll, after the mouse.
        if (scrolled != 0) wanted.setY(past < 0 ? area.top() : area.bottom() + 1 - high);
    }
    move(wanted);
    if (onMoving_) onMoving_(pos());
    if (scrolled == 0) {
        autoScroll_.stop();
    } else {
        scrolledWhileMoving_ = true;
        // A mouse at rest sends no events, so the timer repeats the step with lastMouse_ until a
        // step scrolls nothing or the move ends.
        if (!autoScroll_.isActive()) autoScroll_.start();
    }
}

void TRtFrameObject::StopMoving() {
    moving_ = false;
    autoScroll_.stop();
    releaseMouse();
}

void TRtFrameObject::mouseReleaseEvent(QMouseEvent* event) {
    if (!moving_) {
        // The release ending a double click stays here.
        if (std::chrono::steady_clock::now() >= doubleClickGuard_) event->ignore();
        return;
    }
    StopMoving();
    if (std::chrono::steady_clock::now() < doubleClickGuard_) return;
    // A click without a move leaves the object where it is.
    if (pos() == moveOrigin_ && !scrolledWhileMoving_) return;
    if (onMoved_) onMoved_(pos());
}

void TRtFrameObject::hideEvent(QHideEvent*) {
    // A frame hidden in mid-drag gives the mouse back and drops the move; onMoved_ is not called.
    if (moving_) StopMoving();
}

void TRtFrameObject::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so it
    // starts no move.
    if (event->button() != Qt::LeftButton) return;
    doubleClickGuard_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    if (onDoubleClick_) onDoubleClick_();
}

}  // namespace lks::richtext
