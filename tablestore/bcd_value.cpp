#include "tablestore/bcd_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace lks::tablestore {
namespace {

constexpr std::int64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                   100000, 1000000, 10000000, 100000000, 1000000000};

void CheckScale(int scale) {
    if (scale < 0 || scale > 8) throw std::invalid_argument("BCD scale must be 0 to 8");
}

// The scale digit appended to signed digits; empty on overflow.
std::optional<BcdValue> Compose(std::int64_t digits, int scale) {
    constexpr std::int64_t kLimit = (std::numeric_limits<std::int64_t>::max() - 9) / 10;
    if (digits > kLimit || digits < -kLimit) return std::nullopt;
    return BcdValue{digits < 0 ? digits * 10 - scale : digits * 10 + scale};
}

// Digits of x rounded to `scale` decimals, halves away from zero. The scale
// factor is 0.1 to the power N by repeated multiplication, in extended precision.
long double RoundedDigits(int scale, double x) {
    long double f = 1.0L;
    for (int i = 0; i < scale; ++i) f *= 0.1L;
    const long double q = static_cast<long double>(x) / f;
    return std::trunc(x < 0 ? q - 0.5L : q + 0.5L);
}

std::int64_t DivideRounded(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    const std::int64_t r = n % d;
    if (2 * (r < 0 ? -r : r) >= d) return n < 0 ? q - 1 : q + 1;
    return q;
}

}  // namespace

double RoundFloatDecimals(int scale, double x) {
    if (x == 0) return 0;
    long double f = 1.0L;
    for (int i = 0; i < scale; ++i) f *= 0.1L;
    return static_cast<double>(RoundedDigits(scale, x) * f);
}

Currency RoundCurrencyDecimals(int scale, Currency c) {
    if (scale >= 4) return c;
    if (scale < 0) scale = 0;
    const std::int64_t unit = kPow10[4 - scale];
    return {DivideRounded(c.value, unit) * unit};
}

std::optional<BcdValue> FloatToBcdValue(int scale, double x) {
    CheckScale(scale);
    if (!std::isfinite(x)) return std::nullopt;
    const long double digits = RoundedDigits(scale, x);
    constexpr long double kMax = 9.2e17L;
    if (std::fabs(digits) > kMax) return std::nullopt;
    return Compose(static_cast<std::int64_t>(digits), scale);
}

double BcdValueToFloat(BcdValue v) {
    const int scale = v.Scale();
    const std::int64_t digits = v.Digits();
    // Through decimal text, so the result is the double nearest the decimal value.
    std::string text = std::to_string(digits < 0 ? -digits : digits);
    if (static_cast<int>(text.size()) <= scale) text.insert(0, scale + 1 - text.size(), '0');
    if (scale > 0) text.insert(text.size() - scale, 1, '.');
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return digits < 0 ? -result : result;
}

std::optional<BcdValue> CurrencyToBcdValue(int scale, Currency c) {
    CheckScale(scale);
    const int kept = scale > 4 ? 4 : scale;
    std::int64_t digits = DivideRounded(c.value, kPow10[4 - kept]);
    for (int i = kept; i < scale; ++i) {
        if (digits > std::numeric_limits<std::int64_t>::max() / 10 ||
            digits < std::numeric_limits<std::int64_t>::min() / 10)
            return std::nullopt;
        digits *= 10;
    }
    return Compose(digits, scale);
}

std::optional<Currency> BcdValueToCurrency(BcdValue v) {
    const int scale = v.Scale();
    const std::int64_t digits = v.Digits();
    if (scale >= 4) return Currency{DivideRounded(digits, kPow10[scale - 4])};
    const std::int64_t factor = kPow10[4 - scale];
    if (digits > std::numeric_limits<std::int64_t>::max() / factor ||
        digits < std::numeric_limits<std::int64_t>::min() / factor)
        return std::nullopt;
    return Currency{digits * factor};
}

std::string BcdFormatMask(int scale) {
    std::string mask = "##############0";
    if (scale > 0) mask += "." + std::string(scale, '0');
    return mask;
}

}  // namespace lks::tablestore
