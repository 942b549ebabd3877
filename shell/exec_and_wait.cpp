#include "shell/exec_and_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <chrono>
#include <thread>

namespace lks::shell {

namespace {

// Ends the wait when the application is asked to quit, and keeps the request back until the
// wait is over.
class QuitWatcher : public QObject {
  public:
    explicit QuitWatcher(QEventLoop& loop) : loop_(loop) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QuitWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool QuitRequested() const { return quitRequested_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            quitRequested_ = true;
            loop_.quit();
            return true;
        }
        return false;
    }

  private:
    QEventLoop& loop_;
    bool quitRequested_ = false;
};

}  // namespace

bool ExecAndWait(const QString& program, const QStringList& arguments, ShowMode, bool wait) {
    if (program.isEmpty()) return false;
    if (!wait) return QProcess::startDetached(program, arguments);

    // Owned by the application, so that a program still running when the wait stops early is
    // neither killed nor leaked: the process object goes when the program ends.
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, arguments);
    if (!process->waitForStarted(-1)) {
        delete process;
        return false;
    }

    QEventLoop loop;
    QuitWatcher watcher(loop);
    QPointer<QProcess> running(process);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    loop.exec();

    if (watcher.QuitRequested()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        return false;
    }
    // Also false when the application is ending by other means while the program runs.
    return running.isNull() || running->state() == QProcess::NotRunning;
}

bool RunAndWait(const QString& program, const QStringList& arguments, ShowMode show, bool wait) {
    return ExecAndWait(program, arguments, show, wait);
}

void PauseMilliseconds(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace lks::shell
