#pragma once

// Stands for a full disk while it lives: the files this process writes cannot grow beyond
// `bytes` (writes past it fail with EFBIG instead of raising SIGXFSZ).
#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

namespace lks::testing {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::size_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &signal_);
        getrlimit(RLIMIT_FSIZE, &limit_);
        rlimit full = limit_;
        full.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &limit_);
        sigaction(SIGXFSZ, &signal_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit limit_{};
    struct sigaction signal_ {};
};

}  // namespace lks::testing
