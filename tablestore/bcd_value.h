#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace lks::tablestore {

// The class library's currency: a 64-bit count of ten-thousandths.
struct Currency {
    static constexpr std::int64_t kUnit = 10000;
    std::int64_t value = 0;

    static constexpr Currency FromUnits(std::int64_t units) { return {units * kUnit}; }
    auto operator<=>(const Currency&) const = default;
};

// A BCD field's value: the decimal digits of the number with exactly N
// decimals, followed by one more digit, N itself; the sign applies to the whole.
// 12.34 at scale 2 is 12342, -12.34 is -12342, 0 at scale 2 is 2. For one scale
// the integers order like the values.
struct BcdValue {
    std::int64_t raw = 0;

    int Scale() const { return static_cast<int>((raw < 0 ? -(raw % 10) : raw % 10)); }
    // The number's digits without the scale digit, with the sign: 1234 for 12.34.
    std::int64_t Digits() const { return raw / 10; }
    auto operator<=>(const BcdValue&) const = default;
};

// Rounds to `scale` decimals (0 to 8), halves away from zero, exactly on the
// double actually held: 1.005 is held as 1.00499999... and gives 1.00.
double RoundFloatDecimals(int scale, double x);
Currency RoundCurrencyDecimals(int scale, Currency c);

// The BcdValue of x at the scale (0 to 8); empty when x is not finite or the
// digits do not fit in 64 bits.
std::optional<BcdValue> FloatToBcdValue(int scale, double x);
double BcdValueToFloat(BcdValue v);

// The same through the currency type; decimals beyond the fourth are zero.
std::optional<BcdValue> CurrencyToBcdValue(int scale, Currency c);
// Empty when the value lies outside the currency range.
std::optional<Currency> BcdValueToCurrency(BcdValue v);

// "##############0", followed by "." and `scale` zeros when scale is above 0.
std::string BcdFormatMask(int scale);

}  // namespace lks::tablestore
