// Inserts through a cursor into an address table with its indexes, beside
// SQLite doing the same in the same run at the same durability.
//
// Batches: 100,000 rows committed 1,000 at a time. Ours commits a transaction
// of the table's directory, which writes the batch through the table's
// journal and has the files on disk when the commit returns; SQLite runs with
// journal_mode=DELETE and synchronous=FULL. Both sides build new files in
// one folder on the disk the build lives on. The counters give both rates and
// ours over SQLite's, and the bytes each side sends to the disk per row: the
// 4 KB pages of its files (journals included) that each commit writes and
// flushes, each page once a flush however often it was written before it
// (see written_pages.h; both sides flush at every commit, so a page written
// again after a commit counts again), with the size of the files.
//
// One transaction: 1,000,000 rows in a single transaction, then the commit,
// both synced, each side in a child process of its own so that its peak
// memory is its own: the rows are made one at a time as they are inserted.
// The counters give each side's insert and commit times, ours over SQLite's
// commit time, the whole run (inserts and commit) of each side and SQLite's
// over ours, the bytes each child sent towards the disk by the kernel's own
// count (/proc/self/io write_bytes: pages it dirtied in the system's cache,
// each again once the disk has it) and SQLite's over ours, the peak memory
// of each child (its resident set at the start, what the benchmark process
// brought, is given too), and for ours the time per row of the first and the
// last 100,000 inserts. Ratios above 1 are ours being cheaper.

#include "bench_addresses.h"
#include "cursor_support.h"
#include "sqlite_database.h"
#include "tablestore/data_cursor.h"
#include "written_pages.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

constexpr int kBatchRows = 100'000;
constexpr int kBatch = 1'000;
constexpr int kLongRows = 1'000'000;

