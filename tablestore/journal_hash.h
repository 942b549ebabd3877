/*
 * Mixes the input block by block into a 64-bit state, holding back an incomplete block in pending_
 * until later bytes fill it. How the input is cut into Add calls therefore does not change the
 * result. Value finishes a copy of the state with the held bytes and the total length, so adding
 * can go on afterwards.
 */
#pragma once

// The hash of a journal's entries.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace lks::tablestore {

// Taken over bytes given in any number of parts. Wide:
// 32 bytes a step, two 64 x 64-bit products folded into the state; else the
// earlier kind's 8 bytes a step.
class JournalHash {
  public:
    explicit JournalHash(bool wide = true) : wide_(wide) {}

    void Add(std::span<const std::byte> bytes) {
        total_ += bytes.size();
        const std::size_t step = wide_ ? kWideStep : 8;
        std::size_t i = 0;
        // Held bytes are completed first. In the wide kind, 20 bytes and then 50 take 12 to fill
        // the block, mix 32 straight from the input and hold the last 6.
        while (fill_ != 0 && i < bytes.size()) {
            pending_[fill_++] = bytes[i++];
            if (fill_ == step) {
                Mix(pending_.data());
                fill_ = 0;
            }
        }
        if (wide_) {
            for (; i + kWideStep <= bytes.size(); i += kWideStep) MixWide(bytes.data() + i);
        } else {
            for (; i + 8 <= bytes.size(); i += 8) MixWord(Word(bytes.data() + i));
        }
        while (i < bytes.size()) pending_[fill_++] = bytes[i++];
    }
    std::uint64_t Value() const {
        std::uint64_t hash = hash_;
        if (fill_ != 0) {
            // The tail is padded with zeros; the length mixed in below keeps 3 bytes apart from
            // the same 3 followed by a zero.
            std::array<std::byte, kWideStep> last{};
            std::copy_n(pending_.begin(), fill_, last.begin());
            if (wide_) {
                hash = Wide(hash, last.data());
            } else {
                // Leaves out the shift that MixWord adds, so the two are not interchangeable.
                hash = (hash ^ Word(last.data())) * kMultiplier;
            }
        }
        hash = (hash ^ total_) * kMultiplier;
        return hash ^ (hash >> 32);
    }

  private:
    static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    static constexpr std::size_t kWideStep = 32;
    static constexpr std::array<std::uint64_t, 4> kKeys = {
        0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull};

    static std::uint64_t Word(const std::byte* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        // Words are read as little-endian, giving the same hash on either byte order.
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        return word;
    }
    static std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
        // The high half of the product is folded into the low half, so its bits are not lost.
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }
    static std::uint64_t Wide(std::uint64_t hash, const std::byte* at) {
        const std::uint64_t folded = Fold(Word(at) ^ kKeys[0], Word(at + 8) ^ kKeys[1]) +
                                     Fold(Word(at + 16) ^ kKeys[2], Word(at + 24) ^ kKeys[3]);
        hash = (hash ^ folded) * kMultiplier;
        return hash ^ (hash >> 29);
    }
    void Mix(const std::byte* at) {
        if (wide_)
            MixWide(at);
        else
            MixWord(Word(at));
    }
    void MixWide(const std::byte* at) { hash_ = Wide(hash_, at); }
    void MixWord(std::uint64_t word) {
        hash_ = (hash_ ^ word) * kMultiplier;
        hash_ ^= hash_ >> 29;
    }

    bool wide_;
    std::uint64_t hash_ = kMultiplier;
    std::array<std::byte, kWideStep> pending_{};
    // Below the step size between calls: 32 for wide, else 8.
    std::size_t fill_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace lks::tablestore
