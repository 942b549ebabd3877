#pragma once

#include <exception>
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

// Gives back what the scope took (a lock, a flag) when the scope ends. On a
// normal exit a Failure the release throws goes to the caller; while another
// exception is already on its way, the release's Failure is dropped, so that
// the first failure is the one reported.
//     auto unlock = ReleaseOnExit<EngineError>([&] { table.UnlockWrite(); });
template <class Failure, class F>
class ReleaseGuard {
  public:
    explicit ReleaseGuard(F release) : release_(std::move(release)) {}
    ~ReleaseGuard() noexcept(false) {
        if (std::uncaught_exceptions() == exceptions_) {
            release_();
            return;
        }
        try {
            release_();
        } catch (const Failure&) {
            // Dropped: the failure already on its way is the one reported.
        }
    }
    ReleaseGuard(const ReleaseGuard&) = delete;
    ReleaseGuard& operator=(const ReleaseGuard&) = delete;

  private:
    F release_;
    int exceptions_ = std::uncaught_exceptions();
};

template <class Failure, class F>
ReleaseGuard<Failure, F> ReleaseOnExit(F release) {
    return ReleaseGuard<Failure, F>(std::move(release));
}

}  // namespace lks::platform
