#include "letters/dialogs/spin_repeat.h"

namespace lks::letters {

using std::chrono::milliseconds;

void SpinRepeat::Press(Half half) {
    held_ = half;
    if (half == Half::None) return;
    interval_ = kFirstDelay;
    pressedAt_ = clock_->MonotonicTicks();
    running_ = true;
    if (OnStep) OnStep(half);
}

void SpinRepeat::Tick() {
    if (!running_) return;
    if (held_ == Half::None) {
        running_ = false;
        return;
    }
    if (OnStep) OnStep(held_);
    const auto held =
        std::chrono::duration_cast<milliseconds>(clock_->MonotonicTicks() - pressedAt_);
    if (held <= milliseconds(1000)) {
        // The first delay stays.
    } else if (held <= milliseconds(2000)) {
        interval_ = milliseconds(200);
    } else if (held <= milliseconds(3000)) {
        interval_ = milliseconds(100);
    } else if (held <= milliseconds(4000)) {
        interval_ = milliseconds(66);
    } else {
        // From here a step every 50 ms until the release, still on the timer so the event
        // loop keeps running.
        interval_ = kFastest;
    }
}

void SpinRepeat::Release() {
    held_ = Half::None;
    running_ = false;
}

}  // namespace lks::letters
