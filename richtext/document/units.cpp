/*
 * Scales integers and converts lengths to and from twips; the conversions to twips round through
 * RoundToInt, those from twips stay fractional.
 */
#include "richtext/document/units.h"

#include <cmath>
#include <limits>

namespace lks::richtext {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t product = static_cast<int64_t>(a) * b;
    int64_t divisor = c;
    // The sign moves to the product, so the rounding below depends on the product alone: 7 / -2
    // becomes -7 / 2, and (-7 - 1) / 2 gives -4.
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const int64_t half = divisor / 2;
    const int64_t result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    // The lowest int32_t, -2147483648, counts as out of range too.
    if (result > std::numeric_limits<int32_t>::max() ||
        result < -std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    return static_cast<int32_t>(result);
}

int32_t RoundToInt(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

int32_t CmToTwips(float cm) {
    return RoundToInt(static_cast<double>(cm) * kTwipsPerCm);
}

int32_t InchToTwips(float inch) {
    return RoundToInt(static_cast<double>(inch) * kTwipsPerInch);
}

float TwipsToCm(int32_t twips) {
    return static_cast<float>(twips * (1.0 / kTwipsPerCm));
}

float TwipsToInch(int32_t twips) {
    return static_cast<float>(twips / static_cast<double>(kTwipsPerInch));
}

}  // namespace lks::richtext
