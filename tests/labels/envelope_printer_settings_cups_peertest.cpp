// An envelope's printer settings applied to a real CUPS queue (the cups-pdf printer): the
// queue is selected, the job comes out on the stored envelope size, turned, and the printable
// area is the queue's. The fixture starts cupsd when none runs; a machine that cannot run it
// skips with the reason.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <optional>

#include "labels/envelope_printer_settings.h"
#include "platform/qt/qt_printer_device.h"
#include "tests/platform_qt/offscreen_app.h"

namespace lks::labels {
namespace {

constexpr const char* kQueue = "LarkspurPDF";
constexpr const char* kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

int RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) return -1;
    process.waitForFinished(30000);
    if (output != nullptr) *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool SchedulerRunning() {
    QString out;
    return RunTool("lpstat", {"-r"}, &out) == 0 && out.contains("scheduler is running");
}

QString CupsPdfFolder() {
    const passwd* user = getpwuid(getuid());
    const QString home = user != nullptr ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    QString folder = "${HOME}/PDF";
    QFile conf("/etc/cups/cups-pdf.conf");
    if (conf.open(QIODevice::ReadOnly))
        for (const QByteArray& raw : conf.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith("Out ")) folder = line.mid(4).trimmed();
        }
    return folder.replace("${HOME}", home);
}

class EnvelopeCupsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (SchedulerRunning()) return;
        if (!QFileInfo::exists("/usr/sbin/cupsd")) {
            skipReason = "cupsd is not installed (scripts/install-deps --tests installs cups)";
            return;
        }
        if (geteuid() != 0) {
            skipReason = "no scheduler runs and starting cupsd needs root";
            return;
        }
        cupsd = new QProcess;
        cupsd->start("/usr/sbin/cupsd", {"-f"});
        QElapsedTimer wait;
        wait.start();
        while (!SchedulerRunning() && wait.elapsed() < 10000) QThread::msleep(100);
        if (!SchedulerRunning()) skipReason = "cupsd could not start on this machine";
    }

    static void TearDownTestSuite() {
        if (cupsd == nullptr) return;
        cupsd->terminate();
        cupsd->waitForFinished(10000);
        delete cupsd;
        cupsd = nullptr;
    }

    void SetUp() override {
        if (!skipReason.empty()) GTEST_SKIP() << skipReason;
        if (RunTool("lpstat", {"-v", kQueue}) != 0) {
            if (!QFileInfo::exists(kCupsPdfPpd))
                GTEST_SKIP() << "printer-driver-cups-pdf is not installed";
            QString out;
            if (RunTool("lpadmin", {"-p", kQueue, "-E", "-v", "cups-pdf:/", "-P", kCupsPdfPpd},
                        &out) != 0)
                GTEST_SKIP() << "the PDF queue cannot be added: " << out.toStdString();
        }
        platform::testing::EnsureGuiApp();
    }

    static std::optional<QString> WaitForJobFile(const QString& title) {
        QElapsedTimer wait;
        wait.start();
        qint64 lastSize = -1;
        while (wait.elapsed() < 60000) {
            const QFileInfoList files =
                QDir(CupsPdfFolder()).entryInfoList({title + "*.pdf"}, QDir::Files);
            if (!files.isEmpty()) {
                const qint64 size = files.front().size();
                if (size > 0 && size == lastSize) return files.front().absoluteFilePath();
                lastSize = size;
            }
            QThread::msleep(250);
        }
        return std::nullopt;
    }

    static inline QProcess* cupsd = nullptr;
    static inline std::string skipReason;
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
