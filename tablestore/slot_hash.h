#pragma once

// Where a key's search starts, and goes on, in an open-addressing table of a
// power-of-two number of slots: it starts at the top bits of the key times
// 2^64 over the golden ratio.
// Keys that follow each other, or lie a fixed step apart (records, pages,
// positions in a file), spread over the table and rarely share a home.
// In runs, for keys a walk visits in order (record numbers): the four keys
// from a multiple of four take four neighbouring slots, one line of a table
// of 16-byte slots, and the runs spread over the table as single keys do.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace lks::tablestore {

class SlotHash {
  public:
    static constexpr int kRunBits = 2;

    SlotHash() = default;
    explicit SlotHash(bool runs) : runBits_(runs ? kRunBits : 0) {}

    // For a table of that many slots (a power of two, at least 2, and more
    // than a run).
    void SetSlots(std::size_t slots) {
        assert(std::has_single_bit(slots) && slots > (std::size_t{1} << runBits_));
        shift_ = 64 - std::countr_zero(slots) + runBits_;
        mask_ = slots - 1;
    }
    std::size_t Home(std::uint64_t key) const {
        const auto run =
            static_cast<std::size_t>(((key >> runBits_) * 0x9E3779B97F4A7C15ull) >> shift_);
        return run << runBits_ | static_cast<std::size_t>(key & ((1u << runBits_) - 1));
    }
    // The slot a search goes on to after slot i, round to the first.
    std::size_t Next(std::size_t i) const { return (i + 1) & mask_; }

  private:
    int runBits_ = 0;
    int shift_ = 63;
    std::size_t mask_ = 0;
};

}  // namespace lks::tablestore
