#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Larkspur");
    QMainWindow window;
    auto* tabs = new QTabWidget(&window);
    for (const char* caption : {"Documents", "Database", "Address Book", "Envelopes", "Labels"})
        tabs->addTab(new QWidget(tabs), caption);
    window.setCentralWidget(tabs);
    window.setWindowTitle("Larkspur");
    window.show();
    return QApplication::exec();
}
