#pragma once

#include <QString>
#include <optional>

#include "platform/qt/glyph_buttons.h"

namespace lks::shell {

// Display units of label and envelope measures (stored in inches).
enum MeasureUnit : int { kUnitInches = 0, kUnitMillimetres = 1 };

inline constexpr long double kMillimetresPerInch = 25.4000508001016L;
inline constexpr long double kInchesPerMillimetre = 0.03937L;

// Unit 0: inches as "0.00"; unit 1: millimetres as "0.0"; "0" when the value cannot be
// formatted; nullopt (text left unset) for another unit.
std::optional<QString> InchesToUnitText(int unit, double inches);

// The typed number in inches: unit 0 as it is, unit 1 × 0.03937; 0 for another unit or text
// that is not a number.
double UnitTextToInches(const QString& text, int unit);

// The typed number (0 when not a number) converted to millimetres (toMillimetres) or to
// inches, as "0.00".
QString ConvertUnitText(const QString& text, bool toMillimetres);

// Inches shown in millimetres (inMillimetres) or inches, as "0.00".
QString FormatLengthInUnit(bool inMillimetres, double inches);

// A label's size: in inches "2.5\" High x 1\" Wide" (up to two decimals, as "###.##"), in
// millimetres "63.5mm High x 25.4mm Wide" (up to one decimal, as "###.#").
QString LabelDimensionsText(double heightInches, double widthInches, bool inMillimetres);

// Preview pixels in inches at `scale` pixels per inch; 0 when the scale is 0.
double PixelsToEnvelopeInches(int pixels, int scale);

// Design pixels scaled to the screen (both forms).
using platform::ScaleForScreen;

}  // namespace lks::shell
