#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "letters/dialogs/spin_repeat.h"

namespace lks::letters {

// Two arrow halves, up over down: a press steps once and repeats while held.
class TRtSpinButton : public QWidget {
  public:
    explicit TRtSpinButton(QWidget* parent = nullptr);

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

    // The clock the repeat measures the hold by.
    void SetClock(const platform::Clock& clock) { repeat_.SetClock(clock); }
    SpinRepeat& Repeat() { return repeat_; }
    const QTimer& Timer() const { return timer_; }
    // One expiry of the repeat timer.
    void TimerTick();

    // 0 none, 1 up, 2 down.
    int PressedHalf() const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Release();
    void DrawHalf(QPainter& painter, QRect box, bool up, bool pressed);

    SpinRepeat repeat_;
    QTimer timer_;
};

}  // namespace lks::letters
