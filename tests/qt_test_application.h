#pragma once

#include <QApplication>

namespace lks::testing {

// The one widget application of a test process, made on first use and left alive to the end
// of the process: destroying it among the exit handlers runs after Qt's own statics are gone.
// Without a platform named, it draws offscreen, so peer tests run without a display too.
inline QApplication& TestApplication() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "larkspur_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace lks::testing
