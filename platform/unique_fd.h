#pragma once

#include <unistd.h>

#include <utility>

namespace lks::platform {

// Owns a POSIX file descriptor and closes it.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and reports what close(2) said: 0, or -1 with errno set.
    int Close() {
        if (fd_ < 0) return 0;
        return ::close(std::exchange(fd_, -1));
    }
    // Gives up ownership.
    [[nodiscard]] int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_ = -1;
};

}  // namespace lks::platform
