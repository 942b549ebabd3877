#pragma once

// A large buffer for one piece of work (a whole file read at once), not
// zero-filled. Past a large page it is the engine's large buffer: on large
// pages, and the memory the last such piece of work used when that is large
// enough, so that reading a table again faults nothing in.

#include <cstddef>

#include "platform/large_pages.h"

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
    platform::LargeBuffer large_;
};

}  // namespace lks::tablestore
