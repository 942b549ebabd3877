/*
 * Helpers for tests that drive real Qt windows. Modal dialogs block their caller in a nested event
 * loop, so a test sets a timer-driven watcher first and then opens the dialog; the watcher acts
 * from inside that loop. Key events, by contrast, are sent directly and are handled before the
 * call returns.
 */
#include "gui_app_support.h"

#include <QApplication>

#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <memory>
#include <utility>
#include "tests/qt_test_application.h"

namespace lks::shell::testing {

void EnsureQtApp() {
    if (QCoreApplication::instance() != nullptr) return;
    lks::testing::TestApplication();
}

::testing::AssertionResult FitsASmallScreenAndStandsCentred(const QWidget& window) {
    const QSize least = window.minimumSizeHint();
    if (least.width() > 1024 || least.height() > 700)
        return ::testing::AssertionFailure()
               << "needs at least " << least.width() << " by " << least.height() << " pixels";
    const QRect area = window.screen()->availableGeometry();
    // A window larger than the free area cannot be centred in it, so it passes only when
    // maximised.
    if (area.width() < window.width() || area.height() < window.height())
        return window.isMaximized() ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure() << "larger than the screen";
    const int offCentre = (window.geometry().center() - area.center()).manhattanLength();
    // The distance is the horizontal plus the vertical offset; two pixels leave room for
    // whole-number rounding of the centres.
    if (offCentre > 2)
        return ::testing::AssertionFailure() << offCentre << " pixels off the screen's centre";
    return ::testing::AssertionSuccess();
}

void TypeText(QWidget& w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&w, &release);
    }
}

void OnNextModal(std::function<void(QWidget&)> action) {
    // 500 polls of 5 ms give the dialog about two and a half seconds to appear.
    OnNextModalWhere([](QWidget&) { return true; }, std::move(action), 500);
}

QPointer<QObject> OnNextModalWhere(std::function<bool(QWidget&)> accepts,
                                   std::function<void(QWidget&)> action, int tries) {
    auto* timer = new QTimer(QCoreApplication::instance());  // deletes itself when done
    // The count is shared through a pointer because the lambda is not mutable and could not change
    // a captured int.
    auto polls = std::make_shared<int>(0);
    QObject::connect(
        timer, &QTimer::timeout,
        [timer, polls, accepts = std::move(accepts), action = std::move(action), tries] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal->isVisible() && accepts(*modal)) {
                // Stopped before the action runs, since an action that processes events would
                // otherwise let the timer fire again and act twice. Deletion is deferred because
                // the timer is still emitting its signal.
                timer->stop();
                timer->deleteLater();
                action(*modal);
            } else if (++*polls > tries) {
                timer->stop();
                timer->deleteLater();
            }
        });
    timer->start(5);
    return timer;
}

}  // namespace lks::shell::testing
