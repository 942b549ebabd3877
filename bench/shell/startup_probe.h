#pragma once

// Watches a starting program: once the first widget has painted, prints the monotonic clock
// ("first_paint_ns N"); after a few idle seconds, prints the resident memory ("rss_kb N") and
// ends the process at once, as the benchmark needs nothing more from it. With
// LKS_STARTUP_PROBE_CLOSE set, it closes the windows instead and lets the program end as a
// user's session ends, keeping what the program keeps at its close.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace lks::bench {

class StartupProbe final : public QObject {
  public:
    static constexpr int kIdleMs = 3000;

    explicit StartupProbe(QApplication& app) { app.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            painted_ = true;
            // Once the paint pass this event belongs to has reached the screen.
            QTimer::singleShot(0, this, [this] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("first_paint_ns %lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                QTimer::singleShot(kIdleMs, this, [] {
                    std::printf("rss_kb %ld\n", ResidentKb());
                    std::fflush(stdout);
                    if (!qEnvironmentVariableIsSet("LKS_STARTUP_PROBE_CLOSE")) _exit(0);
                    QApplication::closeAllWindows();
                    QCoreApplication::quit();
                });
            });
        }
        return false;
    }

  private:
    static long ResidentKb() {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return 0;
    }

    bool painted_ = false;
};

}  // namespace lks::bench
