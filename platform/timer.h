#pragma once

#include <chrono>

namespace lks::platform {

// A timer of the event loop. Its ticks arrive from the event loop, never from inside a
// call the owner made; destroying it stops them at once.
class Timer {
  public:
    virtual ~Timer() = default;
    // Starts (or restarts) periodic ticks.
    virtual void Start(std::chrono::milliseconds period) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

}  // namespace lks::platform
