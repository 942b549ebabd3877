/*
 * Turns stored inches into the inch or millimetre text shown, and typed text back into inches. The
 * two factors are reciprocals, so what a round trip loses comes from rounding the text: 0.03 in
 * shows as 0.8 mm and reads back as 0.0315 in.
 */
#include "shell/unit_conversions.h"

#include "shell/decimal_format.h"

namespace lks::shell {

std::optional<QString> InchesToUnitText(int unit, double inches) {
    std::optional<QString> text;
    if (unit == kUnitInches)
        text = FormatFixed(inches, 2);
    else if (unit == kUnitMillimetres)
        text = FormatFixed(inches * kMillimetresPerInch, 1);
    else
        return std::nullopt;
    return text ? *text : QStringLiteral("0");
}

double UnitTextToInches(const QString& text, int unit) {
    if (unit != kUnitInches && unit != kUnitMillimetres) return 0;
    const auto number = ParseNumber(text);
    if (!number) return 0;
    return static_cast<double>(unit == kUnitInches ? *number : *number * kInchesPerMillimetre);
}

QString ConvertUnitText(const QString& text, bool toMillimetres) {
    // Text that is not a number counts as 0 and so gives "0.00"; the plain "0" below appears only
    // when formatting fails.
    const long double number = ParseNumber(text).value_or(0);
    const long double converted =
        number * (toMillimetres ? kMillimetresPerInch : kInchesPerMillimetre);
    return FormatFixed(converted, 2).value_or(QStringLiteral("0"));
}

QString FormatLengthInUnit(bool inMillimetres, double inches) {
    const long double value = inMillimetres ? inches * kMillimetresPerInch : inches;
    return FormatFixed(value, 2).value_or(QStringLiteral("0"));
}

QString LabelDimensionsText(double heightInches, double widthInches, bool inMillimetres) {
    const long double factor = inMillimetres ? kMillimetresPerInch : 1;
    const int decimals = inMillimetres ? 1 : 2;
    const QString unit = inMillimetres ? QStringLiteral("mm") : QStringLiteral("\"");
    // Takes inches and applies the factor itself, so 2.5 in becomes 63.500127 and shows as 63.5.
    const auto measure = [&](double inches) {
        return FormatOptionalDigits(inches * factor, decimals).value_or(QStringLiteral("0"));
    };
    return measure(heightInches) + unit + " High x " + measure(widthInches) + unit + " Wide";
}

double PixelsToEnvelopeInches(int pixels, int scale) {
    if (scale == 0) return 0;
    // The cast comes before the division: 150 pixels at scale 100 give 1.5, where integer division
    // would give 1.
    return static_cast<double>(pixels) / scale;
}

}  // namespace lks::shell
