// Cursors on a 100,000-record address table in real files, beside SQLite on
// the same rows in a real database file: random lookups by the primary key,
// a full scan in the order of a secondary index (names), and, as the
// yardstick of the scan, a plain sequential read of the data file.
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

void BM_OurLookup(benchmark::State& state) {
    OurCursor our(state);
    const std::vector<int> ids = LookupOrder();
    std::vector<std::uint8_t> key(4);
    std::vector<std::uint8_t> record(our.cursor->GetRecordSize());
    for (auto _ : state) {
        int found = 0;
        for (int id : ids) {
            std::uint8_t raw[5] = {1};
            const std::uint32_t bits = static_cast<std::uint32_t>(id) ^ 0x80000000u;
            for (int b = 0; b < 4; ++b)
                raw[1 + b] = static_cast<std::uint8_t>(bits >> (24 - 8 * b));
            if (our.cursor->FindKey({raw, true}, false, record)) ++found;
        }
        if (found != kRows) state.SkipWithError("a key was not found");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteLookup(benchmark::State& state) {
    Sqlite::Build();
    Sqlite db(state.range(0) == 1);
    sqlite3_stmt* lookup = db.Prepare("SELECT * FROM addr WHERE id = ?");
    const std::vector<int> ids = LookupOrder();
    for (auto _ : state) {
        int found = 0;
        for (int id : ids) {
            sqlite3_bind_int(lookup, 1, id);
            if (sqlite3_step(lookup) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(lookup, 1));
                ++found;
            }
            sqlite3_reset(lookup);
        }
        if (found != kRows) state.SkipWithError("a key was not found");
    }
    sqlite3_finalize(lookup);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_OurScanByName(benchmark::State& state) {
    OurCursor our(state);
    our.cursor->SetIndexName("ByName");
    std::vector<std::uint8_t> record(our.cursor->GetRecordSize());
    for (auto _ : state) {
        int seen = 0;
        our.cursor->First();
        while (our.cursor->GetNextRecord(record) == 0) ++seen;
        if (seen != kRows) state.SkipWithError("the scan missed records");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteScanByName(benchmark::State& state) {
    Sqlite::Build();
    Sqlite db(state.range(0) == 1);
    sqlite3_stmt* scan = db.Prepare("SELECT * FROM addr ORDER BY name");
    for (auto _ : state) {
        int seen = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(scan, 1));
            ++seen;
        }
        sqlite3_reset(scan);
        if (seen != kRows) state.SkipWithError("the scan missed records");
    }
    sqlite3_finalize(scan);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The yardstick of the ordered scan: the data file read front to back in
// 64 KB reads, touching every record.
void BM_DataFileSequentialRead(benchmark::State& state) {
    BuildOurs();
    const std::string path = Folder() + "ADDR.DAT";
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::int64_t sum = 0;
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
            for (ssize_t i = 0; i < got; i += 128) sum += buffer[static_cast<std::size_t>(i)];
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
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
BENCHMARK(BM_SqliteScanByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataFileSequentialRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::tablestore
