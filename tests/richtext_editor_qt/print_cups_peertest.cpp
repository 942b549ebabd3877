// A letter printed from the editor to a real CUPS queue: the cups-pdf printer, through the
// printer selection and job code a user's print takes, and the PDF it writes read back. The
// fixture starts cupsd when none runs; a machine that cannot run it skips with the reason.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <memory>
#include <optional>

#include "platform/qt/qt_printer_device.h"
#include "richtext/editor/qt/custom_rtf_edit.h"
#include "tests/qt_test_application.h"
#include "tests/richtext_editor_qt/letter_printing.h"

namespace lks::richtext {
namespace {

constexpr const char* kQueue = "LarkspurPDF";
constexpr const char* kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// Runs a program to its end; its exit code, or -1 when it could not start.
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

// Where cups-pdf writes the jobs of this user ("Out" of its settings, ${HOME} filled in).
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

class CupsPrintTest : public ::testing::Test {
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
        if (!SchedulerRunning())
            skipReason = "cupsd could not start on this machine: " +
                         QString::fromUtf8(cupsd->readAllStandardError()).toStdString();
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
        lks::testing::TestApplication();
    }

    // The file cups-pdf wrote for the job titled title, once it is whole.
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

TEST_F(CupsPrintTest, ALetterPrintedToThePdfQueueComesOutWhole) {
    TRtCustomRtfEdit edit;
    edit.resize(600, 400);
    edit.SetText(testing::LetterRtf(150));
    platform::QtPrinterDevice printer;
    ASSERT_TRUE(printer.SelectPrinter(kQueue));
    const QString title = QString("lks-letter-%1").arg(getpid());
    edit.PrinterEngine().PrintTitle = title.toStdString();
    const int sheets = edit.PrintPages(printer, 1, 1000);
    EXPECT_EQ(sheets, 4);

    const std::optional<QString> pdf = WaitForJobFile(title);
    ASSERT_TRUE(pdf) << "no PDF from the queue in " << CupsPdfFolder().toStdString();
    EXPECT_EQ(testing::PdfPageCount(*pdf), sheets);
    // cups-pdf draws the pages again through Ghostscript, which keeps the glyphs but neither
    // their characters nor the fonts' descent: the lines are compared by their tops (and the
    // body's left edge) with the same letter printed straight to a PDF file.
    const std::vector<testing::FoundLine> lines = testing::ReadPdfLines(*pdf);
    const QString direct = QDir::temp().filePath(title + "-direct.pdf");
    platform::QtPrinterDevice file(direct);
    edit.PrintPages(file, 1, 1000);
    const std::vector<testing::FoundLine> expected = testing::ReadPdfLines(direct);
    QFile::remove(direct);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(lines[i].page, expected[i].page);
        EXPECT_NEAR(lines[i].yMin, expected[i].yMin, 0.02);
        if (expected[i].text.startsWith("Paragraph")) {
            EXPECT_NEAR(lines[i].xMin, 1.0, 0.02);
        }
    }
    QFile::remove(*pdf);
}

}  // namespace
}  // namespace lks::richtext
