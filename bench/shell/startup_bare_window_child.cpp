// The yardstick of the start-up benchmark: a bare Qt main window of the program's size,
// watched by the same start-up probe.
#include <QApplication>
#include <QMainWindow>

#include "bench/shell/startup_probe.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    lks::bench::StartupProbe probe(app);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
