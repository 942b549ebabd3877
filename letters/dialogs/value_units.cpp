/*
 * Converts between the text of a measure box and a whole number of twips or percent, and keeps a
 * box's state without a widget. Reading runs from ParseValue through ToNumber and RoundToEven to
 * ClampValue; showing runs from ClampValue to FormatValue. ValueField joins both ways: SetValue
 * stores the exact number beside its rounded text, and Value returns that number until different
 * text or a change of unit drops it. The maximum is applied in ValueField alone, not by the free
 * functions.
 */
#include "letters/dialogs/value_units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace lks::letters {

TRtEditUnit DialogUnitType = TRtEditUnit::euInch;

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerCm = 566.929;
constexpr double kTwipsPerPoint = 20.0;

// Nearest integer, halves to even, kept inside the i32 range.
int32_t RoundToEven(double x) {
    const double r = std::nearbyint(x);  // the default rounding mode: to nearest, ties to even
    // The bounds are compared as doubles before the cast, because casting a double outside the
    // int32_t range is undefined behaviour.
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// A decimal number: an optional leading minus, digits with at most one separator, at least
// one digit.
bool ToNumber(std::u16string_view kept, char16_t separator, double& number) {
    std::string ascii;
    bool digit = false;
    bool point = false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const char16_t c = kept[i];
        if (c == u'-') {
            if (i != 0) return false;
            ascii += '-';
        } else if (c == separator) {
            if (point) return false;
            point = true;
            ascii += '.';
        } else {
            // Whatever is neither minus nor separator counts as a digit here, so the caller must
            // pass only characters filtered as ParseValue does.
            digit = true;
            ascii += static_cast<char>(c);
        }
    }
    // "-" or a lone separator is no number, while "5." and ".5" are.
    if (!digit) return false;
    number = std::strtod(ascii.c_str(), nullptr);
    return true;
}

std::u16string Ascii(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char c : text) out.push_back(static_cast<char16_t>(c));
    return out;
}

std::string Fixed(double x, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
    return buffer;
}

std::u16string WithSeparator(std::string_view text, char16_t separator) {
    std::u16string out = Ascii(text);
    for (char16_t& c : out)
        if (c == u'.') c = separator;
    return out;
}

// Three significant digits, shown with one decimal.
std::string ThreeDigitsOneDecimal(double x) {
    // Zero is answered first because its logarithm is minus infinity.
    if (x == 0.0) return "0.0";
    // For 400 twips x is 1.667: magnitude is 1 and scale 100, so x becomes 1.67 and is shown as
    // "1.7".
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(x)))) + 1;
    const double scale = std::pow(10.0, 3 - magnitude);
    return Fixed(std::round(x * scale) / scale, 1);
}

}  // namespace

ParsedValue ParseValue(std::u16string_view text, TRtEditUnit unit, bool allowNegative,
                       char16_t decimalSeparator) {
    std::u16string kept;
    for (const char16_t c : text) {
        const bool keep =
            (c >= u'0' && c <= u'9') || c == decimalSeparator || (c == u'-' && allowNegative);
        // "1.5 in" keeps "1.5"; a leading blank ends the loop at once and keeps nothing.
        if (!keep) break;
        kept += c;
    }
    ParsedValue result;
    double number = 0;
    // With nothing kept the value is 0 and the text stays as it is; "-" or "1.2.3" sets
    // textBecomesZero.
    if (!kept.empty() && !ToNumber(kept, decimalSeparator, number)) {
        number = 0;
        result.textBecomesZero = true;
    }
    int32_t value = 0;
    switch (unit) {
        case TRtEditUnit::euTwips:
        case TRtEditUnit::euPercent:
            value = RoundToEven(number);
            break;
        case TRtEditUnit::euInch:
            value = RoundToEven(number * kTwipsPerInch);
            break;
        case TRtEditUnit::euCm:
            value = RoundToEven(number * kTwipsPerCm);
            break;
        case TRtEditUnit::euPt:
            value = RoundToEven(number * kTwipsPerPoint);
            break;
        case TRtEditUnit::euMultiple:
            value = std::max(RoundToEven(number * kTwipsPerLine), kTwipsPerLine);
            break;
    }
    result.value = ClampValue(value, unit, allowNegative);
    return result;
}

