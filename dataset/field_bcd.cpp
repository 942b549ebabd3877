/*
 * Converts packed decimals to and from text and doubles, and compares them. Values are unpacked
 * into a sign and two digit strings, and packed again from that form. Doubles travel by way of
 * decimal text, so they meet the same parsing and digit limits. The Try functions write their
 * result only on success.
 */
#include "dataset/field_bcd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lks::dataset {
namespace {

struct Digits {
    bool negative = false;
    std::string whole;     // no leading zeros; may be empty for zero
    std::string fraction;  // no trailing zeros
};

// Precision is capped at the 64 digits the array holds, and the places at the precision, so the
// split stays in bounds. Digits 12345 with 2 places give "123" and "45"; a nibble above 9 reads as
// 9.
Digits Unpack(const TBcd& value) {
    Digits d;
    const int precision = std::min<int>(value.Precision, 64);
    const int places = std::min(value.Places(), precision);
    std::string all;
    for (int i = 0; i < precision; ++i) {
        const std::uint8_t byte = value.Fraction[static_cast<std::size_t>(i / 2)];
        const int nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
        all.push_back(static_cast<char>('0' + std::min(nibble, 9)));
    }
    d.whole = all.substr(0, static_cast<std::size_t>(precision - places));
    d.fraction = all.substr(static_cast<std::size_t>(precision - places));
    d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
    while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.pop_back();
    // Zero never carries a sign, so a stored -0 prints and compares as 0.
    d.negative = value.IsNegative() && !(d.whole.empty() && d.fraction.empty());
    return d;
}

// A number with no whole part gets one leading 0, which counts towards the 64 digits: .5 is stored
// as digits 05 with one place.
bool Pack(const Digits& d, TBcd& out) {
    std::string whole = d.whole.empty() ? std::string("0") : d.whole;
    const std::string all = whole + d.fraction;
    if (all.size() > 64 || d.fraction.size() > 63) return false;
    // The loop below ORs nibbles in, so the digit bytes must start at zero.
    out = TBcd{};
    out.Precision = static_cast<std::uint8_t>(all.size());
    out.SignSpecialPlaces = static_cast<std::uint8_t>(d.fraction.size());
    if (d.negative && all.find_first_not_of('0') != std::string::npos)
        out.SignSpecialPlaces |= 0x80;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto nibble = static_cast<std::uint8_t>(all[i] - '0');
        out.Fraction[i / 2] |= (i % 2 == 0) ? static_cast<std::uint8_t>(nibble << 4) : nibble;
    }
    return true;
}

}  // namespace

bool TryStrToBcd(std::string_view text, char decimalSeparator, TBcd& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    Digits d;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        d.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool seenPoint = false;
    bool seenDigit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            (seenPoint ? d.fraction : d.whole).push_back(c);
            seenDigit = true;
        } else if (c == decimalSeparator && !seenPoint) {
            seenPoint = true;
        } else {
            return false;
        }
    }
    if (!seenDigit) return false;
    // Trimmed before packing, so padding zeros do not use up the digit limit. When all digits are
    // zeros, npos is cut to the size and the string empties.
    d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
    while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.pop_back();
    return Pack(d, out);
}

std::string BcdToStr(const TBcd& value, char decimalSeparator) {
    const Digits d = Unpack(value);
    std::string out;
    if (d.negative) out.push_back('-');
    out += d.whole.empty() ? "0" : d.whole;
    if (!d.fraction.empty()) {
        out.push_back(decimalSeparator);
        out += d.fraction;
    }
    return out;
}

// to_chars gives the shortest text that reads back as the same double, so 0.1 packs as 0.1 and not
// as its long binary expansion.
bool TryDoubleToBcd(double value, TBcd& out) {
    if (!std::isfinite(value)) return false;
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return false;
    return TryStrToBcd(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), '.', out);
}

double BcdToDouble(const TBcd& value) {
    const std::string text = BcdToStr(value, '.');
    return std::strtod(text.c_str(), nullptr);
}

int BcdCompare(const TBcd& a, const TBcd& b) {
    const Digits x = Unpack(a);
    const Digits y = Unpack(b);
    auto magnitude = [](const Digits& p, const Digits& q) {
        // Without leading zeros, the longer whole part is the larger number.
        if (p.whole.size() != q.whole.size()) return p.whole.size() < q.whole.size() ? -1 : 1;
        if (const int c = p.whole.compare(q.whole); c != 0) return c < 0 ? -1 : 1;
        // Fractions are aligned at the point, so text order is numeric order: "5" sorts after
        // "45", as 0.5 exceeds 0.45.
        const int c = p.fraction.compare(q.fraction);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    const int m = magnitude(x, y);
    return x.negative ? -m : m;
}

}  // namespace lks::dataset
