// Cursors on a 100,000-record address table in real files, beside SQLite on
// the same rows in a real database file: random lookups by the primary key,
// a full scan in the order of a secondary index (names), and, as the
// yardstick of the scan, our own cursor reading every record in natural
// (record-number) order. A plain sequential read of the data file is shown
// for information.
//
// Unless fresh, each side makes one untimed pass first, so that the figures
// are those of a table in use (caches filled).
//
// The "Beside" benchmarks time both sides in the same iteration and give
// their ratios as counters: ours_over_sqlite is SQLite's time over ours (1 or
// more: ours is as fast or faster), ordered_over_natural the ordered scan's
// time over the natural-order scan's. With fresh set, every iteration opens
// the table anew, so the scan reads its records from the file rather than
// from the table's caches (the operating system's cache stays warm on both
// sides).
//
// Both sides build their files the same way (one write run, flushed to disk;
// SQLite with journal_mode=DELETE and synchronous=FULL) and read them with
// the same sharing: ours through a shared table whose cursor checks for
// changes at every operation (StrictChangeDetection) against SQLite in its
// normal locking mode, and ours on an exclusive table against SQLite with
// locking_mode=EXCLUSIVE.

#include "bench_addresses.h"
#include "cursor_support.h"
#include "sqlite_database.h"
#include "tablestore/data_cursor.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

constexpr int kRows = 100'000;

const std::vector<Address>& Addresses() {
    static const std::vector<Address> rows = MakeAddresses(kRows);
    return rows;
}

std::vector<int> LookupOrder() {
    std::vector<int> ids(kRows);
    std::mt19937 random(11);
    for (int& id : ids) id = 1 + static_cast<int>(random() % kRows);
    return ids;
}

// The folder of both sides' files, on the disk the build lives on.
const std::string& Folder() {
    static const std::string folder = FreshBenchFolder("cursor-bench-data");
    return folder;
}

// Builds the table NAME in the folder in one write run, flushed to disk.
void BuildTable(const std::string& name) {
    testing::EngineSession engine(Folder());
    const std::vector<testing::FieldSpec> fields = AddressTableFields();
    std::vector<testing::Row> rows;
    rows.reserve(kRows);
    for (const Address& a : Addresses()) rows.push_back({0, a.name, a.street, a.city, a.zip});
    testing::CreateTable(engine, name, fields, {{"", {1}}, {"ByName", {2}}}, rows);
}

void BuildOurs() {
    static bool built = false;
    if (built) return;
    built = true;
    BuildTable("ADDR");
}

// The same rows in a SQLite database file.
class Sqlite {
  public:
    explicit Sqlite(bool exclusive, const std::string& file = "addr.db") : db_(Folder() + file) {
        db_.Exec("PRAGMA journal_mode=DELETE");
        db_.Exec("PRAGMA synchronous=FULL");
        if (exclusive) db_.Exec("PRAGMA locking_mode=EXCLUSIVE");
    }
    sqlite3_stmt* Prepare(const char* sql) { return db_.Prepare(sql); }
    static void Build() {
        static bool built = false;
        if (built) return;
        built = true;
        Fill("addr.db");
    }
    // Creates the table in a new database file and stores the rows in one transaction.
    static void Fill(const std::string& file) {
        Sqlite sqlite(false, file);
        SqliteDatabase& db = sqlite.db_;
        db.Exec(
            "CREATE TABLE addr(id INTEGER PRIMARY KEY, name TEXT, street TEXT, city TEXT, zip "
            "TEXT)");
        db.Exec("CREATE INDEX by_name ON addr(name)");
        db.Exec("BEGIN");
        sqlite3_stmt* insert = db.Prepare("INSERT INTO addr VALUES(?, ?, ?, ?, ?)");
        int id = 0;
        for (const Address& a : Addresses()) {
            sqlite3_bind_int(insert, 1, ++id);
            sqlite3_bind_text(insert, 2, a.name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, a.street.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, a.city.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, a.zip.c_str(), -1, SQLITE_STATIC);
            db.Run(insert);
        }
        sqlite3_finalize(insert);
        db.Exec("COMMIT");
    }

  private:
    SqliteDatabase db_;
};

// A cursor on the table: shared with strict change detection (0) or exclusive (1).
struct OurCursor {
    explicit OurCursor(const benchmark::State& state) : engine(Folder()) {
        BuildOurs();
        const bool exclusive = state.range(0) == 1;
        engine.Session().StrictChangeDetection = !exclusive;
        cursor = std::make_unique<TDataCursor>(engine.Directory());
        cursor->SetTableName("ADDR");
        cursor->SetExclusive(exclusive);
        cursor->Open();
    }
    testing::EngineSession engine;
    std::unique_ptr<TDataCursor> cursor;
};

