// An envelope's printer settings applied to a real CUPS queue (the cups-pdf printer): the
// queue is selected, the job comes out on the stored envelope size, turned, and the printable
// area is the queue's. The fixture starts cupsd when none runs; a machine that cannot run it
// skips with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "labels/envelope_printer_settings.h"
#include "platform/qt/qt_printer_device.h"
#include "tests/cups_pdf_queue.h"
#include "tests/platform_qt/offscreen_app.h"

namespace lks::labels {
namespace {

using lks::testing::CupsPdfFolder;
using lks::testing::RunTool;

class EnvelopeCupsTest : public lks::testing::CupsPdfQueueTest {
  protected:
    void SetUp() override {
        CupsPdfQueueTest::SetUp();
        if (IsSkipped()) return;
        platform::testing::EnsureGuiApp();
    }
};

TEST_F(EnvelopeCupsTest, TheStoredEnvelopeSizeAndTurnReachTheQueuesJob) {
    platform::QtPrinterDevice printer;
    const EnvelopePrinterSettings stored{kQueue, "Custom.104.8x241.3mm", "", 4};
    ASSERT_TRUE(ApplyPrinterSettings(stored, printer));
    EXPECT_EQ(printer.Name(), kQueue);
    // What the printer now holds is what was stored.
    EXPECT_EQ(CaptureCurrentPrinter(printer).orientation, 4);
    const platform::PixelRect paper = printer.PaperRect();
    const platform::PixelRect printable = printer.PrintableArea();
    EXPECT_NEAR(static_cast<double>(paper.right) / printer.HorizontalDpi(), 9.5, 0.01);
    EXPECT_NEAR(static_cast<double>(paper.bottom) / printer.VerticalDpi(), 4.125, 0.01);
    EXPECT_GE(printable.left, 0);
    EXPECT_LE(printable.right, paper.right);

    const QString title = QString("lks-envelope-%1").arg(getpid());
    platform::Canvas& canvas = printer.BeginJob(title.toStdString());
    canvas.SetFont({"Arial", 12}, {});
    canvas.TextOut(canvas.DpiX() * 4, canvas.DpiY() * 2, "Ann Last001", 0);
    printer.EndJob();

    const std::optional<QString> pdf = WaitForJobFile(title);
    ASSERT_TRUE(pdf) << "no PDF from the queue in " << CupsPdfFolder().toStdString();
    QString info;
    ASSERT_EQ(RunTool("pdfinfo", {*pdf}, &info), 0) << info.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // 104.8 by 241.3 mm: the queue's paper is the envelope (the turn is in the job's drawing).
    const double width = size.captured(1).toDouble();
    const double height = size.captured(2).toDouble();
    EXPECT_NEAR(std::min(width, height), 297, 2);
    EXPECT_NEAR(std::max(width, height), 684, 2);
    QFile::remove(*pdf);
}

}  // namespace
}  // namespace lks::labels
