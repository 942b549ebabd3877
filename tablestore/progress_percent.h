#pragma once

// The percent a long table operation reports with each step.

#include <cmath>
#include <cstdint>

namespace lks::tablestore {

// n of total, rounded; 100 for an empty total.
inline int ProgressPercent(std::int64_t n, std::int64_t total) {
    return total <= 0 ? 100
                      : static_cast<int>(std::lround(100.0 * static_cast<double>(n) /
                                                     static_cast<double>(total)));
}

}  // namespace lks::tablestore
