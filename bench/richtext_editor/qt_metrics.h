#pragma once

#include <QGuiApplication>

#include "platform/qt/qt_font_metrics.h"

namespace lks::richtext::bench {

// The installed fonts measured through Qt, on the offscreen platform unless another is set.
inline const platform::FontMetrics& QtMetrics() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    static const platform::QtFontMetrics metrics;
    return metrics;
}

}  // namespace lks::richtext::bench
