/*
 * Plays a zoom animation in a frameless overlay window that takes no input. Start normalizes the
 * settings, draws step 1 and leaves the rest to the timer; ShowStep gets each frame from
 * ZoomEffectFrame, which depends on its arguments alone, and Finish takes the overlay down before
 * it reports. WindowZoomEffect wraps this in a local event loop for callers that want to wait.
 */
#include "shell/window_zoom_effect.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lks::shell {

namespace {

// The integer nearest to v, a half going to the even neighbour.
int Nearest(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Paints the current frame over the screen area of the animation.
class ZoomOverlay : public QWidget {
  public:
    ZoomOverlay(const QRect& area, const QColor& color)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput),
          color_(color) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area);
    }

    void SetFrame(const ZoomFrame& frame) {
        frame_ = frame;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Frames are in screen coordinates, the painter's origin is the overlay's corner.
        const QRect r = frame_.Rect().translated(-pos());
        if (frame_.filled) {
            p.setPen(Qt::black);
            p.setBrush(color_);
            // A one-pixel pen draws a rectangle one pixel wider and higher than asked, hence the
            // -1.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

  private:
    QColor color_;
    ZoomFrame frame_{};
};

}  // namespace

ZoomSettings NormalizedZoomSettings(int kind, int delayMs, int steps) {
    return {std::clamp(kind, 0, 5), delayMs < 1 ? 15 : delayMs, steps < 1 ? 20 : steps};
}

ZoomFrame ZoomEffectFrame(int kind, const QRect& window, const QPoint& start, int step, int steps) {
    const int L = window.x(), T = window.y();
    const int R = L + window.width(), B = T + window.height();
    const int W = R - L, H = B - T;
    const double n = steps;
    const double s = step / n;
    const int w = Nearest(s * W), h = Nearest(s * H);
    const int px = start.x(), py = start.y();
    // Each edge's move per step is rounded before it is multiplied: 100 pixels in 20 steps is 5 a
    // step, so at step 7 the edge is 35 pixels from the point.
    auto exploded = [&](int i) {
        return ZoomFrame{px + i * Nearest((L - px) / n), py + i * Nearest((T - py) / n),
                         px + i * Nearest((R - px) / n), py + i * Nearest((B - py) / n), false};
    };
    switch (std::clamp(kind, 0, 5)) {
        case 0:
            return {L, T, L + w, T + h, true};
        case 1: {
            const int left = Nearest(L + (W - w) / 2.0);
            const int top = Nearest(T + (H - h) / 2.0);
            return {left, top, left + w, top + h, true};
        }
        case 2:
            // The edges start on the opposite sides and pass each other. With L = 0 and W = 200, w
            // = 50 gives left 150 and right 50, inside out; at w = 100 they meet, and at w = 200
            // they are 0 and 200.
            return {R - w, B - h, L + w, T + h, false};
        case 3:
            return exploded(step);
        case 4:
            return {L + w, T + h, R - w, B - h, false};
        default:
            // The explosion run backwards: at the last step i is 0 and all four edges lie on the
            // point.
            return exploded(steps - step);
    }
}

ZoomEffect::ZoomEffect(std::unique_ptr<IntervalTimer> timer) : timer_(std::move(timer)) {}

ZoomEffect::~ZoomEffect() {
    // The timer's callback uses this object, so it must stop first; done_ is not run.
    timer_->Stop();
}

void ZoomEffect::Start(const QRect& area, const QColor& color, int kind, int delayMs, int steps,
                       const QPoint& start, std::function<void()> done) {
    settings_ = NormalizedZoomSettings(kind, delayMs, steps);
    area_ = area;
    start_ = start;
    done_ = std::move(done);
    // The overlay spans the window's place and the start point.
    const QRect covered = area.united(QRect(start, QSize(1, 1)));
    overlay_ = std::make_unique<ZoomOverlay>(covered, color);
    step_ = 1;
    ShowStep();
    overlay_->show();
    timer_->Start(std::chrono::milliseconds(settings_.delayMs), [this] {
        // The last step keeps its full delay too: 20 steps of 15 ms last about 300 ms, with Finish
        // on the 20th tick.
        if (step_ >= settings_.steps) {
            Finish();
            return;
        }
        ++step_;
        ShowStep();
    });
}

void ZoomEffect::ShowStep() {
    frame_ = ZoomEffectFrame(settings_.kind, area_, start_, step_, settings_.steps);
    static_cast<ZoomOverlay*>(overlay_.get())->SetFrame(frame_);
}

void ZoomEffect::Finish() {
    timer_->Stop();
    step_ = 0;
    overlay_.reset();
    // By now Running() is false and the overlay is gone. The move into a local lets done_ take a
    // new function while this one runs.
    if (auto done = std::move(done_)) done();
}

void WindowZoomEffect(QWidget& window, int delayMs, int steps, int kind, int startX, int startY) {
    ZoomEffect effect;
    QEventLoop loop;
    bool finished = false;
    effect.Start(window.frameGeometry(), window.palette().color(QPalette::Window), kind, delayMs,
                 steps, {startX, startY}, [&] {
                     finished = true;
                     loop.quit();
                 });
    // quit() has no effect on a loop that is not running yet, so an animation already over must
    // skip exec().
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void WindowZoomEffectEnd(QWidget& window) {
    const QRect area = window.frameGeometry();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &window && top->isVisible() && top->frameGeometry().intersects(area))
            top->update();
}

}  // namespace lks::shell
