#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/qt/qt_printer_device.h"

namespace lks::platform {
namespace {

void EnsureGuiApp() {
    if (QCoreApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "platform_qt_peertests";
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

class QtPrinterDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override { EnsureGuiApp(); }
    QTemporaryDir dir;
};

TEST_F(QtPrinterDeviceTest, TextLinesReadBackFromThePdf) {
    const QString pdf = dir.filePath("lines.pdf");
    QtPrinterDevice printer(pdf);
    const std::vector<std::string> lines{"First line of the list", "", "Straße 12, Köln",
                                         "  indented entry"};
    printer.PrintTextLines(lines, {"COURIER", 10});
    ASSERT_TRUE(QFile::exists(pdf));

    const QString text = RunPeer("pdftotext", {"-layout", pdf, "-"});
    const QStringList shown = text.split('\n');
    ASSERT_GE(shown.size(), 4);
    EXPECT_EQ(shown[0].trimmed(), "First line of the list");
    EXPECT_EQ(shown[1].trimmed(), "");
    EXPECT_EQ(shown[2].trimmed(), "Straße 12, Köln");
    EXPECT_EQ(shown[3].trimmed(), "indented entry");

    EXPECT_TRUE(RunPeer("pdffonts", {pdf}).contains("LiberationMono"));
}

TEST_F(QtPrinterDeviceTest, LongListsRunOntoMorePages) {
    const QString pdf = dir.filePath("long.pdf");
    QtPrinterDevice printer(pdf);
    std::vector<std::string> lines;
    for (int i = 1; i <= 150; ++i) lines.push_back("Line " + std::to_string(i));
    printer.PrintTextLines(lines, {"Courier New", 10});
    const QString info = RunPeer("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+[23]\\n"))) << info.toStdString();
    const QString text = RunPeer("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains("Line 1\n"));
    EXPECT_TRUE(text.contains("Line 150"));
}

TEST_F(QtPrinterDeviceTest, PaperSizesAndResolution) {
    QtPrinterDevice printer(dir.filePath("x.pdf"));
    printer.SetPaperSize(paper::kA4);
    EXPECT_EQ(printer.PaperSize(), paper::kA4);
    printer.SetPaperSize(paper::kEnvelope10);
    EXPECT_EQ(printer.PaperSize(), paper::kEnvelope10);
    EXPECT_GT(printer.HorizontalDpi(), 0);
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(printer.SelectPrinter("No Such Printer Anywhere"));
}

TEST_F(QtPrinterDeviceTest, UnwritableOutputIsAnIoError) {
    QtPrinterDevice printer("/no/such/folder/out.pdf");
    const std::vector<std::string> lines{"x"};
    EXPECT_THROW(printer.PrintTextLines(lines, {"Courier", 10}), PrinterIoError);
}

}  // namespace
}  // namespace lks::platform
