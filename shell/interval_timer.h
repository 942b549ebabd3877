#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

namespace lks::shell {

// A repeating timer on the user-interface thread. The Qt timer drives the program; tests drive
// one of their own tick by tick.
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

}  // namespace lks::shell
