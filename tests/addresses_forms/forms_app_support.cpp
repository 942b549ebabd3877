/*
 * Supplies the form tests with their application and with word capitalizing.
 */
#include "forms_app_support.h"

#include <QApplication>

#include "tests/qt_test_application.h"

namespace lks::addresses::testing {

QApplication& FormsApplication() {
    return lks::testing::TestApplication();
}

QString CapitalizeWords(const QString& text) {
    QString result = text.toLower();
    bool start = true;
    for (QChar& c : result) {
        // Any other character ends a word, so "o'neil-smith" becomes "O'Neil-Smith".
        if (start && c.isLetterOrNumber()) c = c.toUpper();
        start = !c.isLetterOrNumber();
    }
    return result;
}

}  // namespace lks::addresses::testing
