/*
 * Paints nested bevels and a border around a widget's children, and turns presses on its empty
 * spots into moving or sizing. The setters for bevels and borders end in UpdateMargins, which
 * makes FrameMargin the layout margin and repaints, so FrameMargin and paintEvent must count the
 * same widths. A drag lives in grip_: the press picks it through GripAt and stores the start point
 * and geometry, each move applies the distance from there, and the release clears it. A resize
 * reaches the owner's callback through DoResize.
 */
#include "richtext/editor/qt/custom_tool_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace lks::richtext {

namespace {

constexpr int kEdgeGrip = 2;  // pixels from the right or bottom edge that size the panel

// One bevel of width pixels just inside rect; answers the rectangle left inside it.
QRect PaintBevel(QPainter& painter, QRect rect, TPanelBevel bevel, int width,
                 const QPalette& colours) {
    if (bevel == TPanelBevel::bvNone || width <= 0) return rect;
    const QColor light = colours.color(QPalette::Light);
    const QColor shadow = colours.color(QPalette::Dark);
    // Light seems to fall from the top left: a raised bevel is bright there and dark at the bottom
    // right, a lowered one the reverse.
    const QColor topLeft = bevel == TPanelBevel::bvRaised ? light : shadow;
    const QColor bottomRight = bevel == TPanelBevel::bvRaised ? shadow : light;
    for (int i = 0; i < width; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
        // Drawn second, these lines own the top right and bottom left corner pixels, which both
        // pairs cover.
        painter.setPen(bottomRight);
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        // Each ring moves one pixel inwards: a width of 2 on 100 by 40 leaves 96 by 36.
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
}

}  // namespace

TRtCustomToolPanel::TRtCustomToolPanel(QWidget* parent) : QFrame(parent) {
    // QFrame draws no frame of its own; paintEvent paints only the edges and relies on Qt filling
    // the background first.
    setFrameStyle(QFrame::NoFrame);
    setAutoFillBackground(true);
    resize(185, 41);
    // The default outer bevel of width 1 already needs a margin, before any setter has run.
    UpdateMargins();
}

void TRtCustomToolPanel::SetBevelInner(TPanelBevel value) {
    bevelInner_ = value;
    UpdateMargins();
}

void TRtCustomToolPanel::SetBevelOuter(TPanelBevel value) {
    bevelOuter_ = value;
    UpdateMargins();
}

void TRtCustomToolPanel::SetBevelWidth(int value) {
    // A negative width counts as 0, so that the margins cannot turn negative; SetBorderWidth does
    // the same.
    bevelWidth_ = std::max(value, 0);
    UpdateMargins();
}

void TRtCustomToolPanel::SetBorderWidth(int value) {
    borderWidth_ = std::max(value, 0);
    UpdateMargins();
}

void TRtCustomToolPanel::SetBorderStyle(TBorderStyle value) {
    borderStyle_ = value;
    UpdateMargins();
}

void TRtCustomToolPanel::SetBevelLines(TRtBevelLines value) {
    // The etched lines take no margin, so a repaint is enough.
    bevelLines_ = value;
    update();
}

void TRtCustomToolPanel::SetTrueTypeOnly(bool value) {
    // Setting the same value again does not call the hook, which spares subclasses needless work.
    if (value == trueTypeOnly_) return;
    trueTypeOnly_ = value;
    TrueTypeOnlyChanged();
}

int TRtCustomToolPanel::FrameMargin() const {
    // A border of 2, a single outline and two bevels of width 1 make 2 + 1 + 1 + 1 = 5 on each
    // side.
    int margin = borderWidth_ + (borderStyle_ == TBorderStyle::bsSingle ? 1 : 0);
    if (bevelOuter_ != TPanelBevel::bvNone) margin += bevelWidth_;
    if (bevelInner_ != TPanelBevel::bvNone) margin += bevelWidth_;
    return margin;
}

QRect TRtCustomToolPanel::ClientArea() const {
    const int m = FrameMargin();
    // At the initial 185 by 41 with a margin of 1, this is 183 by 39.
    return rect().adjusted(m, m, -m, -m);
}

void TRtCustomToolPanel::UpdateMargins() {
    const int m = FrameMargin();
    setContentsMargins(m, m, m, m);
    update();
}

void TRtCustomToolPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // r shrinks from the outside in: outline, outer bevel, border, inner bevel. Each step starts
    // where the last one ended, so their order decides the look.
    QRect r = rect();
    const QPalette& colours = palette();
    if (borderStyle_ == TBorderStyle::bsSingle) {
        painter.setPen(colours.color(QPalette::Shadow));
        painter.drawRect(r.adjusted(0, 0, -1, -1));  // an outline covers one pixel more
        r.adjust(1, 1, -1, -1);
    }
    r = PaintBevel(painter, r, bevelOuter_, bevelWidth_, colours);
    // Nothing is painted in the border, so the panel's background shows there.
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    r = PaintBevel(painter, r, bevelInner_, bevelWidth_, colours);
    // Etched lines: a shadow line with a white one under it.
    const int w = width();
    const int h = height();
    // Drawn last and at the panel's own edge, not at r, so the lines cover the outline and outer
    // bevel there.
    if (bevelLines_.Contains(TRtBevelLine::rtlTop)) {
        painter.setPen(colours.color(QPalette::Dark));
        painter.drawLine(0, 0, w - 1, 0);
        painter.setPen(Qt::white);
        painter.drawLine(0, 1, w - 1, 1);
    }
    if (bevelLines_.Contains(TRtBevelLine::rtlBottom)) {
        painter.setPen(colours.color(QPalette::Dark));
        // The pair fills the last two rows: 39 and 40 at a height of 41.
        painter.drawLine(0, h - 2, w - 1, h - 2);
        painter.setPen(Qt::white);
        painter.drawLine(0, h - 1, w - 1, h - 1);
    }
}

void TRtCustomToolPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    DoResize();
}

void TRtCustomToolPanel::DoResize() {
    if (onResize_) onResize_();
}

TRtCustomToolPanel::Grip TRtCustomToolPanel::GripAt(QPoint point) const {
    if (!moveable_ && !sizeable_) return Grip::None;
    // Only an empty spot of the panel grips it.
    if (childAt(point) != nullptr) return Grip::None;
    // At a width of 185 the right edge is x 183 and 184.
    const bool right = point.x() >= width() - kEdgeGrip;
    const bool bottom = point.y() >= height() - kEdgeGrip;
    // The corner is tested first, because a point there also passes the two edge tests below.
    if (sizeable_ && right && bottom) return Grip::SizeCorner;
    if (sizeable_ && bottom) return Grip::SizeBottom;
    if (sizeable_ && right) return Grip::SizeRight;
    // The edges of a panel that can move but not be sized drag it like any other spot.
    return moveable_ ? Grip::Move : Grip::None;
}

void TRtCustomToolPanel::mousePressEvent(QMouseEvent* event) {
    grip_ = event->button() == Qt::LeftButton ? GripAt(event->position().toPoint()) : Grip::None;
    if (grip_ == Grip::None) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Kept in the parent's coordinates, because the panel's own shift along with it during a move.
    gripStart_ = mapToParent(event->position().toPoint());
    gripGeometry_ = geometry();
    event->accept();
}

void TRtCustomToolPanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint here = event->position().toPoint();
    if (grip_ == Grip::None) {
        // The cursor tells what a press would do.
        switch (GripAt(here)) {
            case Grip::SizeCorner:
                setCursor(Qt::SizeFDiagCursor);
                break;
            case Grip::SizeBottom:
                setCursor(Qt::SizeVerCursor);
                break;
            case Grip::SizeRight:
                setCursor(Qt::SizeHorCursor);
                break;
            default:
                unsetCursor();
                break;
        }
        QFrame::mouseMoveEvent(event);
        return;
    }
    // The distance is taken from the press and applied to the geometry of the press, so steps do
    // not add up. Pressed at 10 in a panel at 100, the start is 110; the mouse at 15 gives 5 and
    // moves the panel to 105. The same spot then reads as 10, and the distance is still 5.
    const QPoint moved = mapToParent(here) - gripStart_;
    QRect g = gripGeometry_;
    switch (grip_) {
        case Grip::Move:
            g.moveTopLeft(g.topLeft() + moved);
            break;
        case Grip::SizeCorner:
            // Dragging past the opposite edge stops at one pixel: 185 wide moved by -200 would be
            // -15 and becomes 1.
            g.setSize({std::max(g.width() + moved.x(), 1), std::max(g.height() + moved.y(), 1)});
            break;
        case Grip::SizeBottom:
            g.setHeight(std::max(g.height() + moved.y(), 1));
            break;
        case Grip::SizeRight:
            g.setWidth(std::max(g.width() + moved.x(), 1));
            break;
        case Grip::None:
            break;
    }
    setGeometry(g);
    event->accept();
}

void TRtCustomToolPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (grip_ == Grip::None) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // The last move has already set the geometry, so there is nothing to apply here.
    grip_ = Grip::None;
    event->accept();
}

}  // namespace lks::richtext
