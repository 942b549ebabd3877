#include "peer_support.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>

namespace lks::labels::testing {

void EnsureGuiApp() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "labels_peertests";
    static char* argv[] = {name, nullptr};
    // Left alive to the end of the process, past the exit handlers of Qt's own statics.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

QString RunPeer(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace lks::labels::testing
