// Prints an RTF file to a PDF file as the editor prints a letter: the program's side of the
// printing benchmark, one whole process like the peer's.
#include <QGuiApplication>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/qt/qt_font_metrics.h"
#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/printer_engine.h"
#include "richtext/editor/text_paint.h"

int main(int argc, char** argv) {
    using namespace lks::richtext;
    if (argc != 3) {
        std::cerr << "usage: print_to_pdf IN.rtf OUT.pdf\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return 1;
    const lks::platform::QtFontMetrics metrics;
    TRtRTFTextPaint text;
    text.SetFontMetrics(&metrics);
    text.SetResolutionMode(TRtScreenResMode::rm1440);
    text.LoadFromStream(in);
    text.UpdatePageMetrics(false);
    text.FormatAll();
    lks::platform::QtPrinterDevice printer(QString::fromLocal8Bit(argv[2]));
    TRtPrinterEngine engine(text);
    try {
        const int sheets = engine.PrintPages(printer, 1, 1 << 24);
        std::cout << sheets << " pages\n";
    } catch (const lks::platform::PrinterIoError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