const std::string& Folder() {
    static const std::string folder = FreshBenchFolder("insert-bench-data");
    return folder;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Processor seconds the process has used so far.
double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A figure of the process from a /proc/self file of "name value" lines; 0
// where that cannot be read.
double ProcFigure(const char* file, const std::string& wanted) {
    std::ifstream in(file);
    std::string name;
    double value = 0;
    while (in >> name) {
        if (name == wanted && in >> value) return value;
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}

// The process's resident set now and at its peak, in MB.
double ResidentMb() {
    return ProcFigure("/proc/self/status", "VmRSS:") / 1024;
}
double PeakResidentMb() {
    return ProcFigure("/proc/self/status", "VmHWM:") / 1024;
}
// Bytes the process has sent towards the disk so far, by the kernel's count.
double KernelWriteBytes() {
    return ProcFigure("/proc/self/io", "write_bytes:");
}

double FileMb(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<double>(size) / (1 << 20);
}

// Runs work in a child process and answers the figures it returned followed
// by the child's resident set at its start and its peak, in MB, and the bytes
// it sent towards the disk; throws when the child failed.
template <typename Work>
std::vector<double> InChild(Work work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        close(pipeEnds[0]);
        int status = 1;
        try {
            // What the benchmark process left free goes back to the system,
            // and the peak starts from here.
            malloc_trim(0);
            std::ofstream("/proc/self/clear_refs") << "5";
            const double start = ResidentMb();
            const double writtenBefore = KernelWriteBytes();
            std::vector<double> figures = work();
            figures.push_back(start);
            figures.push_back(PeakResidentMb());
            figures.push_back(KernelWriteBytes() - writtenBefore);
            const std::size_t bytes = figures.size() * sizeof(double);
            if (write(pipeEnds[1], figures.data(), bytes) == static_cast<ssize_t>(bytes))
                status = 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {
        }
        _exit(status);
    }
    close(pipeEnds[1]);
    std::vector<double> figures;
    double value = 0;
    while (read(pipeEnds[0], &value, sizeof value) == sizeof value) figures.push_back(value);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("child failed");
    return figures;
}

// Our side: a new, empty table with a primary index and indexes by name and
// by city, and a cursor on it.
class OurTable {
  public:
    explicit OurTable(const std::string& name) : engine_(Folder()) {
        for (const char* extension : {".DAT", ".IDX", ".BLB"})
            std::filesystem::remove(Folder() + name + extension);
        const std::vector<testing::FieldSpec> fields = AddressTableFields();
        // Keys stored as the program stores those of its own tables.
        std::vector<testing::IndexSpec> indexes{{"", {1}}, {"ByName", {2}}, {"ByCity", {4}}};
        for (testing::IndexSpec& index : indexes) index.compression = kOwnIndexCompression;
        testing::CreateTable(engine_, name, fields, indexes);
        cursor_ = engine_.OpenCursor(name);
    }

    void Insert(const Address& a) {
        std::vector<std::uint8_t> buffer =
            testing::RecordOf(*cursor_, testing::Row{0, a.name, a.street, a.city, a.zip});
        cursor_->InsertRecord(buffer, false);
    }
    void Begin() { engine_.Directory().StartTransaction(); }
    void Commit() { engine_.Directory().Commit(true); }
    std::int32_t Count() const { return cursor_->GetTableRecordCount(); }

  private:
    testing::EngineSession engine_;
    std::unique_ptr<TDataCursor> cursor_;
};

// SQLite's side: the same table and indexes in a new database file.
class SqliteTable {
  public:
    explicit SqliteTable(const std::string& file) : db_(Reset(Folder() + file)) {
        db_.Exec("PRAGMA journal_mode=DELETE");
        db_.Exec("PRAGMA synchronous=FULL");
        db_.Exec(
            "CREATE TABLE addr(id INTEGER PRIMARY KEY, name TEXT, street TEXT, city TEXT, zip "
            "TEXT)");
        db_.Exec("CREATE INDEX by_name ON addr(name)");
        db_.Exec("CREATE INDEX by_city ON addr(city)");
        insert_ = db_.Prepare("INSERT INTO addr(name, street, city, zip) VALUES(?, ?, ?, ?)");
    }
    ~SqliteTable() { sqlite3_finalize(insert_); }

    void Insert(const Address& a) {
        sqlite3_bind_text(insert_, 1, a.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert_, 2, a.street.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert_, 3, a.city.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert_, 4, a.zip.c_str(), -1, SQLITE_STATIC);
        db_.Run(insert_);
    }
    void Begin() { db_.Exec("BEGIN"); }
    void Commit() { db_.Exec("COMMIT"); }

  private:
    static std::string Reset(const std::string& path) {
        std::filesystem::remove(path);
        return path;
    }
    SqliteDatabase db_;
    sqlite3_stmt* insert_ = nullptr;
};

// Inserts the rows in batches of kBatch; the seconds it took.
template <typename Table>
double InsertInBatches(Table& table, const std::vector<Address>& rows) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < rows.size(); i += kBatch) {
        table.Begin();
        for (std::size_t j = i; j < std::min(rows.size(), i + kBatch); ++j) table.Insert(rows[j]);
        table.Commit();
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

void BM_InsertBatchesBesideSqlite(benchmark::State& state) {
    const std::vector<Address> rows = MakeAddresses(kBatchRows);
    double ours = 0;
    double sqlite = 0;
    double oursBytes = 0;
    double sqliteBytes = 0;
    double oursFiles = 0;
    double sqliteFile = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OurTable table("INS");
        SqliteTable db("ins.db");
        state.ResumeTiming();
        StartCountingPages();
        ours += InsertInBatches(table, rows);
        oursBytes += static_cast<double>(StopCountingPages());
        StartCountingPages();
        sqlite += InsertInBatches(db, rows);
        sqliteBytes += static_cast<double>(StopCountingPages());
        if (table.Count() != kBatchRows) state.SkipWithError("rows went missing");
        oursFiles = FileMb(Folder() + "INS.DAT") + FileMb(Folder() + "INS.IDX");
        sqliteFile = FileMb(Folder() + "ins.db");
    }
    const double n = static_cast<double>(state.iterations()) * kBatchRows;
    state.counters["ours_rows_per_s"] = n / ours;
    state.counters["sqlite_rows_per_s"] = n / sqlite;
    state.counters["ours_over_sqlite"] = sqlite / ours;
    // Bytes of the pages reaching the disk per row (journals and table
    // files), each side, and ours over SQLite's (the aim: at most 1.5).
    state.counters["ours_disk_bytes_per_row"] = oursBytes / n;
    state.counters["sqlite_disk_bytes_per_row"] = sqliteBytes / n;
    state.counters["disk_bytes_ours_over_sqlite"] = oursBytes / sqliteBytes;
    state.counters["ours_files_mb"] = oursFiles;
    state.counters["sqlite_file_mb"] = sqliteFile;
}

// Inserts count rows in one transaction and commits it: the seconds the
// inserts took, those the commit took, the time per row of the first and
// the last tenth of the inserts in µs, and the processor seconds of the
// commit and of the inserts.
template <typename Table>
std::vector<double> OneTransaction(Table& table, int count) {
    AddressStream stream;
    const int slice = std::max(count / 10, 1);
    std::vector<double> slices;
    table.Begin();
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = ProcessorSeconds();
    auto sliceStart = start;
    for (int i = 0; i < count; ++i) {
        table.Insert(stream.Next());
        if ((i + 1) % slice == 0) {
            const auto now = std::chrono::steady_clock::now();
            slices.push_back(Seconds(now - sliceStart) / slice * 1e6);
            sliceStart = now;
        }
    }
    const auto inserted = std::chrono::steady_clock::now();
    const double processorBefore = ProcessorSeconds();
    table.Commit();
    const double processor = ProcessorSeconds() - processorBefore;
    const auto committed = std::chrono::steady_clock::now();
    return {Seconds(inserted - start),
            Seconds(committed - inserted),
            slices.front(),
            slices.back(),
            processor,
            processorBefore - processorStart};
}

void BM_MillionRowsInOneTransactionBesideSqlite(benchmark::State& state) {
    // LKS_LONG_ROWS sets a smaller count for a quick look.
    const char* wanted = std::getenv("LKS_LONG_ROWS");
    const int count = wanted != nullptr ? std::atoi(wanted) : kLongRows;
    std::vector<double> ours;
    std::vector<double> sqlite;
    Folder();  // made here once, not in each child
    for (auto _ : state) {
        ours = InChild([count] {
            OurTable table("LONG");
            std::vector<double> figures = OneTransaction(table, count);
            figures.push_back(table.Count() == count ? 1 : 0);
            return figures;
        });
        sqlite = InChild([count] {
            SqliteTable db("long.db");
            return OneTransaction(db, count);
        });
        if (ours[6] != 1) state.SkipWithError("rows went missing");
    }
    state.counters["ours_insert_s"] = ours[0];
    state.counters["ours_commit_s"] = ours[1];
    state.counters["sqlite_insert_s"] = sqlite[0];
    state.counters["sqlite_commit_s"] = sqlite[1];
    // The aim: at most 2.
    state.counters["commit_ours_over_sqlite"] = ours[1] / sqlite[1];
    // Processor time of the commits, which a loaded machine moves less.
    state.counters["ours_commit_cpu_s"] = ours[4];
    state.counters["sqlite_commit_cpu_s"] = sqlite[4];
    state.counters["commit_cpu_ours_over_sqlite"] = ours[4] / sqlite[4];
    state.counters["ours_insert_cpu_s"] = ours[5];
    state.counters["sqlite_insert_cpu_s"] = sqlite[5];
    state.counters["ours_first_tenth_us_per_row"] = ours[2];
    state.counters["ours_last_tenth_us_per_row"] = ours[3];
    // The aim: under 250 MB.
    state.counters["ours_peak_mb"] = ours[8];
    state.counters["sqlite_peak_mb"] = sqlite[7];
    state.counters["start_mb"] = ours[7];
    // The whole run, inserts and commit, and SQLite's over ours (the aim: at least 1).
    state.counters["ours_run_s"] = ours[0] + ours[1];
    state.counters["sqlite_run_s"] = sqlite[0] + sqlite[1];
    state.counters["run_sqlite_over_ours"] = (sqlite[0] + sqlite[1]) / (ours[0] + ours[1]);
    // The kernel's count of bytes sent towards the disk, and SQLite's over
    // ours (the aim: at least 0.5).
    state.counters["ours_kernel_write_mb"] = ours[9] / (1 << 20);
    state.counters["sqlite_kernel_write_mb"] = sqlite[8] / (1 << 20);
    state.counters["kernel_write_sqlite_over_ours"] = sqlite[8] / ours[9];
}

// The long transaction first: its children start from a process that has
// not yet held the batches' rows and tables.
BENCHMARK(BM_MillionRowsInOneTransactionBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertBatchesBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lks::tablestore