int32_t ClampValue(int32_t value, TRtEditUnit unit, bool allowNegative) {
    if (value < 0 && !allowNegative) value = 0;
    if (unit == TRtEditUnit::euMultiple && value < kTwipsPerLine) value = kTwipsPerLine;
    return value;
}

std::u16string FormatValue(int32_t value, TRtEditUnit unit, bool plainNumber,
                           char16_t decimalSeparator) {
    switch (unit) {
        case TRtEditUnit::euTwips:
            return Ascii(std::to_string(value) + (plainNumber ? "" : " tw"));
        case TRtEditUnit::euInch:
            return WithSeparator(Fixed(value / kTwipsPerInch, 2) + " in", decimalSeparator);
        case TRtEditUnit::euCm:
            return WithSeparator(Fixed(value / kTwipsPerCm, 2) + " cm", decimalSeparator);
        case TRtEditUnit::euPt:
            // Integer division drops part points: 30 twips show as "1 pt".
            return Ascii(std::to_string(value / 20) + " pt");
        case TRtEditUnit::euPercent:
            return Ascii(std::to_string(value) + " %");
        case TRtEditUnit::euMultiple:
            return WithSeparator(ThreeDigitsOneDecimal(value / double(kTwipsPerLine)),
                                 decimalSeparator);
    }
    return {};
}

int32_t UnitStep(TRtEditUnit unit) {
    switch (unit) {
        case TRtEditUnit::euTwips:
        case TRtEditUnit::euPercent:
            return 1;
        case TRtEditUnit::euInch:
            return 144;
        case TRtEditUnit::euCm:
            return 56;
        case TRtEditUnit::euPt:
            return 20;
        case TRtEditUnit::euMultiple:
            return 120;
    }
    return 1;
}

bool UnitChangeKeepsText(TRtEditUnit from, TRtEditUnit to) {
    const auto relative = [](TRtEditUnit u) {
        return u == TRtEditUnit::euPercent || u == TRtEditUnit::euMultiple;
    };
    return relative(from) || relative(to);
}

void ValueField::SetText(std::u16string text) {
    // Setting the same text again must not drop shown_, or the exact value would be lost to the
    // rounded one.
    if (text == text_) return;
    text_ = std::move(text);
    shown_.reset();
}

void ValueField::SetMaximum(int32_t maximum) {
    maximum_ = maximum;
    // Only a value that was set is lowered at once; edited text meets the maximum at the next
    // Value().
    if (shown_ && *shown_ > maximum_) SetValue(maximum_);
}

int32_t ValueField::Value() {
    // 144 twips show as "0.25 cm", and parsing that text would give 142, so the stored number goes
    // first.
    if (shown_) return *shown_;
    const ParsedValue parsed = ParseValue(text_, unit_, AllowNegative, DecimalSeparator);
    if (parsed.textBecomesZero) text_.assign(1, u'0');
    if (parsed.value > maximum_) {
        SetValue(maximum_);
        return maximum_;
    }
    return parsed.value;
}

void ValueField::SetValue(int32_t value) {
    // The maximum is applied last and so wins over the one-line minimum of euMultiple.
    const int32_t clamped = std::min(ClampValue(value, unit_, AllowNegative), maximum_);
    text_ = FormatValue(clamped, unit_, PlainNumber, DecimalSeparator);
    shown_ = clamped;
}

bool ValueField::SetUnit(TRtEditUnit unit) {
    if (unit == unit_) return false;
    // Has to be read before unit_ changes, since Value parses the text in unit_.
    const int32_t old = Value();
    const bool keepText = UnitChangeKeepsText(unit_, unit);
    unit_ = unit;
    if (keepText) {
        shown_.reset();  // the text is read in the new unit
        // A change to percent starts at 100 whatever the text held.
        if (unit == TRtEditUnit::euPercent) SetValue(100);
    } else {
        SetValue(old);
    }
    // This replaces a step given through SetStep.
    step_ = UnitStep(unit);
    return true;
}

}  // namespace lks::letters
