#include "shell/interval_timer.h"

namespace lks::shell {

QtIntervalTimer::QtIntervalTimer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTick_) onTick_();
    });
}

void QtIntervalTimer::Start(std::chrono::milliseconds interval, std::function<void()> onTick) {
    onTick_ = std::move(onTick);
    timer_.start(interval);
}

void QtIntervalTimer::Stop() {
    timer_.stop();
}

bool QtIntervalTimer::Active() const {
    return timer_.isActive();
}

void ManualIntervalTimer::Start(std::chrono::milliseconds interval, std::function<void()> onTick) {
    interval_ = interval;
    onTick_ = std::move(onTick);
    active_ = true;
}

void ManualIntervalTimer::Stop() {
    active_ = false;
}

bool ManualIntervalTimer::Fire() {
    if (!active_ || !onTick_) return false;
    onTick_();
    return true;
}

}  // namespace lks::shell