// The lookups of every benchmark: 100,000 random IDs; each side answers how
// many it found.
[[gnu::noinline]] int OurLookups(TDataCursor& cursor, const std::vector<int>& ids) {
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    int found = 0;
    for (int id : ids) {
        std::uint8_t raw[5] = {1};
        const std::uint32_t bits = static_cast<std::uint32_t>(id) ^ 0x80000000u;
        for (int b = 0; b < 4; ++b) raw[1 + b] = static_cast<std::uint8_t>(bits >> (24 - 8 * b));
        if (cursor.FindKey({raw, true}, false, record)) ++found;
    }
    return found;
}

[[gnu::noinline]] int SqliteLookups(sqlite3_stmt* lookup, const std::vector<int>& ids) {
    int found = 0;
    for (int id : ids) {
        sqlite3_bind_int(lookup, 1, id);
        if (sqlite3_step(lookup) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(lookup, 1));
            ++found;
        }
        sqlite3_reset(lookup);
    }
    return found;
}

// Every record of the cursor's order from the first, each copied out whole:
// the ordered scan and its yardstick, the natural-order scan, do the same.
[[gnu::noinline]] int OurScan(TDataCursor& cursor) {
    std::vector<std::uint8_t> record(cursor.GetRecordSize());
    int seen = 0;
    cursor.First();
    while (cursor.GetNextRecord(record) == 0) ++seen;
    return seen;
}

[[gnu::noinline]] int SqliteScan(sqlite3_stmt* scan) {
    int seen = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(scan, 1));
        ++seen;
    }
    sqlite3_reset(scan);
    return seen;
}

// The data file read front to back in 64 KB reads, touching every record.
void ReadDataFile() {
    const std::string path = Folder() + "ADDR.DAT";
    std::vector<char> buffer(65536);
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::int64_t sum = 0;
    ssize_t got = 0;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
        for (ssize_t i = 0; i < got; i += 128) sum += buffer[static_cast<std::size_t>(i)];
    ::close(fd);
    benchmark::DoNotOptimize(sum);
}

