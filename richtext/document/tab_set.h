#pragma once

#include <bit>
#include <cstdint>

namespace lks::richtext {

inline constexpr int kTabTableSize = 64;

// A set of tab-table entry indexes (0..63). Stored as four 16-bit words: bit i lives in
// word i / 16 under mask 1 << (i % 16), which is bit i of the little-endian 64-bit value.
class TTabSet {
  public:
    constexpr TTabSet() = default;
    static constexpr TTabSet FromBits(uint64_t bits) {
        TTabSet s;
        s.bits_ = bits;
        return s;
    }

    constexpr uint64_t Bits() const { return bits_; }
    constexpr uint16_t Word(int w) const { return static_cast<uint16_t>(bits_ >> (16 * w)); }
    constexpr bool Contains(int i) const { return i >= 0 && i < 64 && ((bits_ >> i) & 1) != 0; }
    constexpr void Include(int i) {
        if (i >= 0 && i < 64) bits_ |= uint64_t{1} << i;
    }
    constexpr void Exclude(int i) {
        if (i >= 0 && i < 64) bits_ &= ~(uint64_t{1} << i);
    }
    constexpr void Clear() { bits_ = 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr int Count() const { return std::popcount(bits_); }
    constexpr TTabSet operator|(TTabSet o) const { return FromBits(bits_ | o.bits_); }
    constexpr TTabSet operator&(TTabSet o) const { return FromBits(bits_ & o.bits_); }
    constexpr bool operator==(const TTabSet&) const = default;

  private:
    uint64_t bits_ = 0;
};

}  // namespace lks::richtext
