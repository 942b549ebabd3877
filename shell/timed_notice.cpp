/*
 * Lays a label over a widget and removes it again by timer. The object name is what lets a later
 * call find the notice still showing.
 */
#include "shell/timed_notice.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace lks::shell {

void ShowTimedNotice(QWidget& pages, const QString& text, int milliseconds,
                     std::function<void()> done) {
    // Deleting the old label also drops its pending timer, so the replaced notice's `done` never
    // runs. Deleting null is harmless.
    delete pages.findChild<QLabel*>("TimedNotice", Qt::FindDirectChildrenOnly);
    auto* notice = new QLabel(QString(text).replace('\r', '\n'), &pages);
    notice->setObjectName("TimedNotice");
    notice->setFrameStyle(QFrame::Panel | QFrame::Raised);
    notice->setLineWidth(1);
    notice->setWordWrap(true);
    notice->setAutoFillBackground(true);
    notice->setStyleSheet("QLabel { background: white; color: red; font-weight: bold; }");
    notice->setGeometry(pages.width() / 2 - 200, 0, 400, 60);
    notice->show();
    notice->raise();
    QApplication::beep();
    // The label is the timer's context: if `pages` is destroyed first, nothing fires.
    QTimer::singleShot(milliseconds, notice, [notice, done = std::move(done)] {
        notice->deleteLater();
        if (done) done();
    });
}

}  // namespace lks::shell
