#pragma once

#include <chrono>
#include <functional>

#include "platform/clock.h"

namespace lks::letters {

// The repeat of a held spin button: one step at the press, then steps on a timer whose
// interval shortens the longer the button is held. The owner runs the timer at Interval()
// and calls Tick() at each expiry.
class SpinRepeat {
  public:
    enum class Half { None, Up, Down };

    explicit SpinRepeat(const platform::Clock& clock) : clock_(&clock) {}
    void SetClock(const platform::Clock& clock) { clock_ = &clock; }

    // Fired once per step with the held half.
    std::function<void(Half)> OnStep;

    // Holds the half and steps once; the timer then runs at 300 ms.
    void Press(Half half);
    // One timer expiry: a step of the held half and the interval for the time held so far;
    // the timer stops when nothing is held.
    void Tick();
    void Release();

    Half Held() const { return held_; }
    bool TimerRunning() const { return running_; }
    std::chrono::milliseconds Interval() const { return interval_; }

    static constexpr std::chrono::milliseconds kFirstDelay{300};
    static constexpr std::chrono::milliseconds kFastest{50};

  private:
    const platform::Clock* clock_;
    Half held_ = Half::None;
    bool running_ = false;
    std::chrono::milliseconds interval_{kFirstDelay};
    platform::Clock::Ticks pressedAt_{};
};

}  // namespace lks::letters
