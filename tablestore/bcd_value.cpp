/*
 * Converts numbers between doubles, the ten-thousandths currency and integers whose last digit is
 * the scale, and rounds the first two. Doubles become digits through ScaledDigits and currency
 * through DivideRounded, both rounding halves away from zero, and Compose then appends the scale
 * digit. The way back splits the integer with Digits and Scale. A conversion to BCD or to currency
 * that does not fit gives an empty optional, while a scale outside 0 to 8 throws where CheckScale
 * is called.
 */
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
    // The largest digits that still leave room for a final 9: 922337203685477579 becomes at most
    // 9223372036854775799, which is below 2^63.
    constexpr std::int64_t kLimit = (std::numeric_limits<std::int64_t>::max() - 9) / 10;
    if (digits > kLimit || digits < -kLimit) return std::nullopt;
    // Subtracting for negatives keeps the scale readable as the last digit: -1234 at scale 2 gives
    // -12342, where adding would give -12338.
    return BcdValue{digits < 0 ? digits * 10 - scale : digits * 10 + scale};
}

// |x| times 10 to the scale, rounded half away from zero exactly on the
// double held: |x| = m * 2^e with a 53-bit m, so m * 10^scale fits 128 bits.
// Empty when the result needs more than 63 bits.
std::optional<std::int64_t> ScaledDigits(int scale, double x) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int e = exponent - 53;
    unsigned __int128 p = static_cast<unsigned __int128>(mantissa) * kPow10[scale];
    constexpr unsigned __int128 kMax = std::numeric_limits<std::int64_t>::max();
    if (e >= 0) {
        if (e > 63) return mantissa == 0 ? std::optional<std::int64_t>(0) : std::nullopt;
        // Compared before shifting, since p << e could push high bits out of the 128.
        if (p > (kMax >> e)) return std::nullopt;
        p <<= e;
    } else {
        const int shift = -e;
        if (shift >= 100) return 0;  // p < 2^81: nothing left and less than a half
        const unsigned __int128 q = p >> shift;
        const unsigned __int128 rest = p - (q << shift);
        // For 2.5 at scale 0, shift is 51, q is 2 and rest is 2^50, exactly half of 2^51, so p
        // becomes 3.
        p = q + (rest >= (static_cast<unsigned __int128>(1) << (shift - 1)) ? 1 : 0);
    }
    if (p > kMax) return std::nullopt;
    return static_cast<std::int64_t>(p);
}

std::int64_t DivideRounded(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    const std::int64_t r = n % d;
    // Division truncates and r takes the sign of n: -15 by 10 gives q -1 and r -5, and twice 5
    // reaches 10, so the answer is -2. d must be positive.
    if (2 * (r < 0 ? -r : r) >= d) return n < 0 ? q - 1 : q + 1;
    return q;
}

}  // namespace

double RoundFloatDecimals(int scale, double x) {
    CheckScale(scale);
    if (x == 0 || !std::isfinite(x)) return x == 0 ? 0 : x;
    const auto digits = ScaledDigits(scale, x);
    if (!digits) return x;  // already beyond the decimals
    const double magnitude = static_cast<double>(*digits) / static_cast<double>(kPow10[scale]);
    return x < 0 ? -magnitude : magnitude;
}

Currency RoundCurrencyDecimals(int scale, Currency c) {
    if (scale >= 4) return c;
    if (scale < 0) scale = 0;
    // 1.2345 is held as 12345; at scale 2 the unit is 100, so it becomes 123 * 100 = 12300.
    const std::int64_t unit = kPow10[4 - scale];
    return {DivideRounded(c.value, unit) * unit};
}

std::optional<BcdValue> FloatToBcdValue(int scale, double x) {
    CheckScale(scale);
    if (!std::isfinite(x)) return std::nullopt;
    const auto digits = ScaledDigits(scale, x);
    if (!digits) return std::nullopt;
    return Compose(x < 0 ? -*digits : *digits, scale);
}

double BcdValueToFloat(BcdValue v) {
    const int scale = v.Scale();
    const std::int64_t digits = v.Digits();
    // Through decimal text, so the result is the double nearest the decimal value.
    std::string text = std::to_string(digits < 0 ? -digits : digits);
    // Zeros go in front until a digit stands before the point: 5 at scale 2 becomes 005, then
    // 0.05.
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
    // Decimals beyond the fourth are rounded off: 1234550 at scale 6 is divided by 100 and gives
    // 12346.
    if (scale >= 4) return Currency{DivideRounded(digits, kPow10[scale - 4])};
    const std::int64_t factor = kPow10[4 - scale];
    if (digits > std::numeric_limits<std::int64_t>::max() / factor ||
        digits < std::numeric_limits<std::int64_t>::min() / factor)
        return std::nullopt;
    return Currency{digits * factor};
}

std::string BcdFormatMask(int scale) {
    std::string mask = "##############0";
    // The scale is not checked here; a negative one gives the whole-number mask, as 0 does.
    if (scale > 0) {
        mask += '.';
        mask.append(static_cast<std::size_t>(scale), '0');
    }
    return mask;
}

}  // namespace lks::tablestore
