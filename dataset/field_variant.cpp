/*
 * Turns loosely typed values into text and compares them; ToText picks a formatter by the
 * alternative held and calls itself for the elements of an array.
 */
#include "dataset/field_variant.h"

#include <charconv>
#include <cstring>

namespace lks::dataset {

std::string Variant::ToText(const TFormatSettings& settings) const {
    if (IsNull()) return {};
    if (IsBool()) return GetBool() ? "True" : "False";
    if (IsInteger()) return std::to_string(GetInteger());
    if (IsFloat()) return FloatToText(GetFloat(), settings.DecimalSeparator);
    if (IsString()) return GetString();
    if (IsDateTime()) return DateTimeToStr(GetDateTime(), settings);
    if (IsBcd()) return BcdToStr(GetBcd(), settings.DecimalSeparator);
    std::string out;
    for (const Variant& v : GetArray()) {
        if (!out.empty()) out += ";";
        out += v.ToText(settings);
    }
    return out;
}

bool operator==(const Variant& a, const Variant& b) {
    // Two BCDs are equal when BcdCompare says so. Other values must hold the same alternative, so
    // integer 1 differs from 1.0; array elements come back through this operator.
    if (a.IsBcd() && b.IsBcd()) return BcdCompare(a.GetBcd(), b.GetBcd()) == 0;
    return a.value_ == b.value_;
}

std::string FloatToText(double value, char decimalSeparator) {
    char buf[64];
    const double magnitude = value < 0 ? -value : value;
    // Zero is excluded from the small-number test and prints as 0. 0.0001 stays in fixed notation,
    // while 0.00001 becomes 1e-05; these limits also keep fixed output well within the buffer.
    const auto format = (magnitude != 0 && (magnitude >= 1e15 || magnitude < 1e-4))
                            ? std::chars_format::scientific
                            : std::chars_format::fixed;
    const auto res = std::to_chars(buf, buf + sizeof buf, value, format);
    std::string out(buf, res.ptr);
    if (decimalSeparator != '.') {
        if (auto pos = out.find('.'); pos != std::string::npos) out[pos] = decimalSeparator;
    }
    return out;
}

}  // namespace lks::dataset
