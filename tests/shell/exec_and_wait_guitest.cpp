/*
 * Runs real programs such as /bin/sh and /bin/sleep through ExecAndWait and RunAndWait, and judges
 * the outcome by the returned bool, by what the program wrote to disk and by what the Qt event
 * loop did meanwhile. Each test calls EnsureQtApp first, since timers and windows need an
 * application. The last test puts the wait inside a running event loop, so timers drive its steps
 * and its results are checked after exec returns.
 */
#include "shell/exec_and_wait.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "gui_app_support.h"

namespace lks::shell {
namespace {

using testing::EnsureQtApp;

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ExecAndWait, WaitingKeepsEventsFlowingUntilTheProgramEnds) {
    EnsureQtApp();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(ExecAndWait("/bin/sh", {"-c", "sleep 0.3"}, ShowMode::Normal, true));
    // A 10 ms timer could fire about 30 times in 0.3 s. Asking for 5 leaves room for a busy
    // machine, while a wait that blocked the loop would leave 0.
    EXPECT_GE(ticks, 5);
}

TEST(ExecAndWait, ArgumentsReachTheProgramAsTheyAre) {
    EnsureQtApp();
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const QString tricky = "a b;\"c\" $(touch " + dir.filePath("injected") + ") 'd'";
    // After sh -c and its script, the next word becomes $0, so the extra "sh" makes tricky $1 and
    // out $2. Were tricky parsed as shell text, its touch would create the injected file.
    ASSERT_TRUE(RunAndWait("/bin/sh", {"-c", "printf %s \"$1\" > \"$2\"", "sh", tricky, out},
                           ShowMode::Normal, true));
    EXPECT_EQ(QString::fromUtf8(Read(out)), tricky);
    EXPECT_FALSE(QFile::exists(dir.filePath("injected")));
}

TEST(ExecAndWait, WithoutWaitingReturnsOnceStarted) {
    EnsureQtApp();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(ExecAndWait("/bin/sleep", {"2"}, ShowMode::Normal, false));
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST(ExecAndWait, AProgramThatCannotStartGivesFalse) {
    EnsureQtApp();
    for (bool wait : {false, true}) {
        EXPECT_FALSE(ExecAndWait("/no/such/program", {}, ShowMode::Normal, wait));
        EXPECT_FALSE(ExecAndWait("", {}, ShowMode::Normal, wait));
    }
}

// A main window that notes whether its close path ran.
class MainWindow : public QWidget {
  public:
    bool closed = false;

  protected:
    void closeEvent(QCloseEvent* event) override {
        closed = true;
        event->accept();
    }
};

TEST(ExecAndWait, AQuitWhileWaitingStopsTheWaitAndClosesNormally) {
    EnsureQtApp();
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    MainWindow window;
    window.show();

    bool returned = false;
    // Starts as the opposite of the expected value, so the false checked below must come from the
    // call.
    bool result = true;
    bool closedWhileWaiting = false;
    QElapsedTimer clock;
    clock.start();
    // Fires once exec below is running, so the wait nests in that loop and the quit at 300 ms
    // arrives during the sleep.
    QTimer::singleShot(0, [&] {
        // The shell's exec keeps the process id, so the number in the file is that of the sleep
        // itself.
        result = ExecAndWait("/bin/sh", {"-c", "echo $$ > \"$1\"; exec sleep 30", "sh", pidFile},
                             ShowMode::Normal, true);
        closedWhileWaiting = window.closed;
        returned = true;
    });
    QTimer::singleShot(300, [] { QCoreApplication::quit(); });
    // A stuck wait; the timer ends with the test, so it cannot end a later test's loops.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    stuck.start(20000);
    const int code = QApplication::exec();

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(result);
    EXPECT_FALSE(closedWhileWaiting);  // the close path runs after the wait, not inside it
    EXPECT_TRUE(window.closed);
    EXPECT_LT(clock.elapsed(), 15000);

    // The started program was left running; end it.
    const pid_t pid = Read(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing; it only reports whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0);
    ::kill(pid, SIGTERM);
}

}  // namespace
}  // namespace lks::shell