// Milliseconds the step takes.
template <typename Step>
double Millis(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_OurLookup(benchmark::State& state) {
    OurCursor our(state);
    const std::vector<int> ids = LookupOrder();
    OurLookups(*our.cursor, ids);
    for (auto _ : state)
        if (OurLookups(*our.cursor, ids) != kRows) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteLookup(benchmark::State& state) {
    Sqlite::Build();
    Sqlite db(state.range(0) == 1);
    sqlite3_stmt* lookup = db.Prepare("SELECT * FROM addr WHERE id = ?");
    const std::vector<int> ids = LookupOrder();
    SqliteLookups(lookup, ids);
    for (auto _ : state)
        if (SqliteLookups(lookup, ids) != kRows) state.SkipWithError("a key was not found");
    sqlite3_finalize(lookup);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_OurScanByName(benchmark::State& state) {
    OurCursor our(state);
    our.cursor->SetIndexName("ByName");
    OurScan(*our.cursor);
    for (auto _ : state)
        if (OurScan(*our.cursor) != kRows) state.SkipWithError("the scan missed records");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The yardstick of the ordered scan: the same cursor walk in natural order.
void BM_OurScanNatural(benchmark::State& state) {
    OurCursor our(state);
    our.cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
    OurScan(*our.cursor);
    for (auto _ : state)
        if (OurScan(*our.cursor) != kRows) state.SkipWithError("the scan missed records");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteScanByName(benchmark::State& state) {
    Sqlite::Build();
    Sqlite db(state.range(0) == 1);
    sqlite3_stmt* scan = db.Prepare("SELECT * FROM addr ORDER BY name");
    SqliteScan(scan);
    for (auto _ : state)
        if (SqliteScan(scan) != kRows) state.SkipWithError("the scan missed records");
    sqlite3_finalize(scan);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// For information: the data file read front to back, no engine at all.
void BM_DataFileSequentialRead(benchmark::State& state) {
    BuildOurs();
    for (auto _ : state) ReadDataFile();
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Lookups on both sides in each iteration (range 0: exclusive; range 1: fresh).
void BM_LookupBesideSqlite(benchmark::State& state) {
    Sqlite::Build();
    const bool exclusive = state.range(0) == 1;
    const bool fresh = state.range(1) == 1;
    const std::vector<int> ids = LookupOrder();
    auto our = std::make_unique<OurCursor>(state);
    auto db = std::make_unique<Sqlite>(exclusive);
    sqlite3_stmt* lookup = db->Prepare("SELECT * FROM addr WHERE id = ?");
    if (!fresh) {
        OurLookups(*our->cursor, ids);
        SqliteLookups(lookup, ids);
    }
    double ours = 0;
    double sqlite = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            sqlite3_finalize(lookup);
            our.reset();
            db.reset();
            our = std::make_unique<OurCursor>(state);
            db = std::make_unique<Sqlite>(exclusive);
            lookup = db->Prepare("SELECT * FROM addr WHERE id = ?");
            state.ResumeTiming();
        }
        int found = 0;
        ours += Millis([&] { found = OurLookups(*our->cursor, ids); });
        sqlite += Millis([&] { found += SqliteLookups(lookup, ids); });
        if (found != 2 * kRows) state.SkipWithError("a key was not found");
    }
    sqlite3_finalize(lookup);
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["sqlite_ms"] = sqlite / n;
    state.counters["ours_over_sqlite"] = sqlite / ours;
}

// The scan by name beside its yardstick, the natural-order scan, with
// SQLite's scan by name and the raw read of the data file for information
// (range 0: exclusive; range 1: fresh). One cursor makes both scans, since an
// exclusive table has one user; it changes order between them, untimed.
void BM_ScanBesideNaturalOrder(benchmark::State& state) {
    Sqlite::Build();
    const bool exclusive = state.range(0) == 1;
    const bool fresh = state.range(1) == 1;
    auto our = std::make_unique<OurCursor>(state);
    auto db = std::make_unique<Sqlite>(exclusive);
    sqlite3_stmt* scan = db->Prepare("SELECT * FROM addr ORDER BY name");
    // Untimed: the cursor (on a table opened anew when fresh) in the order.
    const auto prepare = [&](bool byName) {
        state.PauseTiming();
        if (fresh) {
            our.reset();
            our = std::make_unique<OurCursor>(state);
        }
        if (byName)
            our->cursor->SetIndexName("ByName");
        else
            our->cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
        state.ResumeTiming();
    };
    if (!fresh) {
        our->cursor->SetIndexName("ByName");
        OurScan(*our->cursor);
        SqliteScan(scan);
    }
    double ordered = 0;
    double natural = 0;
    double sqlite = 0;
    double raw = 0;
    for (auto _ : state) {
        int seen = 0;
        prepare(true);
        ordered += Millis([&] { seen += OurScan(*our->cursor); });
        prepare(false);
        natural += Millis([&] { seen += OurScan(*our->cursor); });
        if (fresh) {
            state.PauseTiming();
            sqlite3_finalize(scan);
            db.reset();
            db = std::make_unique<Sqlite>(exclusive);
            scan = db->Prepare("SELECT * FROM addr ORDER BY name");
            state.ResumeTiming();
        }
        sqlite += Millis([&] { seen += SqliteScan(scan); });
        raw += Millis([&] { ReadDataFile(); });
        if (seen != 3 * kRows) state.SkipWithError("a scan missed records");
    }
    sqlite3_finalize(scan);
    const double n = static_cast<double>(state.iterations());
    state.counters["ordered_ms"] = ordered / n;
    state.counters["natural_ms"] = natural / n;
    state.counters["ordered_over_natural"] = ordered / natural;
    state.counters["sqlite_ordered_ms"] = sqlite / n;
    state.counters["raw_read_ms"] = raw / n;
}

// Storing the 100,000 rows with their two indexes, both sides flushed to disk
// at the end; each run makes new files.
void BM_OurBuild(benchmark::State& state) {
    Addresses();
    int run = 0;
    for (auto _ : state) {
        const std::string name = "B" + std::to_string(++run);
        BuildTable(name);
        state.PauseTiming();
        for (const char* extension : {".DAT", ".IDX"})
            std::filesystem::remove(Folder() + name + extension);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteBuild(benchmark::State& state) {
    Addresses();
    int run = 0;
    for (auto _ : state) {
        const std::string file = "b" + std::to_string(++run) + ".db";
        Sqlite::Fill(file);
        state.PauseTiming();
        std::filesystem::remove(Folder() + file);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_OurBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurScanByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurScanNatural)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScanByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataFileSequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupBesideSqlite)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"exclusive", "fresh"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBesideNaturalOrder)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"exclusive", "fresh"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::tablestore
