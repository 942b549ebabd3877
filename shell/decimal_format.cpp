/*
 * Turns numbers into decimal text and typed text back into numbers. FormatFixed rounds on a string
 * of 18 significant decimal digits, so carry and padding are done by hand on characters.
 * FormatOptionalDigits trims that text and so rounds the same way. ParseNumber checks the shape
 * with a pattern before converting. No state is kept between calls.
 */
#include "shell/decimal_format.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lks::shell {

QChar DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar('.') : point.front();
}

std::optional<QString> FormatFixed(long double value, int decimals, QChar separator) {
    if (!std::isfinite(value) || decimals < 0) return std::nullopt;
    constexpr int kDigits = 18;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kDigits - 1, value);
    // buffer: [-]d.ddddddddddddddddde[+-]xx
    std::string text(buffer);
    const bool negative = text.front() == '-';
    if (negative) text.erase(0, 1);
    const auto e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);  // kDigits digits

    // Digits kept: those before the point plus the decimals.
    const int keep = exponent + 1 + decimals;
    std::string rounded;  // the kept digits as an integer count of 10^-decimals units
    // The value is below a tenth of the last unit: 0.004 to one decimal has exponent -3, so keep
    // is -1.
    if (keep < 0) {
        rounded = "0";
    } else if (keep >= kDigits) {
        rounded = digits + std::string(keep - kDigits, '0');
    } else {
        rounded = digits.substr(0, keep);
        if (digits[keep] >= '5') {
            // The carry runs through nines: 9.996 to two decimals keeps 999, turns it into 000 and
            // puts 1 in front, giving 10.00. With keep 0 no digit is held, and 0.06 to one decimal
            // becomes the single unit 1.
            int i = static_cast<int>(rounded.size()) - 1;
            while (i >= 0 && rounded[i] == '9') rounded[i--] = '0';
            if (i >= 0)
                ++rounded[i];
            else
                rounded.insert(rounded.begin(), '1');
        }
        if (rounded.empty()) rounded = "0";
    }
    // Leaves at least one digit for the whole part: 0.05 to two decimals holds 5 and is padded to
    // 005.
    if (static_cast<int>(rounded.size()) < decimals + 1)
        rounded.insert(0, decimals + 1 - rounded.size(), '0');
    const auto firstNonZero = rounded.find_first_not_of('0');
    // Keeps the minus sign off a rounded zero: -0.001 to two decimals is 0.00.
    const bool zero = firstNonZero == std::string::npos;
    std::string whole = rounded.substr(0, rounded.size() - decimals);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));

    QString result = (negative && !zero) ? QStringLiteral("-") : QString();
    result += QString::fromStdString(whole);
    if (decimals > 0) {
        result += separator;
        result += QString::fromStdString(rounded.substr(rounded.size() - decimals));
    }
    return result;
}

std::optional<QString> FormatOptionalDigits(long double value, int decimals, QChar separator) {
    std::optional<QString> text = FormatFixed(value, decimals, separator);
    if (!text) return text;
    // Without a separator the zeros belong to the whole part: 100 must not become 1.
    if (text->contains(separator)) {
        while (text->endsWith('0')) text->chop(1);
        if (text->endsWith(separator)) text->chop(1);
    }
    if (text->startsWith(QString('0') + separator))
        text->remove(0, 1);
    else if (text->startsWith(QString("-0") + separator))
        text->remove(1, 1);
    if (text->isEmpty() || *text == "-") *text = QStringLiteral("0");
    return text;
}

std::optional<long double> ParseNumber(const QString& text, QChar separator) {
    const QString sep = QRegularExpression::escape(QString(separator));
    const QRegularExpression pattern("^\\s*([+-]?)((?:\\d+(?:" + sep + "\\d*)?|" + sep +
                                     "\\d+)(?:[eE][+-]?\\d+)?)\\s*$");
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    // from_chars reads only a point and takes no plus sign, so the separator is swapped here and
    // the sign applied at the end.
    const std::string body = match.captured(2).replace(separator, QChar('.')).toStdString();
    long double value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return match.captured(1) == "-" ? -value : value;
}

}  // namespace lks::shell
