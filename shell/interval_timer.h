#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace lks::shell {

// A repeating timer on the user-interface thread. The Qt timer drives the program; tests drive
// ManualIntervalTimer tick by tick.
class IntervalTimer {
  public:
    virtual ~IntervalTimer() = default;
    virtual void Start(std::chrono::milliseconds interval, std::function<void()> onTick) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};

class QtIntervalTimer : public IntervalTimer {
  public:
    QtIntervalTimer();
    void Start(std::chrono::milliseconds interval, std::function<void()> onTick) override;
    void Stop() override;
    bool Active() const override;

  private:
    QTimer timer_;
    std::function<void()> onTick_;
};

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
