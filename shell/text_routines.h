#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace lks::shell {

// Keeps backspace, Enter, "-", ".", the digits and the locale's decimal separator; any other
// key becomes 0.
QChar FilterNumericKey(QChar key);

// Lower-cases the text, then upper-cases the first character of every run of letters and
// digits ("o'NEIL-SMITH 3rd" gives "O'Neil-Smith 3rd").
QString CapitalizeWords(const QString& text);

void UpperCaseLines(QStringList& lines);
void LowerCaseLines(QStringList& lines);
void CapitalizeLines(QStringList& lines);

// The text in double quotes when it contains a blank, else unchanged.
QString QuoteIfSpaced(const QString& text);

// The path with a trailing "/" added unless it ends with one; an empty path gives "/".
QString AddBackslash(const QString& path);

// The first 255 characters.
QString ToShortString(const QString& text);

// The number in decimal, left-padded with "0" to the width (never cut).
QString ZeroPadNumber(long long number, int width);

// Deletes lines from the end until at most maximum are left.
void TrimToMaxLines(QStringList& lines, int maximum);

// Every blank becomes "_".
QString SpacesToUnderscores(const QString& text);

// Only the characters 0 to 9.
QString StripNonDigits(const QString& text);

// Replaces the first "+" by "00"; false when there is none.
bool PlusToDoubleZero(QString& phoneNumber);

// Clears the target and adds every line of the source.
void CopyStringList(const QStringList& source, QStringList& target);

}  // namespace lks::shell
