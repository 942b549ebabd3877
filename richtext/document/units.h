#pragma once

#include <cstdint>

namespace lks::richtext {

// Lengths of a document are twips: 1440 per inch.
inline constexpr int32_t kTwipsPerInch = 1440;
inline constexpr double kTwipsPerCm = 566.929;
// The longest length a document keeps: 100 inches, more than any paper a printer takes. A
// length in a file beyond it is damage and is cut to it, so that sums and products of a few
// lengths (edges, offsets, scaled sizes) stay far inside 32 bits.
inline constexpr int32_t kMaxTwips = 100 * kTwipsPerInch;

// A length from outside (a file) held within the longest length a document keeps.
constexpr int32_t ClampTwips(int64_t twips) {
    return static_cast<int32_t>(twips < -kMaxTwips  ? -kMaxTwips
                                : twips > kMaxTwips ? kMaxTwips
                                                    : twips);
}

// a * b / c with a 64-bit intermediate, rounded to the nearest integer (halves away
// from zero). A zero divisor or a result outside the 32-bit range gives -1.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Rounds to the nearest integer; exact halves go to the even neighbour.
int32_t RoundToInt(double value);

int32_t CmToTwips(float cm);
int32_t InchToTwips(float inch);
float TwipsToCm(int32_t twips);
float TwipsToInch(int32_t twips);

}  // namespace lks::richtext
