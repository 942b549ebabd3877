#pragma once

#include <chrono>

namespace lks::platform {

// Wall-clock time and monotonic ticks, injected so that timed behaviour can be tested.
class Clock {
  public:
    using WallTime = std::chrono::system_clock::time_point;
    using Ticks = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual WallTime Now() const = 0;
    // Never goes back; only differences of two readings mean anything.
    virtual Ticks MonotonicTicks() const = 0;
};

class SystemClock final : public Clock {
  public:
    WallTime Now() const override { return std::chrono::system_clock::now(); }
    Ticks MonotonicTicks() const override { return std::chrono::steady_clock::now(); }
};

// The one system clock of the process, for those who take a clock by reference.
inline const Clock& TheSystemClock() {
    static const SystemClock clock;
    return clock;
}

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
