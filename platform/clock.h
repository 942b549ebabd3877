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

}  // namespace lks::platform
