#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lks::exchange {

inline constexpr std::size_t kBlowfishPWords = 18;

// The published initial P-array and S-boxes of Blowfish.
extern const std::array<std::uint32_t, kBlowfishPWords> kBlowfishInitialP;
extern const std::array<std::array<std::uint32_t, 256>, 4> kBlowfishInitialS;

}  // namespace lks::exchange
