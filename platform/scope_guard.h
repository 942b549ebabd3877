#pragma once

#include <utility>

namespace lks::platform {

// Runs an action when the scope ends, also when it ends by an exception.
//     Finally restore([&] { state = saved; });
template <class F>
class Finally {
  public:
    explicit Finally(F action) : action_(std::move(action)) {}
    ~Finally() { action_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

  private:
    F action_;
};

}  // namespace lks::platform
