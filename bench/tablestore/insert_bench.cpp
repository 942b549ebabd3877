// Inserts through a cursor into an address table with its indexes, beside
// SQLite doing the same in the same run at the same durability.
//
// Batches: 100,000 rows committed 1,000 at a time. Ours commits a transaction
// of the table's directory, which writes the batch through the table's
// journal and has the files on disk when the commit returns; SQLite runs with
// journal_mode=DELETE and synchronous=FULL. Both sides build new files in
// one folder on the disk the build lives on. The counters give both rates and
// ours over SQLite's, and the bytes each writes per commit.
//
// One transaction: 1,000,000 rows in a single transaction; the time per row
// of the first and the last 100,000 shows whether it stays flat, and the
// process's peak memory so far how compactly the changes are held.

#include "bench_addresses.h"
#include "cursor_support.h"
#include "sqlite_database.h"
#include "tablestore/data_cursor.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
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

// Bytes the process has handed to write calls so far (its own and its
// libraries'), from /proc/self/io; 0 where that cannot be read.
double BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string name;
    double value = 0;
    while (io >> name >> value)
        if (name == "wchar:") return value;
    return 0;
}

// Our side: a new, empty table with a primary index and indexes by name and
// by city, and a cursor on it.
class OurTable {
  public:
    explicit OurTable(const std::string& name) : engine_(Folder()) {
        for (const char* extension : {".DAT", ".IDX", ".BLB"})
            std::filesystem::remove(Folder() + name + extension);
        const std::vector<testing::FieldSpec> fields = AddressTableFields();
        testing::CreateTable(engine_, name, fields, {{"", {1}}, {"ByName", {2}}, {"ByCity", {4}}});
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
    for (auto _ : state) {
        state.PauseTiming();
        OurTable table("INS");
        SqliteTable db("ins.db");
        state.ResumeTiming();
        const double before = BytesWritten();
        ours += InsertInBatches(table, rows);
        const double between = BytesWritten();
        sqlite += InsertInBatches(db, rows);
        oursBytes += between - before;
        sqliteBytes += BytesWritten() - between;
        if (table.Count() != kBatchRows) state.SkipWithError("rows went missing");
    }
    const double n = static_cast<double>(state.iterations()) * kBatchRows;
    state.counters["ours_rows_per_s"] = n / ours;
    state.counters["sqlite_rows_per_s"] = n / sqlite;
    state.counters["ours_over_sqlite"] = sqlite / ours;
    // Bytes written per commit (journals and table files), each side.
    const double commits = static_cast<double>(state.iterations()) * kBatchRows / kBatch;
    state.counters["ours_kb_per_commit"] = oursBytes / commits / 1024;
    state.counters["sqlite_kb_per_commit"] = sqliteBytes / commits / 1024;
}

void BM_OurMillionRowsInOneTransaction(benchmark::State& state) {
    // LKS_LONG_ROWS sets a smaller count for a quick look.
    const char* wanted = std::getenv("LKS_LONG_ROWS");
    const int count = wanted != nullptr ? std::atoi(wanted) : kLongRows;
    const std::vector<Address> rows = MakeAddresses(count);
    const int kSlice = std::max(count / 10, 1);
    for (auto _ : state) {
        state.PauseTiming();
        OurTable table("LONG");
        state.ResumeTiming();
        std::vector<double> slices;
        table.Begin();
        auto sliceStart = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            table.Insert(rows[static_cast<std::size_t>(i)]);
            if ((i + 1) % kSlice == 0) {
                const auto now = std::chrono::steady_clock::now();
                slices.push_back(Seconds(now - sliceStart) / kSlice * 1e6);
                sliceStart = now;
            }
        }
        table.Commit();
        state.counters["first_tenth_us_per_row"] = slices.front();
        state.counters["last_tenth_us_per_row"] = slices.back();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_memory_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
        if (table.Count() != count) state.SkipWithError("rows went missing");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_InsertBatchesBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OurMillionRowsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lks::tablestore
