#pragma once

#include <QLabel>
#include <functional>
#include <memory>
#include <stdexcept>

#include "shell/interval_timer.h"

namespace lks::shell {

// Raised when a notice is flashed on a control whose parent is not a form.
class EInvalidCast : public std::runtime_error {
  public:
    EInvalidCast() : std::runtime_error("Invalid class typecast") {}
};

// A panel that flashes a one-line notice in the middle of its form: first in the warning
// colours, then in its normal colours, and hides itself after WarningTime (counted from the
// start, in 100 ms ticks).
class TFlashMsg : public QLabel {
  public:
    explicit TFlashMsg(QWidget* parent = nullptr,
                       std::unique_ptr<IntervalTimer> timer = std::make_unique<QtIntervalTimer>());

    void Flash(const QString& text);

    int ColorTime = 300;
    int WarningTime = 300;
    QColor WarningBGColor{Qt::white};
    QColor WarningFGColor{Qt::red};
    bool DoBeep = true;
    std::function<void(TFlashMsg&)> OnTimer;
    std::function<void()> Beep;  // the warning beep; the application's beep by default

    // The colours shown outside the warning phase.
    void SetNormalColors(const QColor& background, const QColor& text);
    QColor CurrentBackground() const;
    QColor CurrentText() const;
    int Phase() const { return phase_; }

  private:
    void Tick();
    void ShowColors(const QColor& background, const QColor& text);

    std::unique_ptr<IntervalTimer> timer_;
    QColor normalBackground_{Qt::white};
    QColor normalText_{0, 0, 128};
    int elapsed_ = 0;
    int phase_ = 0;  // 0 idle, 1 warning colours, 2 normal colours
};

}  // namespace lks::shell
