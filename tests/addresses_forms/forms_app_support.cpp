#include "forms_app_support.h"

#include <QApplication>

#include "tests/qt_test_application.h"

namespace lks::addresses::testing {

QApplication& FormsApplication() {
    return lks::testing::TestApplication();
}

}  // namespace lks::addresses::testing
