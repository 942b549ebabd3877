#pragma once

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

class QApplication;

namespace lks::addresses::testing {

// The one application of the form tests, made on first use and left alive to the end of the
// process (Qt's own statics go first).
QApplication& FormsApplication();

// The shell's CapitalizeWords: lower case, then the first character of every run of letters
// and digits in upper case.
QString CapitalizeWords(const QString& text);

// The form's child of that object name; a test failure when there is none.
template <typename T>
T* Child(QWidget& form, const char* name) {
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

}  // namespace lks::addresses::testing
