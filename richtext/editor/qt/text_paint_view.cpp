/*
 * Connects an editor engine to a Qt widget. The engine's request for an update is posted as an
 * event and comes back through event(), which collects the pending kinds and emits them. For each
 * paint the engine is lent a canvas, and the one-time drawings, the caret and the border are then
 * laid over its text in that order. Mouse and wheel input goes the other way, converted to what
 * the engine expects.
 */
#include "richtext/editor/qt/text_paint_view.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_color.h"
#include "richtext/editor/text_paint.h"

namespace lks::richtext {

namespace {

constexpr int kUpdateMessage = 1029;
constexpr int kWheelLines = 3;
constexpr int kLinePixels = 16;

}  // namespace

// QEvent::User is 1000, so the type is 2029; other custom events sent to this view must not use
// that number.
const QEvent::Type TextPaintView::kUpdateEvent =
    static_cast<QEvent::Type>(QEvent::User + kUpdateMessage);

TextPaintView::TextPaintView(TRtRTFTextPaint& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), controls_(std::make_unique<FormControlHost>(*this)) {
    setObjectName("TextPaintView");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    engine_.SetEditorWindow(this);
}

TextPaintView::TextPaintView(std::unique_ptr<TRtRTFTextPaint> engine, QWidget* parent)
    : TextPaintView(*engine, parent) {
    // Moving the pointer leaves the engine itself where it is, so the reference bound by the other
    // constructor stays valid.
    ownedEngine_ = std::move(engine);
}

TextPaintView::~TextPaintView() {
    // The engine is detached first, while the view is still whole. An owned engine is still alive
    // here, as members are destroyed after this body.
    engine_.SetEditorWindow(nullptr);
    controls_.reset();  // before the widgets it made go with the window
}

bool TextPaintView::PostUpdateMessage() {
    QCoreApplication::postEvent(this, new QEvent(kUpdateEvent));
    return true;
}

void TextPaintView::ScrollContent(int dx, int dy, const platform::PixelRect& clip) {
    // The border stays where it is.
    const int b = BorderWidth();
    // Scrolling a given rectangle moves pixels only; child widgets stay where they are.
    scroll(dx, dy,
           QRect(clip.left, clip.top, clip.Width(), clip.Height())
               .intersected(rect().adjusted(b, b, -b, -b)));
}

void TextPaintView::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    BorderChanged();
    update();
}

void TextPaintView::BorderChanged() {
    const int b = BorderWidth();
    // The engine gets a size of at least 1 even when the widget has none. With a border, 400 by
    // 300 becomes 399 by 299.
    engine_.SetClientSize(std::max(1, width() - b), std::max(1, height() - b));
}

bool TextPaintView::event(QEvent* event) {
    if (event->type() == kUpdateEvent) {
        ++handledUpdates_;
        emit UpdatesArrived(engine_.TakePendingUpdates());
        return true;
    }
    return QWidget::event(event);
}

void TextPaintView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const bool twips = engine_.ResolutionMode() == TRtScreenResMode::rm1440;
    const int extent = engine_.CanvasExtent();
    platform::QtCanvas canvas =
        twips ? platform::QtCanvas(painter, extent, extent) : platform::QtCanvas(painter);
    // The canvas lives only in this call, so the engine must get its former one back before the
    // method ends.
    platform::Canvas* previous = engine_.Canvas();
    engine_.SetCanvas(&canvas);
    const QRect r = event->rect();
    // The height is passed before the width.
    engine_.PaintRect(r.x(), r.y(), r.height(), r.width());
    engine_.SetCanvas(previous);
    if (!paintOnce_.empty()) {
        // The list is emptied before any drawing runs, so one that calls PaintOnceOverText adds to
        // the next repaint and not to the list being walked.
        const auto drawings = std::move(paintOnce_);
        paintOnce_.clear();
        painter.save();
        painter.resetTransform();
        painter.setClipping(false);
        platform::QtCanvas screen(painter);
        for (const auto& draw : drawings) draw(screen);
        painter.restore();
    }
    if (hasFocus() && engine_.Caret().Shown && !caretDisabled_) {
        const CaretBox& c = engine_.Caret();
        auto screen = [&](int32_t v) { return engine_.LayoutToScreen(v); };
        painter.fillRect(
            QRect(screen(c.X), screen(c.Y), std::max(screen(c.Width), 1), screen(c.Height)),
            Qt::black);
    }
    if (borderStyle_ == TBorderStyle::bsSingle) {
        painter.resetTransform();
        painter.setClipRegion(event->region());
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws on the right and bottom edge of the rectangle given, hence one
        // less: a width of 200 puts lines at columns 0 and 199.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TextPaintView::PaintOnceOverText(std::function<void(platform::Canvas&)> draw) {
    paintOnce_.push_back(std::move(draw));
    update();
}

void TextPaintView::SetCaretDisabled(bool value) {
    if (value == caretDisabled_) return;
    caretDisabled_ = value;
    update();
}

void TextPaintView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    BorderChanged();
}

void TextPaintView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    engine_.CaretFromPoint(engine_.ScreenToLayout(p.x()), engine_.ScreenToLayout(p.y()), true,
                           true);
    engine_.ShowCaret();
    update();
}

void TextPaintView::wheelEvent(QWheelEvent* event) {
    // A wheel notch is 120 units, so 240 scrolls 2 * 3 * 16 = 96 pixels, and less than a notch
    // gives 0.
    const int steps = event->angleDelta().y() / 120;
    if (steps > 0)
        engine_.ScrollUp(steps * kWheelLines * kLinePixels);
    else if (steps < 0)
        engine_.ScrollDown(-steps * kWheelLines * kLinePixels);
    event->accept();
}

}  // namespace lks::richtext
