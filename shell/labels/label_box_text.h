#pragma once

// The texts of the label-sheet window's boxes and captions: a box's lines, lines as a box's
// text, and a length in the display unit.

#include <QString>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace lks::shell {

// The bar widths of the small and large bar codes on labels, in inches.
inline constexpr float kSmallLabelBarWidth = 0.011F;
inline constexpr float kLargeLabelBarWidth = 0.016F;

// The box's lines, without the empty lines at its end.
std::vector<std::string> BoxLines(const QPlainTextEdit& box);
// The lines joined as a box's text, without the empty lines at the end.
QString JoinBoxLines(const std::vector<std::string>& lines);
// Inches as "0.00", or in metric mode millimetres as "0.0".
QString LengthText(double inches, bool metric);

}  // namespace lks::shell
