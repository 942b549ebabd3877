// Importing and exporting 100,000 addresses as CSV through the address table in real files
// (records per second and the process's peak memory), beside the sqlite3 shell's ".import" of
// the same file doing the same work: a table of all the address record's columns with all its
// 26 indexes, each record given the marks of an imported record, synced at the end on both
// sides.
//
// Release build on the shared 8-core machine (load average about 17), two runs:
//   import   16.4-18.4 s (9.1-10.8 s CPU), peak 401 MB
//   export    2.6-3.3 s, peak 408 MB (the import's peak included)
//   sqlite3  26.3-31.4 s, peak 6.4 MB
// The import commits its records in transactions of 8191 and beats sqlite3 .import by about
// 1.6 times; its memory is the table engine's caches, not the batches (batches of 1024 peak
// alike and take 25 s).

#include "address_module_support.h"
#include "addresses/address_table.h"
#include "tabledb/table.h"
#include "transfer/address_table_transfer.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

using namespace lks;
using namespace lks::transfer;
namespace fs = std::filesystem;

constexpr int kRecords = 100'000;

double PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

// The CSV file: the 29 importable fields of each address, in mapping order, no header.
const fs::path& Source() {
    static const fs::path file = [] {
        fs::path made = fs::temp_directory_path() / "lks-transfer-bench.csv";
        std::ofstream out(made, std::ios::binary);
        std::vector<std::string> row(kImportTargets.size());
        for (int i = 0; i < kRecords; ++i) {
            for (std::size_t f = 0; f < kImportTargets.size(); ++f) row[f].clear();
            row[1] = "First" + std::to_string(i % 997);
            row[3] = "Last" + std::to_string(i);
            row[7] = i % 3 == 0 ? "Acme, Inc." : "";
            row[8] = std::to_string(i % 900 + 1) + " Main Street";
            row[11] = "City" + std::to_string(i % 500);
            row[12] = "CA";
            row[13] = std::to_string(90000 + i % 9000);
            row[15] = "555-" + std::to_string(1000 + i % 9000);
            row[20] = "person" + std::to_string(i) + "@example.com";
            row[27] = i % 10 == 0 ? "A note \"quoted\"\r\nover two lines" : "";
            out << ExportLine(row, ExportSeparator::Comma) << "\r\n";
        }
        return made;
    }();
    return file;
}

ImportMapping AllColumns() {
    ImportMapping mapping;
    for (std::size_t i = 0; i < kImportTargets.size(); ++i)
        mapping.columns[i] = static_cast<int>(i);
    return mapping;
}

