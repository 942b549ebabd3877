// Start-up to first paint and idle memory of the program beside a bare Qt main window, and
// beside a Qt window that draws what the program first shows (its menus, tabs, theme icons
// and text) and does nothing else. Each is started as a process of its own, in turn, after one
// start of each that is not counted (it makes the program's data folder and warms the file
// cache); the medians of the counted starts are reported. Time to first paint runs from just
// before the process is started to the moment its first widget has painted; idle memory is
// the resident set a few seconds after that. The ratios are a yardstick's figure over ours:
// above 1, ours is the cheaper. Without a display the offscreen platform paints for all.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "shell_startup_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Start {
    double paint_ms = 0;
    double rss_mb = 0;
    bool ok = false;
};

// One start of `program` in a home of its own under `home`.
Start StartOnce(const QString& program, const QStringList& arguments, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_STATE_HOME", home + "/state");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    if (!env.contains("DISPLAY") && !env.contains("WAYLAND_DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const long long launched = MonotonicNs();
    process.start(program, arguments);
    Start start;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return start;
    }
    long long painted = 0;
    long rss = 0;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("first_paint_ns ")) painted = line.mid(15).toLongLong();
        if (line.startsWith("rss_kb ")) rss = line.mid(7).toLong();
    }
    start.ok = painted > launched && rss > 0;
    start.paint_ms = static_cast<double>(painted - launched) / 1e6;
    start.rss_mb = static_cast<double>(rss) / 1024.0;
    return start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartupBesideBareQtWindow(benchmark::State& state) {
    Application();
    QTemporaryDir scratch;
    const QString home = scratch.path();
    for (const char* folder : {"/config", "/data", "/state", "/cache", "/runtime", "/letters"})
        QDir().mkpath(home + folder);
    QFile::setPermissions(home + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString program = LKS_STARTUP_PROGRAM;
    const QStringList programArguments = {"--data-dir", home + "/letters"};
    const QString bare = LKS_STARTUP_BARE_WINDOW;
    const QString drawn = LKS_STARTUP_DRAWN_WINDOW;
    constexpr int kStarts = 5;
    std::vector<double> oursMs, bareMs, drawnMs, oursMb, bareMb, drawnMb;
    for (auto _ : state) {
        StartOnce(program, programArguments, home);
        StartOnce(bare, {}, home);
        StartOnce(drawn, {}, home);
        for (int i = 0; i < kStarts; ++i) {
            const Start ours = StartOnce(program, programArguments, home);
            const Start bareStart = StartOnce(bare, {}, home);
            const Start drawnStart = StartOnce(drawn, {}, home);
            if (!ours.ok || !bareStart.ok || !drawnStart.ok) {
                state.SkipWithError("a start did not paint or report its memory");
                return;
            }
            oursMs.push_back(ours.paint_ms);
            bareMs.push_back(bareStart.paint_ms);
            drawnMs.push_back(drawnStart.paint_ms);
            oursMb.push_back(ours.rss_mb);
            bareMb.push_back(bareStart.rss_mb);
            drawnMb.push_back(drawnStart.rss_mb);
        }
    }
    const double paint = Median(oursMs), barePaint = Median(bareMs), drawnPaint = Median(drawnMs);
    const double memory = Median(oursMb), bareMemory = Median(bareMb),
                 drawnMemory = Median(drawnMb);
    state.counters["ours_first_paint_ms"] = paint;
    state.counters["bare_first_paint_ms"] = barePaint;
    state.counters["first_paint_ratio"] = barePaint / paint;
    state.counters["ours_idle_mb"] = memory;
    state.counters["bare_idle_mb"] = bareMemory;
    state.counters["idle_memory_ratio"] = bareMemory / memory;
    // Beside the window that draws the same menus, tabs, icons and text.
    state.counters["drawn_first_paint_ms"] = drawnPaint;
    state.counters["drawn_first_paint_ratio"] = drawnPaint / paint;
    state.counters["drawn_idle_mb"] = drawnMemory;
    state.counters["drawn_idle_memory_ratio"] = drawnMemory / memory;
}
BENCHMARK(BM_StartupBesideBareQtWindow)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
