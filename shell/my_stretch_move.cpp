/*
 * Lays a frame over a widget and turns mouse and key input into new bounds for it. AttachTo moves
 * the frame to the control's parent and grabs the mouse; hovering then picks the handle, a press
 * or a left-button move starts a drag, further moves redraw the rubber band, and the release
 * applies the result through SetBounds. The moves of a drag leave the control itself alone. Mouse
 * points are in frame coordinates, while geometry and the band are in the parent's.
 */
#include "shell/my_stretch_move.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

namespace lks::shell {

namespace {

constexpr QSize kIdleSize{24, 24};

}  // namespace

TMyStretchMove::TMyStretchMove(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button down as well, or hovering could not pick the handle before
    // a drag starts.
    setMouseTracking(true);
    resize(kIdleSize);
    setEnabled(false);
    hide();
}

TMyStretchMove::~TMyStretchMove() {
    Release();
}

// Deleted controls turn into null QPointers and are left out here, so IsAttached turns false when
// the attached control is destroyed.
std::vector<QWidget*> TMyStretchMove::Controls() const {
    std::vector<QWidget*> live;
    for (const QPointer<QWidget>& c : controls_)
        if (c) live.push_back(c.data());
    return live;
}

bool TMyStretchMove::IsAttached() const {
    return !Controls().empty();
}

void TMyStretchMove::AttachTo(QWidget* control) {
    if (control == nullptr) return;
    // Refused before the Detach below, so a failed call leaves the current attachment as it was.
    if (control->isWindow()) throw EBadChild("Handles can not be attached to a Form!");
    if (IsAttached()) Detach();

    if (parentWidget() != control->parentWidget()) setParent(control->parentWidget());
    DrawBand(nullptr);
    setEnabled(true);
    show();
    QWidget::setGeometry(FrameBoundsAround(control->geometry()));
    controls_.emplace_back(control);
    handle_ = HandleKind::None;

    raise();
    grabMouse();
    if (isVisible() && isEnabled()) setFocus(Qt::OtherFocusReason);
}

void TMyStretchMove::Detach() {
    controls_.clear();
    Locked = false;
    Release();
    dragging_ = false;
    resize(kIdleSize);
    setEnabled(false);
    hide();
    DrawBand(nullptr);
}

// The change in each value is added to the control's own, which keeps the gap between frame and
// control. When the frame goes from x 98, width 104 to x 106, width 112, a control at x 100, width
// 100 ends at x 108, width 108.
void TMyStretchMove::SetBounds(int left, int top, int width, int height) {
    if (Locked) return;
    const QRect old = geometry();
    for (QWidget* c : Controls()) {
        const QRect r = c->geometry();
        c->setGeometry(r.x() + (left - old.x()), r.y() + (top - old.y()),
                       r.width() + (width - old.width()), r.height() + (height - old.height()));
    }
    QWidget::setGeometry(left, top, width, height);
}

void TMyStretchMove::SetColor(const QColor& color) {
    color_ = color;
    update();
}

void TMyStretchMove::SetSecondaryColor(const QColor& color) {
    secondaryColor_ = color;
    update();
}

void TMyStretchMove::SetSnapToGrid(bool snap) {
    GridX = GridY = snap ? 8 : 1;
}

void TMyStretchMove::SetResizing(bool resizing) {
    resizing_ = resizing;
    update();
}

void TMyStretchMove::StartDrag(const QPoint& at) {
    dragStart_ = at;
    dragging_ = true;
}

QPoint TMyStretchMove::Clamped(const QPoint& point) const {
    const QSize parentSize = parentWidget() != nullptr ? parentWidget()->size() : QSize();
    return ClampDropPoint(point, geometry(), parentSize);
}

// A null drop takes the band away and repaints. Otherwise the band is worked out afresh from the
// frame's unchanged geometry, the drag start and the drop, so nothing accumulates from one move to
// the next.
void TMyStretchMove::DrawBand(const QPoint* drop) {
    if (!band_.isNull()) {
        band_ = QRect();
        if (rubberBand_) rubberBand_->hide();
    }
    if (drop == nullptr) {
        if (parentWidget() != nullptr) parentWidget()->update();
        update();
        return;
    }
    band_ = ControlBoundsIn(NewFrameBounds(handle_, geometry(), dragStart_, *drop, GridX, GridY));
    if (parentWidget() == nullptr) return;
    // The band is a child of one surface, so a frame that has changed parents needs a new one.
    if (!rubberBand_ || rubberBand_->parentWidget() != parentWidget())
        rubberBand_ = new QRubberBand(QRubberBand::Rectangle, parentWidget());
    rubberBand_->setGeometry(band_);
    rubberBand_->show();
    rubberBand_->raise();
}

void TMyStretchMove::Release() {
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

void TMyStretchMove::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool leftDown = event->buttons().testFlag(Qt::LeftButton);
    if (leftDown && !dragging_ && !Locked) {
        StartDrag(at);
    } else {
        // The grab ends with the first move that has no left button down; hovering then relies on
        // ordinary mouse tracking.
        if (!leftDown) Release();
        const std::vector<QWidget*> attached = Controls();
        const HandleKind found =
            attached.size() == 1 ? FindHandle(at.x(), at.y(), width(), height()) : HandleKind::None;
        Qt::CursorShape cursor = HandleCursor(found);
        if (!resizing_) cursor = Qt::PointingHandCursor;
        if (Locked) cursor = Qt::ForbiddenCursor;
        if (dragging_) {
            const QPoint drop = Clamped(at);
            if (handle_ == HandleKind::None) cursor = Qt::PointingHandCursor;
            setCursor(cursor);
            DrawBand(&drop);
        } else {
            setCursor(cursor);
            // Skipped during a drag, so the handle found by the last hover stays in force until
            // the drag ends, even when the pointer leaves it.
            handle_ = found;
        }
    }
    if (OnMouseMove) OnMouseMove(event->modifiers(), at);
}

void TMyStretchMove::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const std::vector<QWidget*> attached = Controls();
    // The grab delivers presses from anywhere, so the point is tested against the control plus the
    // 2 pixels that paintEvent adds around it; a press elsewhere is handed on.
    if (!attached.empty() &&
        attached.front()->geometry().adjusted(-2, -2, 2, 2).contains(mapToParent(at))) {
        if (event->button() == Qt::LeftButton && !Locked) StartDrag(at);
        if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), at);
        return;
    }
    setCursor(Qt::ArrowCursor);
    PassThrough(event);
}

