#pragma once

#include <chrono>

#include "platform/clock.h"

namespace lks::platform {

// A clock for tests that moves only when told to; it runs no timers.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(WallTime start = WallTime{}) : now_(start) {}

    WallTime Now() const override { return now_; }
    Ticks MonotonicTicks() const override { return ticks_; }

    // Moves both readings forward.
    void Advance(std::chrono::milliseconds step) {
        now_ += step;
        ticks_ += step;
    }
    // Sets the wall clock alone, as a user changing the system time would.
    void SetNow(WallTime now) { now_ = now; }

  private:
    WallTime now_;
    Ticks ticks_{};
};

}  // namespace lks::platform
