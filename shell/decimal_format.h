#pragma once

#include <QChar>
#include <QString>
#include <optional>

namespace lks::shell {

// The decimal separator of the user's locale.
QChar DecimalSeparator();

// value with exactly `decimals` digits after the separator, like the format "0.00": taken to
// 18 significant digits first, then rounded with halves away from zero; no group separators.
// nullopt for a value that is not finite.
std::optional<QString> FormatFixed(long double value, int decimals,
                                   QChar separator = DecimalSeparator());

// value with at most `decimals` digits after the separator, like the format "###.##": rounded
// as FormatFixed, trailing zeros after the separator and a lone zero before it left off (2.50
// is "2.5", 1.00 is "1", 0.25 is ".25"); a value that rounds to nothing is "0". nullopt for a
// value that is not finite.
std::optional<QString> FormatOptionalDigits(long double value, int decimals,
                                            QChar separator = DecimalSeparator());

// A number as the user types it: optional blanks, sign, digits with the separator, an
// optional exponent; nullopt for anything else.
std::optional<long double> ParseNumber(const QString& text, QChar separator = DecimalSeparator());

}  // namespace lks::shell
