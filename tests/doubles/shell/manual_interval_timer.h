#pragma once

#include <chrono>
#include <functional>

#include "shell/interval_timer.h"

namespace lks::shell {

// An interval timer that a test drives tick by tick.
class ManualIntervalTimer : public IntervalTimer {
  public:
    void Start(std::chrono::milliseconds interval, std::function<void()> onTick) override;
    void Stop() override;
    bool Active() const override { return active_; }

    std::chrono::milliseconds Interval() const { return interval_; }
    // Runs one tick when the timer is active; returns whether it ran.
    bool Fire();

  private:
    bool active_ = false;
    std::chrono::milliseconds interval_{0};
    std::function<void()> onTick_;
};

}  // namespace lks::shell
