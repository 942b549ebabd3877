/*
 * Keeps the callback given to Start and runs it only when a test calls Fire, so no time passes.
 */
#include "tests/doubles/shell/manual_interval_timer.h"

namespace lks::shell {

void ManualIntervalTimer::Start(std::chrono::milliseconds interval, std::function<void()> onTick) {
    interval_ = interval;
    onTick_ = std::move(onTick);
    active_ = true;
}

void ManualIntervalTimer::Stop() {
    // onTick_ is kept, so a callback may stop its own timer while it runs.
    active_ = false;
}

bool ManualIntervalTimer::Fire() {
    if (!active_ || !onTick_) return false;
    onTick_();
    return true;
}

}  // namespace lks::shell
