// Backup of a data folder into "lksv2bk.zip" and its restore, on real files (each restored
// file synced and renamed into place). The folder holds files of address-table-like text,
// 4 MB each; LKS_BACKUP_BENCH_MB sets its size (default 64; the goal is stated for 500).
// Reports MB/s of file data and the number of progress events.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exchange/zip_backup.h"

namespace lks::exchange {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileSize = 4 << 20;

std::size_t FolderMegabytes() {
    const char* text = std::getenv("LKS_BACKUP_BENCH_MB");
    // atol gives 0 for text that does not start with a number, so an unset, unreadable, zero or
    // negative value ends up as the default of 64.
    const long value = text ? std::atol(text) : 0;
    return value > 0 ? static_cast<std::size_t>(value) : 64;
}

struct Fixture {
    fs::path root;
    BackupFolders folders;
    std::vector<std::string> files;
    std::string archive;

    Fixture() {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable string and not a
        // literal.
        std::string pattern = (fs::temp_directory_path() / "lks-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        // The folder strings end in a slash because they are joined to names by plain
        // concatenation, as in folders.data + "T0.DAT" below.
        folders.program = root.string() + "/";
        folders.data = folders.program + "Data/";
        fs::create_directories(folders.data);
        fs::create_directories(root / "Backup");
        // The archive lies beside the data folder, not in it, and is not in the list of files to
        // back up.
        archive = (root / "Backup" / "lksv2bk.zip").string();
        std::string record;
        unsigned seed = 7;
        std::string contents;
        contents.reserve(kFileSize);
        while (contents.size() < kFileSize) {
            // A linear congruential step: unsigned arithmetic wraps without undefined behaviour,
            // and the fixed start gives the same text in every run while the numbers vary from
            // record to record.
            seed = seed * 1103515245u + 12345u;
            contents += "Smith" + std::to_string(seed % 100000) + ", " +
                        std::to_string(seed >> 12 & 0xFFF) + " Main Street, Springfield " +
                        std::to_string(seed % 90000 + 10000) + "\r\n";
        }
        // The last record usually runs past the limit; cutting it makes the file exactly kFileSize
        // bytes.
        contents.resize(kFileSize);
        // The size is rounded down to whole files: 64 MB gives 16 files, 10 MB gives 2, and
        // anything under 4 MB gives none.
        const std::size_t count = FolderMegabytes() * (1 << 20) / kFileSize;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string path = folders.data + "T" + std::to_string(i) + ".DAT";
            // The temporary stream is destroyed at the end of the statement, which flushes and
            // closes the file before the next is begun.
            std::ofstream(path, std::ios::binary) << contents;
            files.push_back(path);
        }
    }
    ~Fixture() {
        // With an error code a failed removal is ignored; the other overload could throw out of
        // the destructor.
        std::error_code error;
        fs::remove_all(root, error);
    }
};

struct CountingEvents : ZipBackupEvents, ZipRestoreEvents {
    std::int64_t events = 0;
    bool StartZipInfo(int, std::uint64_t) override { return true; }
    void StartZip(int, int, const std::string&) override { ++events; }
    void TotalPercentDone(int) override { ++events; }
    // The fixture has already written the files that are being restored, so the question of
    // overwriting can come up; the answer covers them all without a user.
    OverwriteAnswer PromptForOverwrite(const std::string&) override { return OverwriteAnswer::All; }
    void StartUnZip(int, int, const std::string&) override { ++events; }
    void SkippingFile(const std::string&, SkipReason) override {}
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void BM_Backup(benchmark::State& state) {
    Fixture& f = Data();
    CountingEvents events;
    for (auto _ : state) ZipFiles(f.archive, f.files, f.folders, "Archived: bench", events);
    // Bytes are counted before compression, so the rate does not depend on how small the archive
    // becomes.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * f.files.size() * kFileSize));
    state.counters["progress_events"] = benchmark::Counter(static_cast<double>(events.events) /
                                                           static_cast<double>(state.iterations()));
}
// Wall-clock time is used because waiting for the disk would hardly show in CPU time.
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->MinTime(0.1)->UseRealTime();

void BM_Restore(benchmark::State& state) {
    Fixture& f = Data();
    CountingEvents events;
    // A filter may run this benchmark without BM_Backup, in which case the archive has to be made
    // first. The counter is then reset so that events of that backup are not counted as restore
    // events.
    if (!fs::exists(f.archive)) ZipFiles(f.archive, f.files, f.folders, "Archived: bench", events);
    events.events = 0;
    for (auto _ : state) UnzipFiles(f.archive, f.folders, "", "", events);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * f.files.size() * kFileSize));
    state.counters["progress_events"] = benchmark::Counter(static_cast<double>(events.events) /
                                                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->MinTime(0.1)->UseRealTime();

}  // namespace
}  // namespace lks::exchange
