#pragma once

#include <QTimer>

#include <functional>

#include "platform/timer.h"

namespace lks::platform {

// A timer over QTimer on the thread that creates it.
class QtTimer final : public Timer {
  public:
    explicit QtTimer(std::function<void()> on_tick);

    void Start(std::chrono::milliseconds period) override { timer_.start(period); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

  private:
    QTimer timer_;
};

}  // namespace lks::platform
