#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

#include "shell/interval_timer.h"

namespace lks::shell {

// One step of the zoom animation: a rectangle by its edges (right and bottom exclusive, and
// inside out for some kinds), filled with the window's colour or drawn as a dotted frame.
struct ZoomFrame {
    int left, top, right, bottom;
    bool filled;

    QRect Rect() const {
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized();
    }
    bool operator==(const ZoomFrame&) const = default;
};

// The settings a zoom animation runs with: kind clamped to 0..5, a delay below 1 ms made
// 15 ms, a step count below 1 made 20.
struct ZoomSettings {
    int kind;
    int delayMs;
    int steps;
};
ZoomSettings NormalizedZoomSettings(int kind, int delayMs, int steps);

// Step `step` (1..steps) of an animation of `kind` towards the window's rectangle `window`
// from the point `start`: 0 grows from the top-left corner, 1 from the centre (both filled),
// 2 crosses over from the far corner, 3 explodes from the point, 4 closes to the centre,
// 5 implodes into the point.
ZoomFrame ZoomEffectFrame(int kind, const QRect& window, const QPoint& start, int step, int steps);

// The growing-rectangle animation played on the screen over a window's place before it shows.
// Each step stays for the delay on the timer, without waiting in a loop.
class ZoomEffect : public QObject {
  public:
    explicit ZoomEffect(std::unique_ptr<IntervalTimer> timer = std::make_unique<QtIntervalTimer>());
    ~ZoomEffect() override;

    // Starts the animation over `area` (screen coordinates) in `color`; `done` runs after the
    // last step, once the animation is gone from the screen.
    void Start(const QRect& area, const QColor& color, int kind, int delayMs, int steps,
               const QPoint& start, std::function<void()> done = {});
    bool Running() const { return step_ > 0; }
    int Step() const { return step_; }
    ZoomFrame CurrentFrame() const { return frame_; }
    // The top-level widget that shows the frames while the animation runs.
    QWidget* Overlay() const { return overlay_.get(); }

  private:
    void ShowStep();
    void Finish();

    std::unique_ptr<IntervalTimer> timer_;
    std::unique_ptr<QWidget> overlay_;
    QRect area_;
    QPoint start_;
    ZoomSettings settings_{};
    int step_ = 0;
    ZoomFrame frame_{};
    std::function<void()> done_;
};

// Plays the animation for `window` (its frame's place on the screen and its background
// colour) and returns when it is over. Only timer and paint events are handled meanwhile.
void WindowZoomEffect(QWidget& window, int delayMs, int steps, int kind, int startX, int startY);
// Repaints the windows over the area where `window` was, after it closed.
void WindowZoomEffectEnd(QWidget& window);

}  // namespace lks::shell
