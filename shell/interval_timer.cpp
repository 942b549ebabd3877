/*
 * Runs a callback on each timeout of a Qt timer; Start replaces the callback and restarts the
 * interval, and an empty callback is skipped.
 */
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

}  // namespace lks::shell
