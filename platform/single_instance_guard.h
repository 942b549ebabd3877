#pragma once

#include <chrono>
#include <filesystem>

#include "platform/unique_fd.h"

namespace lks::platform {

// Tells a start of the program whether another instance is running. Every instance holds a
// shared lock on "Larkspur.lock" in the lock folder for as long as it lives; a start that
// cannot take that lock exclusively for a moment knows that another instance holds it. A
// second file, "Larkspur.gate", is held exclusively while a start looks, so that two starts
// at the same moment do not both see "alone". The locks end with the process, however it
// ends, and are not inherited by programs it starts.
class SingleInstanceGuard {
  public:
    // Takes the lock in `folder`, creating the folder (owner-only) when it is missing. Never
    // fails: a guard that cannot be set up is simply not in force.
    static SingleInstanceGuard Acquire(const std::filesystem::path& folder);

    // Waits until no instance holds its share of the lock in `folder`, for at most `limit`;
    // true when none does, also when no instance ever ran there.
    static bool WaitUntilNoneRunning(const std::filesystem::path& folder,
                                     std::chrono::milliseconds limit);

    SingleInstanceGuard(SingleInstanceGuard&&) = default;
    SingleInstanceGuard& operator=(SingleInstanceGuard&&) = default;

    // This process holds its share of the lock.
    bool InForce() const { return lock_.IsOpen(); }
    // Another instance held the lock when this one was taken.
    bool OtherInstanceRunning() const { return other_instance_; }

  private:
    SingleInstanceGuard() = default;

    UniqueFd lock_;
    bool other_instance_ = false;
};

}  // namespace lks::platform
