#pragma once

#include <chrono>
#include <cstdint>

namespace lks::fax {

// Fax engine time is counted in ticks of 55 ms.
inline constexpr std::chrono::milliseconds kTick{55};

// Seconds of a setting as ticks: seconds x 1675 / 92.
constexpr std::int32_t SecondsToTicks(std::int32_t seconds) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(seconds) * 1675 / 92);
}

// Ticks as seconds: (ticks + 9) x 92 / 1675.
constexpr std::int32_t TicksToSeconds(std::int32_t ticks) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(ticks) + 9) * 92 / 1675);
}

constexpr std::chrono::milliseconds TicksToDuration(std::int32_t ticks) {
    return ticks * kTick;
}

}  // namespace lks::fax
