/*
 * Supplies TCrypto with the Blowfish key schedule and block transform. The constructor loads only
 * the unkeyed tables, so SetupKey has to run before blocks depend on a key. Both directions then
 * pass through TransformBlock, which hands two 32-bit halves to EncryptHalves or DecryptHalves;
 * these share Round and the tables p_ and s_.
 */
#include "exchange/blowfish.h"

#include <string.h>

#include <string>

namespace lks::exchange {

namespace {

std::uint32_t ReadBigEndian(std::span<const std::uint8_t> bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

void WriteBigEndian(std::uint32_t value, std::span<std::uint8_t> bytes) {
    bytes[0] = static_cast<std::uint8_t>(value >> 24);
    bytes[1] = static_cast<std::uint8_t>(value >> 16);
    bytes[2] = static_cast<std::uint8_t>(value >> 8);
    bytes[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

TBlowFish::TBlowFish() : TCrypto(8), p_(kBlowfishInitialP), s_(kBlowfishInitialS) {}

TBlowFish::~TBlowFish() {
    // The tables are derived from the key, and explicit_bzero is a wipe the compiler may not drop.
    explicit_bzero(p_.data(), sizeof p_);
    explicit_bzero(s_.data(), sizeof s_);
}

void TBlowFish::SetupKey(std::string_view key) {
    if (!key.empty() && (key.size() < kMinKeyLength || key.size() > kMaxKeyLength))
        throw CipherKeyError("Password provided incorrect or too short");
    // Restarting from the initial tables keeps an earlier key out of the new schedule.
    p_ = kBlowfishInitialP;
    s_ = kBlowfishInitialS;
    if (key.empty()) return;
    std::size_t at = 0;
    // The key repeats over the 72 bytes of the 18 words: 8 characters are used nine times.
    for (auto& word : p_) {
        std::uint32_t data = 0;
        for (int i = 0; i < 4; ++i) {
            // Without the cast, a negative char would sign-extend over the bytes already gathered.
            data = data << 8 | static_cast<std::uint8_t>(key[at]);
            at = (at + 1) % key.size();
        }
        word ^= data;
    }
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    // Each pass encrypts the previous result with the entries replaced so far, so the order is
    // fixed: p_ first, then the four boxes.
    for (std::size_t i = 0; i < p_.size(); i += 2) {
        EncryptHalves(left, right);
        p_[i] = left;
        p_[i + 1] = right;
    }
    for (auto& box : s_) {
        for (std::size_t i = 0; i < box.size(); i += 2) {
            EncryptHalves(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

std::uint32_t TBlowFish::Round(std::uint32_t half) const {
    return ((s_[0][half >> 24] + s_[1][(half >> 16) & 0xFF]) ^ s_[2][(half >> 8) & 0xFF]) +
           s_[3][half & 0xFF];
}

void TBlowFish::EncryptHalves(std::uint32_t& left, std::uint32_t& right) const {
    // One pass does two rounds with the halves in alternating roles, which saves a swap per round.
    for (std::size_t i = 0; i < 16; i += 2) {
        left ^= p_[i];
        right ^= Round(left);
        right ^= p_[i + 1];
        left ^= Round(right);
    }
    left ^= p_[16];
    right ^= p_[17];
    std::swap(left, right);
}

void TBlowFish::DecryptHalves(std::uint32_t& left, std::uint32_t& right) const {
    // Takes the subkeys in reverse, from p_[17] down to p_[0].
    for (std::size_t i = 17; i > 1; i -= 2) {
        left ^= p_[i];
        right ^= Round(left);
        right ^= p_[i - 1];
        left ^= Round(right);
    }
    left ^= p_[1];
    right ^= p_[0];
    std::swap(left, right);
}

void TBlowFish::TransformBlock(std::span<std::uint8_t> block, Halves transform) const {
    std::uint32_t left = ReadBigEndian(block.first(4));
    std::uint32_t right = ReadBigEndian(block.subspan(4, 4));
    (this->*transform)(left, right);
    WriteBigEndian(left, block.first(4));
    WriteBigEndian(right, block.subspan(4, 4));
}

void TBlowFish::EncryptBlock(std::span<std::uint8_t> block) {
    TransformBlock(block, &TBlowFish::EncryptHalves);
}

void TBlowFish::DecryptBlock(std::span<std::uint8_t> block) {
    TransformBlock(block, &TBlowFish::DecryptHalves);
}

}  // namespace lks::exchange
