/*
 * Divides absolute values and restores the sign last, so halves round alike on both sides: -7 * 1
 * / 2 gives (14 + 2) / 4 = 4, then -4.
 */
#include "shell/core/mul_div.h"

#include <cstdlib>

namespace lks::shell {

int MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0) return -1;
    const std::int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t num = std::llabs(product);
    const std::int64_t den = std::llabs(c);
    const std::int64_t q = (2 * num + den) / (2 * den);
    return static_cast<int>(negative ? -q : q);
}

}  // namespace lks::shell
