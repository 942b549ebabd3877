// The second yardstick of the start-up benchmark: a plain Qt window that draws what the
// program's window first shows, without building or loading anything else. It has a menu bar
// of ten menus, five tabs, two rows of the same 31 theme icons with a font box and a size box,
// a line of text in the letter's font and a status line, at the program's size. It is watched
// by the same start-up probe.
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "bench/shell/startup_probe.h"

namespace {

constexpr const char* kMenus[] = {"&File",  "&Edit",       "&View",  "&Insert", "F&ormat",
                                  "&Table", "&Mail Merge", "&Tools", "&Macros", "&Help"};
constexpr const char* kIcons[] = {"document-new",
                                  "document-open",
                                  "document-save",
                                  "document-print",
                                  "document-print-preview",
                                  "document-page-setup",
                                  "edit-cut",
                                  "edit-copy",
                                  "edit-paste",
                                  "edit-find",
                                  "edit-find-replace",
                                  "edit-select-all",
                                  "edit-clear",
                                  "edit-undo",
                                  "tools-check-spelling",
                                  "accessories-dictionary",
                                  "insert-image",
                                  "x-office-calendar",
                                  "appointment-soon",
                                  "mail-send",
                                  "document-send",
                                  "format-justify-left",
                                  "format-justify-center",
                                  "format-justify-fill",
                                  "format-justify-right",
                                  "format-text-italic",
                                  "format-text-bold",
                                  "format-text-underline",
                                  "format-text-strikethrough",
                                  "view-list-bullet",
                                  "view-list-ordered"};
constexpr int kFirstRowIcons = 21;

// A theme icon as the program looks it up: the symbolic variant first.
QIcon ThemeIcon(const char* name) {
    QIcon icon = QIcon::fromTheme(QString(name) + "-symbolic");
    return icon.isNull() ? QIcon::fromTheme(name) : icon;
}

QWidget* DocumentsPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* firstRow = new QHBoxLayout;
    auto* secondRow = new QHBoxLayout;
    int placed = 0;
    for (const char* name : kIcons) {
        auto* button = new QToolButton;
        button->setIcon(ThemeIcon(name));
        button->setAutoRaise(true);
        (placed++ < kFirstRowIcons ? firstRow : secondRow)->addWidget(button);
    }
    auto* font = new QComboBox;
    font->addItem("Arial");
    secondRow->addWidget(font);
    auto* size = new QComboBox;
    size->addItem("11");
    secondRow->addWidget(size);
    column->addLayout(firstRow);
    column->addLayout(secondRow);
    auto* text = new QTextEdit;
    text->setFont(QFont("Times New Roman", 10));
    text->setPlainText("Dear Ava Abernathy,");
    column->addWidget(text);
    return page;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    lks::bench::StartupProbe probe(app);
    QMainWindow window;
    for (const char* menu : kMenus) window.menuBar()->addMenu(menu)->addAction("Item");
    auto* tabs = new QTabWidget;
    tabs->addTab(DocumentsPage(), "Documents");
    for (const char* name : {"Database", "Address Book", "Envelopes", "Labels"})
        tabs->addTab(new QLabel(name), name);
    window.setCentralWidget(tabs);
    window.statusBar()->showMessage("Page: 1 Line: 1 Pos: 1");
    window.setWindowTitle("Larkspur  Database: SampleLKS.dat");
    window.resize(700, 540);
    window.show();
    return app.exec();
}
