#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lks::dataset {

// A packed decimal of up to 64 digits, 34 bytes as records hold it: the digit count, then the
// sign (bit 7) and the number of decimal places (bits 0-5), then the digits two to a byte,
// high nibble first, the last SignSpecialPlaces & 63 of them after the decimal point.
struct TBcd {
    std::uint8_t Precision = 1;
    std::uint8_t SignSpecialPlaces = 0;
    std::array<std::uint8_t, 32> Fraction{};

    bool IsNegative() const { return (SignSpecialPlaces & 0x80) != 0; }
    int Places() const { return SignSpecialPlaces & 0x3F; }
    friend bool operator==(const TBcd&, const TBcd&) = default;
};
static_assert(sizeof(TBcd) == 34);

bool TryStrToBcd(std::string_view text, char decimalSeparator, TBcd& out);
// Plain decimal text: a minus sign when negative, no leading zeros before the point, no
// trailing zeros after it, no point for whole numbers.
std::string BcdToStr(const TBcd& value, char decimalSeparator = '.');
// False when the number needs more than 64 digits.
bool TryDoubleToBcd(double value, TBcd& out);
double BcdToDouble(const TBcd& value);
// -1, 0 or 1 by numeric value.
int BcdCompare(const TBcd& a, const TBcd& b);

}  // namespace lks::dataset
