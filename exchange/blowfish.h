#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "exchange/block_cipher.h"
#include "exchange/blowfish_tables.h"

namespace lks::exchange {

// The published Blowfish cipher: 64-bit blocks, 16 rounds, big-endian halves.
class TBlowFish : public TCrypto {
  public:
    static constexpr std::size_t kMinKeyLength = 8;
    static constexpr std::size_t kMaxKeyLength = 65;

    TBlowFish();
    ~TBlowFish() override;

    void EncryptBlock(std::span<std::uint8_t> block) override;
    void DecryptBlock(std::span<std::uint8_t> block) override;

  protected:
    // An empty key leaves the unkeyed initial tables; a key of fewer than 8 or more than 65
    // characters is refused with CipherKeyError.
    void SetupKey(std::string_view key) override;

  private:
    std::uint32_t Round(std::uint32_t half) const;
    void EncryptHalves(std::uint32_t& left, std::uint32_t& right) const;
    void DecryptHalves(std::uint32_t& left, std::uint32_t& right) const;
    using Halves = void (TBlowFish::*)(std::uint32_t&, std::uint32_t&) const;
    // Reads the block as two big-endian halves, runs `transform` and writes them back.
    void TransformBlock(std::span<std::uint8_t> block, Halves transform) const;

    std::array<std::uint32_t, kBlowfishPWords> p_{};
    std::array<std::array<std::uint32_t, 256>, 4> s_{};
};

}  // namespace lks::exchange
