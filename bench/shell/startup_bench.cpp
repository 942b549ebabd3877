// Start-up to first paint and idle memory of the program beside a bare Qt main window, and
// beside a Qt window that draws what the program first shows (its menus, tabs, theme icons
// and text) and does nothing else. Each is started as a process of its own, in turn, after one
// start of each that is not counted (it makes the program's data folder and warms the file
// cache); the medians of the counted starts are reported. Time to first paint runs from just
// before the process is started to the moment its first widget has painted; idle memory is
// the resident set a few seconds after that. The ratios are a yardstick's figure over ours:
// above 1, ours is the cheaper. Without a display the offscreen platform paints for all.
//
// The second benchmark starts the program on a table of 10,000 addresses as a user finds it
// after any session: the table's settings record and its saved grid layout in place (each
// start gets a fresh copy of that folder, since the measured start does not end the session).
// It is set beside the bare window, and beside the same program on the sample table.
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
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/record_fields.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"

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

// One start of `program` in a home of its own under `home`; `closing` ends it as a user's
// session ends instead of at once.
Start StartOnce(const QString& program, const QStringList& arguments, const QString& home,
                bool closing = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (closing) env.insert("LKS_STARTUP_PROBE_CLOSE", "1");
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

// A home folder for the starts, with the folders the program and Qt expect.
QString MakeHome(const QTemporaryDir& scratch) {
    const QString home = scratch.path();
    for (const char* folder : {"/config", "/data", "/state", "/cache", "/runtime", "/letters"})
        QDir().mkpath(home + folder);
    QFile::setPermissions(home + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home;
}

// Adds `count` addresses to the sample table the program made in `dataDir`, in no order of
// any of its indexes.
void AddAddresses(const std::string& dataDir, int count) {
    namespace ts = lks::tablestore;
    ts::TDataSession session(ts::TDataTable::Factory());
    session.SetPrivateDirectory(dataDir);
    ts::TDataDirectory* directory = session.OpenDirectory("", dataDir);
    {
        ts::TDataCursor cursor(*directory);
        cursor.SetTableName("SampleLKS.dat");
        cursor.SetExclusive(true);
        cursor.Open();
        std::mt19937 random(17);
        std::uniform_int_distribution<int> letter('a', 'z');
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        const auto put = [&](const char* field, const std::string& text) {
            lks::bench::PutFieldText(cursor, record, field, text);
        };
        const auto word = [&](int length) {
            std::string text(1, static_cast<char>(letter(random) - 32));
            for (int k = 1; k < length; ++k) text += static_cast<char>(letter(random));
            return text;
        };
        for (int i = 0; i < count; ++i) {
            cursor.ClearRecordBuffer(record);
            put("LAST", word(4 + i % 9));
            put("FIRST", word(3 + i % 6));
            put("ORG", i % 4 == 0 ? word(12) + " Supply" : std::string());
            put("ADDRESS1", std::to_string(i % 9999 + 1) + " " + word(7) + " Street");
            put("CITY", word(5 + i % 7));
            put("STATE", "MA");
            put("ZIP", std::to_string(10000 + (i * 7919) % 89999));
            put("PHONE1", "555-" + std::to_string(1000 + i % 9000));
            cursor.InsertRecord(record, false);
        }
    }
    session.CloseDirectory(directory);
}

void CopyFolder(const QString& from, const QString& to) {
    namespace fs = std::filesystem;
    fs::remove_all(to.toStdString());
    fs::copy(from.toStdString(), to.toStdString(), fs::copy_options::recursive);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartupBesideBareQtWindow(benchmark::State& state) {
    Application();
    QTemporaryDir scratch;
    const QString home = MakeHome(scratch);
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

void BM_StartupOnTenThousandAddresses(benchmark::State& state) {
    Application();
    constexpr int kAddresses = 10'000;
    constexpr int kStarts = 5;
    const QString program = LKS_STARTUP_PROGRAM;
    const QString bare = LKS_STARTUP_BARE_WINDOW;
    QTemporaryDir largeScratch, sampleScratch;
    const QString largeHome = MakeHome(largeScratch), sampleHome = MakeHome(sampleScratch);
    const QStringList largeArguments = {"--data-dir", largeHome + "/letters"};
    const QStringList sampleArguments = {"--data-dir", sampleHome + "/letters"};
    // The first starts make the sample tables; the closing ones leave each table as a session
    // leaves it, kept aside for the counted starts.
    StartOnce(program, largeArguments, largeHome);
    AddAddresses((largeHome + "/letters/Data/").toStdString(), kAddresses);
    StartOnce(program, largeArguments, largeHome, true);
    StartOnce(program, sampleArguments, sampleHome, true);
    CopyFolder(largeHome + "/letters", largeHome + "/kept");
    CopyFolder(sampleHome + "/letters", sampleHome + "/kept");
    std::vector<double> largeMs, sampleMs, bareMs, largeMb;
    for (auto _ : state) {
        for (int i = 0; i < kStarts; ++i) {
            CopyFolder(largeHome + "/kept", largeHome + "/letters");
            CopyFolder(sampleHome + "/kept", sampleHome + "/letters");
            const Start large = StartOnce(program, largeArguments, largeHome);
            const Start sample = StartOnce(program, sampleArguments, sampleHome);
            const Start bareStart = StartOnce(bare, {}, largeHome);
            if (!large.ok || !sample.ok || !bareStart.ok) {
                state.SkipWithError("a start did not paint or report its memory");
                return;
            }
            largeMs.push_back(large.paint_ms);
            sampleMs.push_back(sample.paint_ms);
            bareMs.push_back(bareStart.paint_ms);
            largeMb.push_back(large.rss_mb);
        }
    }
    const double paint = Median(largeMs);
    state.counters["ours_first_paint_ms"] = paint;
    state.counters["ours_idle_mb"] = Median(largeMb);
    state.counters["sample_first_paint_ms"] = Median(sampleMs);
    state.counters["bare_first_paint_ms"] = Median(bareMs);
    state.counters["first_paint_ratio"] = Median(bareMs) / paint;
    state.counters["sample_over_large"] = Median(sampleMs) / paint;
}
BENCHMARK(BM_StartupOnTenThousandAddresses)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
