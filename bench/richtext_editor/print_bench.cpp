// Printing a 200-page RTF letter (a header, a footer, a picture, tables) to PDF as a whole
// process beside LibreOffice doing the same (soffice --headless --convert-to pdf): both read
// the same file from /tmp and write a PDF there. Time per run and each process's peak
// resident memory (with its children).
#include "tests/shell/child_process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/richtext_document/rtf_letter.h"


namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

void BM_PrintLetterToPdfProcess(benchmark::State& state) {
    const fs::path out = bench::BenchFolder() / "ours.pdf";
    long peak = 0;
    for (auto _ : state)
        if (lks::testing::RunProgram({LKS_PRINT_TO_PDF, bench::LetterFile().string(), out.string()},
                                     &peak) != 0)
            state.SkipWithError("print_to_pdf failed");
    state.counters["peak_rss_mib"] = static_cast<double>(peak) / 1024.0;
    state.counters["pdf_kib"] = static_cast<double>(fs::file_size(out)) / 1024.0;
}
BENCHMARK(BM_PrintLetterToPdfProcess)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LibreOfficePrintLetterToPdf(benchmark::State& state) {
    const std::string profile =
        "-env:UserInstallation=file://" + (bench::BenchFolder() / "profile").string();
    const std::vector<std::string> convert{"soffice",
                                           profile,
                                           "--headless",
                                           "--norestore",
                                           "--convert-to",
                                           "pdf",
                                           "--outdir",
                                           (bench::BenchFolder() / "soffice").string(),
                                           bench::LetterFile().string()};
    long peak = 0;
    lks::testing::RunProgram(convert, &peak);  // sets up the profile, untimed
    peak = 0;
    for (auto _ : state)
        if (lks::testing::RunProgram(convert, &peak) != 0)
            state.SkipWithError("soffice failed (is libreoffice-writer-nogui installed?)");
    state.counters["peak_rss_mib"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_LibreOfficePrintLetterToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lks::richtext
