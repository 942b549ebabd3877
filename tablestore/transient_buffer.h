#pragma once

// A large buffer for one piece of work (a whole file read at once), not
// zero-filled. Past a large page it lies on the system's large pages, which
// a fresh buffer faults in a large page at a time rather than a small page
// at a time.

#include <cstddef>

namespace lks::tablestore {

class TransientBuffer {
  public:
    explicit TransientBuffer(std::size_t bytes);
    ~TransientBuffer();
    TransientBuffer(const TransientBuffer&) = delete;
    TransientBuffer& operator=(const TransientBuffer&) = delete;

    std::byte* get() const { return data_; }

  private:
    std::byte* data_ = nullptr;
    bool largePages_ = false;
};

}  // namespace lks::tablestore
