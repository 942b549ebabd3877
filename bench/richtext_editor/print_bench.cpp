// Printing a 200-page RTF letter (a header, a footer, a picture, tables) to PDF as a whole
// process beside LibreOffice doing the same (soffice --headless --convert-to pdf): both read
// the same file from /tmp and write a PDF there. Time per run and each process's peak
// resident memory (with its children).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/richtext_document/rtf_letter.h"

extern char** environ;

namespace lks::richtext {
namespace {

namespace fs = std::filesystem;

// Runs a program with its output thrown away; its exit code (-1: it did not start) and its
// peak resident memory in KiB.
int Run(const std::vector<std::string>& args, long& peakKib) {
    std::vector<std::string> text = args;
    std::vector<char*> argv;
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    peakKib = std::max(peakKib, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void BM_PrintLetterToPdfProcess(benchmark::State& state) {
    const fs::path out = bench::BenchFolder() / "ours.pdf";
    long peak = 0;
    for (auto _ : state)
        if (Run({LKS_PRINT_TO_PDF, bench::LetterFile().string(), out.string()}, peak) != 0)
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
    Run(convert, peak);  // sets up the profile, untimed
    peak = 0;
    for (auto _ : state)
        if (Run(convert, peak) != 0)
            state.SkipWithError("soffice failed (is libreoffice-writer-nogui installed?)");
    state.counters["peak_rss_mib"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_LibreOfficePrintLetterToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lks::richtext
