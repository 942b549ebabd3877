/*
 * Runs the Qt event loop for dialogue tests until a condition holds, and measures how evenly the
 * loop ticks meanwhile.
 */
#include "tests/fax/modem_dialogue_support.h"

#include <QEventLoop>

namespace lks::testing {

QCoreApplication& DialogueApplication() {
    // QCoreApplication keeps a reference to argc and the argv pointer, so these must live as long
    // as the application.
    static int argc = 1;
    static char name[] = "larkspur_fax_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() != nullptr
                                       ? QCoreApplication::instance()
                                       : new QCoreApplication(argc, argv);
    return *app;
}

bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    DialogueApplication();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.quit(); });
    limit.start(timeout);
    // A condition already met needs no loop. Otherwise the poll or the limit ends it, and asking
    // done() once more tells whether the condition was met.
    if (!done()) loop.exec();
    return done();
}

Heartbeat::Heartbeat() : last_(std::chrono::steady_clock::now()) {
    DialogueApplication();
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const auto now = std::chrono::steady_clock::now();
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_);
        // The first tick is left out, because last_ then still holds the construction time, which
        // may lie well before the loop started.
        if (beats_ > 0 && gap > longest_) longest_ = gap;
        last_ = now;
        times_.push_back(now);
        ++beats_;
    });
    timer_.start(20);
}

int Heartbeat::BeatsBetween(std::chrono::steady_clock::time_point from,
                            std::chrono::steady_clock::time_point to) const {
    int beats = 0;
    for (const auto time : times_)
        if (time > from && time < to) ++beats;
    return beats;
}

ModemDialogue::ModemDialogue() {
    DialogueApplication();
}

bool ModemDialogue::Open() {
    modem.Start();
    return port.Open(modem.DevicePath(), 19200, open_error);
}

}  // namespace lks::testing
