/*
 * Writes the text as UTF-8 between quotes, with nothing escaped.
 */
#include "qt_printers.h"

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
