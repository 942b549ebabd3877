// Reading and writing a letter made of table rows: 10,000 rows and 100,000 rows, in process,
// the write into a file.
// Each row is a table of its own in the text's table list, so the time per row shows whether
// finding a row's table and handing out the next table key stay constant as the list grows:
// the 100,000-row file should take about ten times as long as the 10,000-row one. The freed
// memory stays with the process and an untimed read goes first, so that the times are the
// reader's and the writer's, not the system's for handing out fresh pages (half a gigabyte for
// the large file, which dominates a single run on a virtual machine).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "richtext/document/document_reader.h"
#include "richtext/document/rtf_reader.h"
#include "richtext/document/rtf_text.h"
#include "richtext/document/rtf_writer.h"

namespace lks::richtext {
namespace {

std::string TableRowsRtf(int rows) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    for (int row = 1; row <= rows; ++row) {
        const std::string n = std::to_string(row);
        rtf += "\\trowd\\trgaph108\\trleft0\\cellx2000\\cellx5000\\cellx8000\\intbl Name " + n +
               "\\cell " + n + " Main Street\\cell Springfield\\cell\\row\n";
    }
    rtf += "\\pard After the rows.\\par}";
    return rtf;
}

void ReadInto(TRtRTFText& text, const std::string& rtf, benchmark::State& state) {
    std::istringstream in(rtf);
    TRtRtfReader reader;
    if (ReadDocument(text, reader, in).Partial) state.SkipWithError("the rows read partly");
}

// One untimed read, whose memory the process keeps for the timed ones.
void WarmUp(const std::string& rtf, benchmark::State& state) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    TRtRTFText text;
    ReadInto(text, rtf, state);
}

const std::string& Rows(int rows) {
    static const std::string small = TableRowsRtf(10000);
    static const std::string large = TableRowsRtf(100000);
    return rows == 10000 ? small : large;
}

void BM_ReadTableRows(benchmark::State& state) {
    const std::string& rtf = Rows(static_cast<int>(state.range(0)));
    WarmUp(rtf, state);
    for (auto _ : state) {
        TRtRTFText text;
        ReadInto(text, rtf, state);
        benchmark::DoNotOptimize(text.GetParagraphCount());
    }
    state.counters["rtf_kib"] = static_cast<double>(rtf.size()) / 1024.0;
    state.counters["time_per_row"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadTableRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WriteTableRows(benchmark::State& state) {
    const std::string& rtf = Rows(static_cast<int>(state.range(0)));
    WarmUp(rtf, state);
    TRtRTFText text;
    ReadInto(text, rtf, state);
    // Saved as a user saves: into a file, through the system's cache.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("larkspur-rows-" + std::to_string(getpid()));
    std::size_t size = 0;
    for (auto _ : state) {
        TRtRtfWriter writer;
        writer.SetSource(&text);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (writer.Execute(out) != kWriteOk) state.SkipWithError("the writer failed");
        out.close();
        size = std::filesystem::file_size(path);
    }
    std::filesystem::remove(path);
    state.counters["rtf_kib"] = static_cast<double>(size) / 1024.0;
    state.counters["time_per_row"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WriteTableRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::richtext
