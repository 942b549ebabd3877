/*
 * Wraps one unsigned word in set operations, all constexpr, with Mask as the single place where a
 * member becomes a bit.
 */
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace lks::platform {

// A set of small enumeration members kept as bits of one unsigned word: member n is bit n.
// The word is what files and option values store.
template <typename Enum, std::unsigned_integral Word>
class SmallSet {
  public:
    constexpr SmallSet() = default;
    constexpr SmallSet(std::initializer_list<Enum> members) {
        for (Enum m : members) Include(m);
    }
    // Bits that match no member are kept, so they count in Count, Empty and ==.
    static constexpr SmallSet FromBits(Word bits) {
        SmallSet s;
        s.bits_ = bits;
        return s;
    }

    constexpr Word Bits() const { return bits_; }
    constexpr bool Contains(Enum m) const { return (bits_ & Mask(m)) != 0; }
    constexpr void Include(Enum m) { bits_ = static_cast<Word>(bits_ | Mask(m)); }
    // For a Word narrower than int, ~ works on int and sets the high bits; the cast cuts them off
    // again.
    constexpr void Exclude(Enum m) { bits_ = static_cast<Word>(bits_ & ~Mask(m)); }
    constexpr void Set(Enum m, bool on) { on ? Include(m) : Exclude(m); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr int Count() const { return std::popcount(bits_); }

    constexpr SmallSet operator|(SmallSet o) const { return FromBits(bits_ | o.bits_); }
    constexpr SmallSet operator&(SmallSet o) const { return FromBits(bits_ & o.bits_); }
    constexpr SmallSet Without(SmallSet o) const {
        return FromBits(static_cast<Word>(bits_ & ~o.bits_));
    }
    constexpr bool operator==(const SmallSet&) const = default;

  private:
    // Member 3 gives 1 << 3 = 8. The member's value must not be negative and must be below the
    // number of bits in Word.
    static constexpr Word Mask(Enum m) {
        return static_cast<Word>(Word{1} << static_cast<std::underlying_type_t<Enum>>(m));
    }
    Word bits_ = 0;
};

}  // namespace lks::platform