void TMyStretchMove::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        PassThrough(event);
        return;
    }
    const QPoint drop = Clamped(event->position().toPoint());
    if (drop != dragStart_) {
        update();
        const QRect bounds = NewFrameBounds(handle_, geometry(), dragStart_, drop, GridX, GridY);
        SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    }
    DrawBand(nullptr);
    if (isVisible() && isEnabled()) setFocus(Qt::MouseFocusReason);
    dragging_ = false;
    setCursor(Qt::ArrowCursor);
    Release();
    if (OnMouseUp) OnMouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

// Offers the event to the first direct child of the surface that passes the tests and holds the
// point, or else to the surface itself. For a pointer at 130,60 in the parent and a child at
// 120,50, the child sees 10,10.
void TMyStretchMove::PassThrough(QMouseEvent* event) {
    QWidget* parent = parentWidget();
    if (parent == nullptr) return;
    const QPoint inParent = mapToParent(event->position().toPoint());
    QWidget* target = parent;
    QPoint local = inParent;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow() || widget->isHidden() ||
            dynamic_cast<TMyStretchMove*>(widget) != nullptr || widget == rubberBand_.data() ||
            !widget->geometry().contains(inParent))
            continue;
        target = widget;
        local = inParent - widget->pos();
        break;
    }
    // In Qt, buttons() leaves out the button whose release is being reported, hence NoButton for a
    // release.
    QMouseEvent passed(event->type(), QPointF(local), target->mapToGlobal(QPointF(local)),
                       event->button(),
                       event->type() == QEvent::MouseButtonRelease ? Qt::NoButton : event->button(),
                       Qt::NoModifier);
    QApplication::sendEvent(target, &passed);
}

void TMyStretchMove::keyPressEvent(QKeyEvent* event) {
    const QRect r = geometry();
    int dx = 0, dy = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        default:
            break;
    }
    if (dx != 0 || dy != 0) {
        update();
        SetBounds(r.x() + dx, r.y() + dy, r.width(), r.height());
    }
    if (OnKeyDown) OnKeyDown(event->key(), event->modifiers());
    event->accept();
}

void TMyStretchMove::paintEvent(QPaintEvent*) {
    const std::vector<QWidget*> attached = Controls();
    if (attached.empty()) return;
    QPainter painter(this);
    const QColor brush = attached.size() == 1 ? color_ : secondaryColor_;
    for (QWidget* c : attached) {
        const QRect R = c->geometry().translated(-pos()).adjusted(-2, -2, 2, 2);
        if (resizing_) {
            auto square = [&](int x, int y) { painter.fillRect(QRect(x, y, 5, 5), brush); };
            square(R.left(), R.top());
            square(R.left() + R.width() - 5, R.top());
            square(R.left(), R.top() + R.height() - 5);
            square(R.left() + R.width() - 5, R.top() + R.height() - 5);
            if (attached.size() == 1) {
                // Centres the 5-pixel squares on the sides: a control 60 wide gives R a width of
                // 64, so mx is 32 and the square covers columns 30 to 34.
                const int mx = R.width() / 2;
                const int my = R.height() / 2;
                square(R.left() + mx - 2, R.top());
                square(R.left() + mx - 2, R.top() + R.height() - 5);
                square(R.left(), R.top() + my - 2);
                square(R.left() + R.width() - 5, R.top() + my - 2);
            }
        } else {
            painter.setPen(brush);
            painter.setBrush(Qt::NoBrush);
            // With a one-pixel pen drawRect covers one pixel more than the rectangle's size, so
            // the rectangle is shrunk to keep the right and bottom edges inside R.
            painter.drawRect(R.adjusted(0, 0, -1, -1));
        }
    }
}

}  // namespace lks::shell