void BM_ImportCsv(benchmark::State& state) {
    const fs::path& source = Source();
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<addresses::testing::ModuleFixture>();
        const std::string table = fixture->File("Import.dat");
        fixture->MakeTable(table, {});
        fixture->Dbi().OpenAddressTable(table, false);
        std::ifstream in(source, std::ios::binary);
        const TextLayout layout;
        AddressTableImportTarget target(fixture->Module());
        state.ResumeTiming();
        fixture->Dbi().DisableControls();
        const ImportReport report = RunImport(in, layout, AllColumns(), {}, target);
        fixture->Dbi().EnableControls();
        fixture->Dbi().FlushBuffers();
        state.PauseTiming();
        if (report.imported != kRecords) state.SkipWithError("not every record was imported");
        fixture.reset();
        state.ResumeTiming();
    }
    state.counters["records/s"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_kB"] = PeakKilobytes();
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ExportCsv(benchmark::State& state) {
    addresses::testing::ModuleFixture fixture;
    const std::string table = fixture.File("Export.dat");
    fixture.MakeTable(table, {});
    fixture.Dbi().OpenAddressTable(table, false);
    {
        std::ifstream in(Source(), std::ios::binary);
        const TextLayout layout;
        AddressTableImportTarget target(fixture.Module());
        RunImport(in, layout, AllColumns(), {}, target);
    }
    const std::vector<std::string> fields(kImportTargets.begin(), kImportTargets.end());
    const fs::path out = fs::path(fixture.ProgramDir) / "out.csv";
    for (auto _ : state) {
        const int count =
            ExportAddressTable(fixture.Module(), nullptr, fields, ExportSeparator::Comma, out);
        if (count != kRecords) state.SkipWithError("not every record was exported");
    }
    state.counters["records/s"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_kB"] = PeakKilobytes();
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The sqlite3 shell reading a script from a file, under GNU time, which gives its peak memory
// (a child spawned straight from this process would count this process's memory as its own).
// Its exit code, and its peak memory in kilobytes in `peakKilobytes`.
int RunSqlite(const fs::path& database, const fs::path& script, double& peakKilobytes) {
    const fs::path peak = fs::path(script).replace_extension(".peak");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, script.c_str(), O_RDONLY, 0);
    const std::string db = database.string();
    const std::string out = peak.string();
    char* argv[] = {const_cast<char*>("time"),      const_cast<char*>("-f"),
                    const_cast<char*>("%M"),        const_cast<char*>("-o"),
                    const_cast<char*>(out.c_str()), const_cast<char*>("sqlite3"),
                    const_cast<char*>(db.c_str()),  nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "time", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream(peak) >> peakKilobytes;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same work as the import into the address table: a table of all the address record's
// columns with all its 26 indexes (case-insensitive ones COLLATE NOCASE); each CSV line goes in
// through a view whose trigger adds the marks an imported record gets (ENTDATE, LASTUSED, ID),
// in the shell's one transaction, synced at its commit (journal_mode DELETE, synchronous FULL,
// the defaults).
std::string SqliteSchema(int& indexes) {
    std::string schema = "CREATE TABLE address(";
    bool first = true;
    for (const auto& field : addresses::AddressRecordFields()) {
        schema += std::string(first ? "" : ",") + std::string(field.name);
        first = false;
    }
    schema += ");\n";
    indexes = 0;
    for (const auto& index : addresses::AddressIndexSet()) {
        std::string list;
        const std::string fields(index.fields);
        for (std::size_t at = 0; at <= fields.size();) {
            std::size_t end = fields.find(';', at);
            if (end == std::string::npos) end = fields.size();
            list += (list.empty() ? "" : ",") + fields.substr(at, end - at) +
                    (index.caseInsensitive ? " COLLATE NOCASE" : "");
            at = end + 1;
        }
        schema += "CREATE INDEX i" + std::to_string(++indexes) + " ON address(" + list + ");\n";
    }
    std::string columns, values;
    for (const std::string_view target : kImportTargets) {
        columns += (columns.empty() ? "" : ",") + std::string(target);
        values += (values.empty() ? "" : ",") + ("NEW." + std::string(target));
    }
    schema += "CREATE VIEW incoming AS SELECT " + columns + " FROM address;\n";
    schema += "CREATE TRIGGER marks INSTEAD OF INSERT ON incoming BEGIN INSERT INTO address(" +
              columns + ",ENTDATE,LASTUSED,ID) VALUES(" + values +
              ",date('now'),date('now'),-10000); END;\n";
    return schema;
}

void BM_SqliteImportCsv(benchmark::State& state) {
    const fs::path& source = Source();
    const fs::path folder = fs::temp_directory_path() / "lks-transfer-bench-sqlite";
    fs::create_directories(folder);
    int indexes = 0;
    const std::string schema = SqliteSchema(indexes);
    const fs::path script = folder / "import.sql";
    std::ofstream(script) << ".bail on\n.mode csv\n.import " << source.string() << " incoming\n";
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(folder / "bench.db");
        const fs::path create = folder / "create.sql";
        std::ofstream(create) << schema;
        double ignored = 0;
        if (RunSqlite(folder / "bench.db", create, ignored) != 0)
            state.SkipWithError("sqlite3 could not make the table");
        state.ResumeTiming();
        if (RunSqlite(folder / "bench.db", script, peak) != 0)
            state.SkipWithError("sqlite3 failed");
    }
    state.counters["records/s"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["indexes"] = indexes;
    state.counters["peak_kB"] = peak;
    fs::remove_all(folder);
}
BENCHMARK(BM_SqliteImportCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
