// Importing and exporting 100,000 addresses as CSV through the address table in real files
// (records per second and the process's peak memory), beside the sqlite3 shell's ".import" of
// the same file doing the same work: a table of all the address record's columns with all its
// 26 indexes, each record given the marks of an imported record, synced at the end on both
// sides. The import runs first in the process, so that its peak is the import's; the counters
// give each side's time and peak memory, and sqlite3's over ours (above 1: ours is cheaper).
//
// The import commits its records in transactions of 8191; its memory is the table engine's
// caches and journal, which the import's transaction holds to one budget for all of them
// (kImportTransactionMemory).
//
// Last, every record of a table of 10,000 addresses copied into an empty address book with
// "No duplicates", as the Database tab's "All addresses to Address Book" does.

#include "address_module_support.h"
#include "addresses/address_book.h"
#include "addresses/address_table.h"
#include "tabledb/table.h"
#include "transfer/address_table_transfer.h"
#include "transfer/book_transfer.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <chrono>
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

// The process's resident set now, in kilobytes.
double ResidentKilobytes() {
    std::ifstream in("/proc/self/status");
    std::string name;
    double value = 0;
    while (in >> name) {
        if (name == "VmRSS:" && in >> value) return value;
        std::getline(in, name);
    }
    return 0;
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

// Our import into a new address table in its own folder: the seconds it took; false in ok when
// a record went missing.
double OurImport(bool& ok) {
    auto fixture = std::make_unique<addresses::testing::ModuleFixture>();
    const std::string table = fixture->File("Import.dat");
    fixture->MakeTable(table, {});
    fixture->Dbi().OpenAddressTable(table, false);
    std::ifstream in(Source(), std::ios::binary);
    const TextLayout layout;
    AddressTableImportTarget target(fixture->Module());
    const auto start = std::chrono::steady_clock::now();
    fixture->Dbi().DisableControls();
    const ImportReport report = RunImport(in, layout, AllColumns(), {}, target);
    fixture->Dbi().EnableControls();
    fixture->Dbi().FlushBuffers();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ok = report.imported == kRecords;
    return seconds;
}

// sqlite3's ".import" of the same file into a new database with the same table and indexes:
// the seconds it took and its peak memory in kilobytes; false in ok when it failed.
double SqliteImport(double& peakKilobytes, bool& ok) {
    const fs::path folder = fs::temp_directory_path() / "lks-transfer-bench-sqlite";
    fs::remove_all(folder);
    fs::create_directories(folder);
    int indexes = 0;
    const fs::path create = folder / "create.sql";
    std::ofstream(create) << SqliteSchema(indexes);
    const fs::path script = folder / "import.sql";
    std::ofstream(script) << ".bail on\n.mode csv\n.import " << Source().string() << " incoming\n";
    double ignored = 0;
    ok = RunSqlite(folder / "bench.db", create, ignored) == 0;
    const auto start = std::chrono::steady_clock::now();
    ok = RunSqlite(folder / "bench.db", script, peakKilobytes) == 0 && ok;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(folder);
    return seconds;
}

void BM_ImportCsvBesideSqlite(benchmark::State& state) {
    Source();
    const double startKilobytes = ResidentKilobytes();
    double ours = 0;
    double sqlite = 0;
    double oursPeak = 0;
    double sqlitePeak = 0;
    for (auto _ : state) {
        bool ok = false;
        ours = OurImport(ok);
        oursPeak = PeakKilobytes();
        if (!ok) state.SkipWithError("not every record was imported");
        sqlite = SqliteImport(sqlitePeak, ok);
        if (!ok) state.SkipWithError("sqlite3 failed");
    }
    state.counters["ours_s"] = ours;
    state.counters["sqlite_s"] = sqlite;
    state.counters["ours_records_per_s"] = kRecords / ours;
    state.counters["sqlite_records_per_s"] = kRecords / sqlite;
    // The aim: at least 3.
    state.counters["time_sqlite_over_ours"] = sqlite / ours;
    // The process's peak (what it held before the import included) and sqlite3's; the aim:
    // ours under 64 MB.
    state.counters["ours_peak_mb"] = oursPeak / 1024;
    state.counters["sqlite_peak_mb"] = sqlitePeak / 1024;
    state.counters["start_mb"] = startKilobytes / 1024;
    state.counters["peak_sqlite_over_ours"] = sqlitePeak / oursPeak;
}
// First, so that the process's peak is the import's.
void BM_AllAddressesToBook(benchmark::State& state) {
    constexpr int kAddresses = 10'000;
    addresses::testing::ModuleFixture fixture;
    const std::string table = fixture.File("Book.dat");
    std::vector<addresses::testing::Row> rows;
    for (int i = 0; i < kAddresses; ++i)
        rows.push_back({{"FIRST", "First" + std::to_string(i % 997)},
                        {"LAST", "Last" + std::to_string(i)},
                        {"ADDRESS1", std::to_string(i % 900 + 1) + " Main Street"},
                        {"CITY", "City" + std::to_string(i % 500)},
                        {"ZIP", std::to_string(90000 + i % 9000)}});
    fixture.MakeTable(table, rows);
    fixture.Dbi().OpenAddressTable(table, false);
    for (auto _ : state) {
        addresses::TBookList book;
        if (CopyTableToBook(fixture.Module(), book, true, {}) != kAddresses)
            state.SkipWithError("not every address was copied");
    }
    state.counters["records/s"] =
        benchmark::Counter(kAddresses, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ImportCsvBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AllAddressesToBook)->Unit(benchmark::kMillisecond);

}  // namespace
