// T.4 coding of a fine A4 page (1728 x 2286, text and a dithered scan), whole process
// against whole process: our codec program beside libtiff's tiffcp and fax2tiff on the same
// page, all reading and writing real files; decoded pages are written unsynced on both sides. Then
// a 50-page fax decoded and kept as the viewer keeps it with the whole fax loaded: time and the
// process's peak memory.

#include "fax/fxf_file.h"
#include "fax/t4_line_encoder.h"
#include "tests/fax/fax_pages.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace lks::fax {
namespace {

namespace fs = std::filesystem;

// Runs a program to its end.
void Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
}

struct Files {
    fs::path folder;
    fs::path raw, tiff, g3tiff, g3, fxf, fax50;

    Files() {
        std::string pattern = (fs::temp_directory_path() / "lks-fax-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        folder = pattern;
        raw = folder / "page.raw";
        tiff = folder / "page.tif";
        g3tiff = folder / "page-g3.tif";
        g3 = folder / "page.g3";
        fxf = folder / "page.fxf";
        fax50 = folder / "fifty.fxf";

        // The page: the text page with a dithered scan over its lower half.
        FaxBitmap page = testing::MakeTestPage(testing::TestPage::Text, true);
        const FaxBitmap scan = testing::MakeTestPage(testing::TestPage::Scanned, true);
        const std::size_t half = page.bits.size() / 2;
        std::copy(scan.bits.begin() + half, scan.bits.end(), page.bits.begin() + half);
        testing::WriteBytes(raw, page.bits);
        testing::WriteBilevelTiff(tiff, page, 196);
        Run({"tiffcp", "-c", "g3:1d", tiff.string(), g3tiff.string()});
        std::vector<std::uint8_t> coded = testing::EncodePage(page, false);
        while (!coded.empty() && coded.back() == 0) coded.pop_back();
        testing::WriteBytes(g3, coded);
        Run({LKS_FAX_BENCH_CODEC, "encode", raw.string(), fxf.string()});

        FxfWriter writer(fax50.string(), "BENCH", 0);
        const std::vector<std::uint8_t> full = testing::EncodePage(page);
        for (int n = 0; n < 50; ++n) {
            writer.BeginPage(kFxfFine);
            writer.WriteImage(full);
            writer.EndPage();
        }
        writer.Finish();
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void BM_EncodeOurs(benchmark::State& state) {
    const Files& f = TheFiles();
    for (auto _ : state)
        Run({LKS_FAX_BENCH_CODEC, "encode", f.raw.string(), (f.folder / "out.fxf").string()});
}

// Our FXF writer syncs its file before putting it in place; coreutils' sync does the same
// for tiffcp's file, so that both sides are equally durable.
void BM_EncodeTiffcp(benchmark::State& state) {
    const Files& f = TheFiles();
    const std::string out = (f.folder / "out.tif").string();
    for (auto _ : state) {
        Run({"tiffcp", "-c", "g3:1d", f.tiff.string(), out});
        Run({"sync", out});
    }
}

void BM_DecodeOurs(benchmark::State& state) {
    const Files& f = TheFiles();
    for (auto _ : state)
        Run({LKS_FAX_BENCH_CODEC, "decode", f.fxf.string(), (f.folder / "out.raw").string()});
}

void BM_DecodeTiffcp(benchmark::State& state) {
    const Files& f = TheFiles();
    for (auto _ : state)
        Run({"tiffcp", "-c", "none", f.g3tiff.string(), (f.folder / "out.tif").string()});
}

// fax2tiff decodes the raw page and codes it again (as 2D G3, its default).
void BM_DecodeFax2tiff(benchmark::State& state) {
    const Files& f = TheFiles();
    for (auto _ : state) Run({"fax2tiff", "-o", (f.folder / "out.tif").string(), f.g3.string()});
}

void BM_ViewFiftyPages(benchmark::State& state) {
    const Files& f = TheFiles();
    const fs::path report = f.folder / "view.txt";
    for (auto _ : state) Run({LKS_FAX_BENCH_CODEC, "view", f.fax50.string(), report.string()});
    std::ifstream in(report);
    double held = 0, peak = 0;
    in >> held >> peak;
    state.counters["pages_kb"] = held / 1024;
    state.counters["peak_rss_kb"] = peak;
}

BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTiffcp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTiffcp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFax2tiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFiftyPages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::fax
