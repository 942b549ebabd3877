#pragma once

#include <cstdint>

namespace lks::shell {

// a * b / c in 64-bit precision, rounded to the nearest integer with halves away from zero;
// -1 when c is 0.
int MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c);

}  // namespace lks::shell
