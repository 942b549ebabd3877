/*
 * Small helpers for keys, strings and lists of lines, with no shared state. Functions that take a
 * const reference return a new string, while those that take a plain reference change the caller's
 * object in place.
 */
#include "shell/text_routines.h"

#include "shell/decimal_format.h"

namespace lks::shell {

QChar FilterNumericKey(QChar key) {
    const char16_t c = key.unicode();
    if (c == 8 || c == 13 || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
        key == DecimalSeparator())
        return key;
    return QChar(0);
}

QString CapitalizeWords(const QString& text) {
    const QString lower = text.toLower();
    QString result;
    result.reserve(lower.size());
    // True while the previous character was a letter or digit. A leading digit uses up the
    // capital: in "3rd" the "3" opens the run, so "r" stays small.
    bool inRun = false;
    // Walk by code point so letters outside the basic plane count as one character.
    for (qsizetype i = 0; i < lower.size();) {
        char32_t cp = lower.at(i).unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(cp) && i + 1 < lower.size() &&
            lower.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1));
            length = 2;
        }
        const bool letterOrDigit = QChar::isLetterOrNumber(cp);
        if (letterOrDigit && !inRun) {
            // Maps one code point to one code point, so a leading "ß" stays as it is, whereas
            // QString::toUpper in UpperCaseLines turns it into "SS".
            const char32_t upper = QChar::toUpper(cp);
            result += QString::fromUcs4(&upper, 1);
        } else {
            result += lower.mid(i, length);
        }
        inRun = letterOrDigit;
        i += length;
    }
    return result;
}

void UpperCaseLines(QStringList& lines) {
    for (QString& line : lines) line = line.toUpper();
}

void LowerCaseLines(QStringList& lines) {
    for (QString& line : lines) line = line.toLower();
}

void CapitalizeLines(QStringList& lines) {
    for (QString& line : lines) line = CapitalizeWords(line);
}

QString QuoteIfSpaced(const QString& text) {
    return text.contains(' ') ? '"' + text + '"' : text;
}

QString AddBackslash(const QString& path) {
    return path.endsWith('/') ? path : path + '/';
}

QString ToShortString(const QString& text) {
    // Counts UTF-16 units; a shorter text comes back whole.
    return text.left(255);
}

QString ZeroPadNumber(long long number, int width) {
    QString digits = QString::number(number);
    // For 7 and width 3, two zeros go in front and give "007"; 1234 with width 3 stays "1234".
    if (digits.size() < width) digits.prepend(QString(width - digits.size(), '0'));
    return digits;
}

// A negative maximum counts as 0 and empties the list.
void TrimToMaxLines(QStringList& lines, int maximum) {
    while (lines.size() > std::max(maximum, 0)) lines.removeLast();
}

QString SpacesToUnderscores(const QString& text) {
    QString result = text;
    return result.replace(' ', '_');
}

QString StripNonDigits(const QString& text) {
    QString result;
    for (QChar c : text)
        if (c >= '0' && c <= '9') result += c;
    return result;
}

bool PlusToDoubleZero(QString& phoneNumber) {
    const qsizetype plus = phoneNumber.indexOf('+');
    if (plus < 0) return false;
    // "+49 30" becomes "0049 30"; a later "+" is left alone.
    phoneNumber.replace(plus, 1, "00");
    return true;
}

void CopyStringList(const QStringList& source, QStringList& target) {
    if (&source == &target) return;
    target = source;
}

}  // namespace lks::shell
