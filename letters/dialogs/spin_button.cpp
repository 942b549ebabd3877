/*
 * Draws a button with an up and a down half and turns a held mouse press into repeated steps. The
 * repeat object decides when to step and how long to wait, while the Qt timer here only supplies
 * the expiries, so the two have to start and stop together. A press starts both and steps at once
 * through OnStep to the click callbacks. Later expiries go through TimerTick until Release ends
 * the hold.
 */
#include "letters/dialogs/spin_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace lks::letters {

TRtSpinButton::TRtSpinButton(QWidget* parent)
    : QWidget(parent), repeat_(platform::TheSystemClock()) {
    setObjectName("SpinButton");
    resize(15, 17);
    setFocusPolicy(Qt::NoFocus);
    repeat_.OnStep = [this](SpinRepeat::Half half) {
        // An unset callback is skipped, because calling an empty std::function throws.
        if (half == SpinRepeat::Half::Up && OnUpClick) OnUpClick();
        if (half == SpinRepeat::Half::Down && OnDownClick) OnDownClick();
    };
    connect(&timer_, &QTimer::timeout, this, [this] { TimerTick(); });
}

int TRtSpinButton::PressedHalf() const {
    switch (repeat_.Held()) {
        case SpinRepeat::Half::Up:
            return 1;
        case SpinRepeat::Half::Down:
            return 2;
        case SpinRepeat::Half::None:
            break;
    }
    return 0;
}

void TRtSpinButton::TimerTick() {
    repeat_.Tick();
    if (!repeat_.TimerRunning()) {
        timer_.stop();
        return;
    }
    // The interval is set only when it differs, since setInterval restarts a running QTimer. At an
    // expiry 1200 ms into the hold, for example, it drops from 300 ms to 200 ms.
    if (timer_.interval() != repeat_.Interval().count())
        timer_.setInterval(static_cast<int>(repeat_.Interval().count()));
}

void TRtSpinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    const int y = static_cast<int>(event->position().y());
    const SpinRepeat::Half half = y > height() / 2 ? SpinRepeat::Half::Down : SpinRepeat::Half::Up;
    // The timer starts before Press, because Press runs the click callback at once. If that
    // callback disables the button, Release then stops a timer that is already running, rather
    // than one being started after it.
    timer_.start(static_cast<int>(SpinRepeat::kFirstDelay.count()));
    repeat_.Press(half);
    update();
}

void TRtSpinButton::mouseReleaseEvent(QMouseEvent*) {
    Release();
}

void TRtSpinButton::Release() {
    repeat_.Release();
    timer_.stop();
    update();
}

void TRtSpinButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Qt sends no mouse release to a disabled widget, so the hold has to end here.
        if (!isEnabled()) Release();
        update();
    }
    QWidget::changeEvent(event);
}

void TRtSpinButton::DrawHalf(QPainter& painter, QRect box, bool up, bool pressed) {
    const QPalette& pal = palette();
    painter.fillRect(box, pal.color(QPalette::Button));
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor white = Qt::white;
    painter.setPen(pressed ? shadow : white);
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(pressed ? white : shadow);
    painter.drawLine(box.bottomLeft() + QPoint(1, -1), box.bottomRight() + QPoint(-1, -1));
    painter.drawLine(box.topRight() + QPoint(-1, 1), box.bottomRight() + QPoint(-1, -1));
    if (!pressed) {
        painter.setPen(Qt::black);
        painter.drawLine(box.bottomLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomRight());
    }
    const int shift = pressed ? 1 : 0;
    const QPoint centre = box.center() + QPoint(shift, shift);
    constexpr int kHalfWidth = 3;
    const int dy = up ? -1 : 1;
    QPolygon arrow;
    // With integer division the up arrow has its base one pixel below the centre and its tip two
    // above; the down arrow mirrors this.
    arrow << QPoint(centre.x() - kHalfWidth, centre.y() - dy * kHalfWidth / 2)
          << QPoint(centre.x() + kHalfWidth, centre.y() - dy * kHalfWidth / 2)
          << QPoint(centre.x(), centre.y() + dy * (kHalfWidth + 1) / 2);
    const QColor ink = isEnabled() ? QColor(Qt::black) : shadow;
    painter.setPen(ink);
    painter.setBrush(ink);
    painter.drawPolygon(arrow);
    painter.setBrush(Qt::NoBrush);
}

void TRtSpinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int middle = height() / 2;
    DrawHalf(painter, QRect(0, 0, width(), middle), true, PressedHalf() == 1);
    DrawHalf(painter, QRect(0, middle, width(), height() - middle), false, PressedHalf() == 2);
}

}  // namespace lks::letters
