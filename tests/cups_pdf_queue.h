#pragma once

// A real CUPS queue on the cups-pdf printer for the print peer tests: the fixture starts
// cupsd when none runs, adds the queue when it is missing, and finds the PDF a job wrote. A
// machine that cannot run the scheduler or lacks the driver skips with the reason.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <optional>
#include <string>

namespace lks::testing {

// Runs a program to its end; its exit code, or -1 when it could not start.
inline int RunTool(const QString& program, const QStringList& arguments,
                   QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) return -1;
    process.waitForFinished(30000);
    if (output != nullptr) *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

inline bool SchedulerRunning() {
    QString out;
    return RunTool("lpstat", {"-r"}, &out) == 0 && out.contains("scheduler is running");
}

// Where cups-pdf writes the jobs of this user ("Out" of its settings, ${HOME} filled in).
inline QString CupsPdfFolder() {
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

class CupsPdfQueueTest : public ::testing::Test {
  protected:
    static constexpr const char* kQueue = "LarkspurPDF";
    static constexpr const char* kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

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

    // Skips without a scheduler; adds the queue when it is missing.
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

  private:
    static inline QProcess* cupsd = nullptr;
    static inline std::string skipReason;
};

}  // namespace lks::testing
