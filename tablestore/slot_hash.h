#pragma once

// Where a key's search starts in an open-addressing table of a power-of-two
// number of slots: the top bits of the key times 2^64 over the golden ratio.
// Keys that follow each other, or lie a fixed step apart (records, pages,
// positions in a file), spread over the table and rarely share a home.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace lks::tablestore {

class SlotHash {
  public:
    // For a table of that many slots (a power of two, at least 2).
    void SetSlots(std::size_t slots) {
        assert(std::has_single_bit(slots) && slots > 1);
        shift_ = 64 - std::countr_zero(slots);
    }
    std::size_t Home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }

  private:
    int shift_ = 63;
};

}  // namespace lks::tablestore
