#include "forms_app_support.h"

#include <QApplication>

namespace lks::addresses::testing {

QApplication& FormsApplication() {
    static int argc = 1;
    static char name[] = "addresses_forms_guitests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace lks::addresses::testing
