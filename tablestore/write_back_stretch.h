#pragma once

// The bytes of one file written since they were last started on their way
// to disk. A long run of writes starts a stretch at a time, so that the disk
// works on them while the writer goes on and the flush after them finds most
// of them there.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

namespace lks::tablestore {

struct ByteRange {
    std::int64_t from = 0;
    std::int64_t end = 0;

    bool Empty() const { return end <= from; }
    std::int64_t Length() const { return end - from; }
};

class WriteBackStretch {
  public:
    // A stretch is started once it is this long.
    static constexpr std::int64_t kStretchBytes = std::int64_t{1} << 20;
    // Stretches end on a page of the system's cache: a page the next write
    // still fills is started with it, not twice.
    static constexpr std::int64_t kPageBytes = 4096;

    // Bytes from..end were written; the stretch to start now, or an empty
    // one while the bytes waiting are fewer than kStretchBytes.
    ByteRange Written(std::int64_t from, std::int64_t end) {
        assert(from >= 0 && from <= end);
        if (from == end) return {};
        if (waiting_.Empty()) {
            waiting_ = {from, end};
        } else {
            waiting_.from = std::min(waiting_.from, from);
            waiting_.end = std::max(waiting_.end, end);
        }
        const std::int64_t to = waiting_.end / kPageBytes * kPageBytes;
        if (to - waiting_.from < kStretchBytes) return {};
        const ByteRange due{waiting_.from, to};
        waiting_.from = to;
        return due;
    }

    // The bytes written and not started yet; they are forgotten.
    ByteRange Rest() { return std::exchange(waiting_, ByteRange{}); }

  private:
    ByteRange waiting_;
};

}  // namespace lks::tablestore
