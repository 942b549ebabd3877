#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lks::platform::testing {

// Starts the offscreen application that Qt's fonts and painting need, once per process.
inline void EnsureGuiApp() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "peertests";
    static char* argv[] = {name, nullptr};
    // Left alive to the end of the process, past the exit handlers of Qt's own statics.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// Runs a peer program and returns its standard output (30 seconds at most).
inline QString RunPeer(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace lks::platform::testing
