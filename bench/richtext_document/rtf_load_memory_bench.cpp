// The memory and time of loading an RTF file of table rows as the program opens a document
// (TRtRTFTextIo::LoadFromFile: the reader, then the layout of the pages): a 10 MB file and a
// 100 MB one, rows of four cells of short text as a report or a merge writes them. Each load
// runs in a child process of its own; the counters are the growth of its peak memory above
// its start (peak_mib), the file's size (file_mib) and their ratio (peak_per_file), which
// should stay the same small figure for both files, and the processor time the load took
// (cpu_s: on a machine shared with other work it tells more than the whole child's time).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "bench/process_memory.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/richtext_document/rtf_letter.h"
#include "richtext/document/rtf_text_io.h"

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

constexpr double kMib = 1024.0 * 1024.0;

using lks::bench::PeakMib;
using lks::bench::ResidentMib;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Writes rows of four cells, each with its own row definition and a bottom border, until the
// file holds megabytes MB. The benchmark removes the file when it is done with it.
fs::path TableRowsFile(int megabytes) {
    const fs::path path = bench::BenchFolder() / ("rows-" + std::to_string(megabytes) + ".rtf");
    std::ofstream out(path, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0"
           "\\blue0;}\\paperw11906\\paperh16838\\margl1134\\margr1134\\f0\\fs20\n";
    const std::size_t target = static_cast<std::size_t>(megabytes) * 1024 * 1024;
    std::size_t written = 0;
    std::string row;
    for (int n = 1; written < target; ++n) {
        const std::string k = std::to_string(n);
        row =
            "\\trowd\\trgaph108\\trleft0\\clbrdrb\\brdrs\\brdrw10\\cellx2400\\clbrdrb\\brdrs"
            "\\brdrw10\\cellx5400\\clbrdrb\\brdrs\\brdrw10\\cellx7800\\clbrdrb\\brdrs\\brdrw10"
            "\\cellx9600\\pard\\intbl\\plain\\f0\\fs20 Customer " +
            k + "\\cell " + k + " Main Street\\cell Springfield\\cell\\qr " +
            std::to_string(n % 1000) + ".50\\cell\\row\n";
        out << row;
        written += row.size();
    }
    out << "\\pard\\plain\\f0\\fs20 End of the report.\\par}";
    return path;
}

struct ChildResult {
    double PeakMib = 0;     // growth of peak memory
    double CpuSeconds = 0;  // processor time of the load
    int Code = -3;          // the load's result; -3 when the child did not report
};

ChildResult LoadInChild(const fs::path& file) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const double start = ResidentMib();
        const double cpuStart = CpuSeconds();
        int code = -1;
        {
            TRtRTFTextIo text;
            text.LoadFromFile(file);
            code = text.LastIOResult() == 0 && text.GetParagraphCount() > 1 ? 0 : 1;
        }
        const double told[3] = {PeakMib() - start, static_cast<double>(code),
                                CpuSeconds() - cpuStart};
        const bool sent = ::write(pipe[1], told, sizeof told) == sizeof told;
        ::_exit(sent ? 0 : 2);
    }
    ::close(pipe[1]);
    double result[3] = {0, -3, 0};
    if (::read(pipe[0], result, sizeof result) != sizeof result) result[1] = -3;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {result[0], result[2], static_cast<int>(result[1])};
}

void BM_LoadTableRowsRtf(benchmark::State& state) {
    const fs::path file = TableRowsFile(static_cast<int>(state.range(0)));
    const double fileMib = static_cast<double>(fs::file_size(file)) / kMib;
    ChildResult result;
    for (auto _ : state) result = LoadInChild(file);
    fs::remove(file);
    if (result.Code != 0) state.SkipWithError("the rows did not load");
    state.counters["file_mib"] = fileMib;
    state.counters["peak_mib"] = result.PeakMib;
    state.counters["peak_per_file"] = result.PeakMib / fileMib;
    state.counters["cpu_s"] = result.CpuSeconds;
    std::printf("%d MB of table rows: peak %.0f MiB, %.1f times the file, %.1f s of processor\n",
                static_cast<int>(state.range(0)), result.PeakMib, result.PeakMib / fileMib,
                result.CpuSeconds);
    std::fflush(stdout);
}
BENCHMARK(BM_LoadTableRowsRtf)->Arg(10)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lks::richtext
