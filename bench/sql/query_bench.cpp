// SQL statements on a 100,000-row address table and a 10,000-row region
// table, beside SQLite running the same statements on the same rows in the
// same run:
// - a point query through the primary index, 1,000 lookups;
// - a join of the regions of one zone (100 of them) to their addresses
//   through the index by region, 20 zones;
// - a GROUP BY over the whole address table with COUNT and SUM;
// - an UPDATE of the 10% of the addresses in regions below 1,000;
// - a SELECT given as text, prepared each time and run to its last row, as a
//   program using the query component does: a point query and a 1,000-row
//   range of the primary index, SQLite preparing the same text each time.
// Both sides keep their tables in files on the disk the build lives on.
// Ours commits its statement transaction with the files on disk; SQLite runs
// with journal_mode=DELETE and synchronous=FULL, each UPDATE in its own
// transaction, its page cache as large as the caches of our open table
// (records and index pages). Both caches start warm: each side reads every
// row once before anything is timed. The counter ours_over_sqlite is SQLite's time over ours:
// above 1, ours is faster. The cpu_ counters give the same for the
// processor time of each side, steadier than the clock on a busy machine
// (it leaves out waits for the disk).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/sql/beside_sqlite.h"
#include "bench_addresses.h"
#include "sql/query_statement.h"
#include "sqlite_database.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_file.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"
#include "tablestore/engine_heap.h"
#include "tablestore/index_file.h"
#include "tablestore/index_page_format.h"

namespace lks::sql {
namespace {

using tablestore::SqliteDatabase;
using tablestore::TDataCursor;

using namespace beside_sqlite;

// Processor time of the process so far.
void ReportTimes(benchmark::State& state, double ourSeconds, double sqliteSeconds, double ourCpu,
                 double sqliteCpu) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ourSeconds / n * 1000;
    state.counters["sqlite_ms"] = sqliteSeconds / n * 1000;
    state.counters["ours_over_sqlite"] = sqliteSeconds / ourSeconds;
    state.counters["cpu_ours_ms"] = ourCpu / n * 1000;
    state.counters["cpu_sqlite_ms"] = sqliteCpu / n * 1000;
    state.counters["cpu_ours_over_sqlite"] = sqliteCpu / ourCpu;
}

// Both databases, built once.
class Databases {
  public:
    Databases()
        : folder_(tablestore::FreshBenchFolder("sql-bench-data")),
          session_(tablestore::TDataTable::Factory()),
          sqlite_(folder_ + "bench.db") {
        session_.SetPrivateDirectory(folder_);
        Run("CREATE TABLE Addr (ID INT, NAME CHAR(40), STREET CHAR(40), CITY CHAR(30), "
            "ZIP CHAR(10), REGION INT, AMOUNT INT, PRIMARY KEY (ID))");
        Run("CREATE TABLE Region (ID INT, NAME CHAR(30), ZONE INT, PRIMARY KEY (ID))");
        sqlite_.Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
        sqlite_.Exec(SqliteCacheSize().c_str());
        sqlite_.Exec(
            "CREATE TABLE Addr (ID INTEGER PRIMARY KEY, NAME TEXT, STREET TEXT, CITY TEXT, "
            "ZIP TEXT, REGION INT, AMOUNT INT)");
        sqlite_.Exec("CREATE TABLE Region (ID INTEGER PRIMARY KEY, NAME TEXT, ZONE INT)");
        Load();
        Run("CREATE INDEX ByRegion ON Addr (REGION)");
        sqlite_.Exec("CREATE INDEX ByRegion ON Addr (REGION)");
        WarmCaches(
            session_, folder_, sqlite_, {"ByRegion"},
            "SELECT SUM(LENGTH(NAME)) FROM Addr; SELECT COUNT(*) FROM Addr WHERE REGION >= 0; "
            "SELECT SUM(LENGTH(NAME)) FROM Region;");
        // The memory the load freed goes back to the system before anything
        // is timed, not in the middle of the first benchmark.
        tablestore::TrimEngineHeap();
    }

    QueryDatabase Database() {
        QueryDatabase database;
        database.session = &session_;
        database.directory = folder_;
        return database;
    }
    void Run(const std::string& text) {
        TQueryStatement statement(Database());
        int position = 0;
        statement.Prepare(text, position);
        statement.Execute();
    }
    SqliteDatabase& Sqlite() { return sqlite_; }

  private:
    void Load() {
        const std::vector<tablestore::Address> addresses = tablestore::MakeAddresses(kAddresses);
        std::mt19937 random(11);
        tablestore::TDataDirectory* directory = session_.OpenDirectory("", folder_);
        {
            TDataCursor addr(*directory);
            addr.SetTableName("Addr");
            addr.Open();
            TDataCursor region(*directory);
            region.SetTableName("Region");
            region.Open();
            directory->StartTransaction();
            sqlite_.Exec("BEGIN");
            sqlite3_stmt* insertAddr = sqlite_.Prepare("INSERT INTO Addr VALUES (?,?,?,?,?,?,?)");
            sqlite3_stmt* insertRegion = sqlite_.Prepare("INSERT INTO Region VALUES (?,?,?)");
            std::vector<std::uint8_t> record(addr.GetRecordSize());
            for (int i = 0; i < kAddresses; ++i) {
                const tablestore::Address& a = addresses[static_cast<std::size_t>(i)];
                const auto regionOf = static_cast<std::int32_t>(random() % kRegions);
                const auto amount = static_cast<std::int32_t>(random() % 1000);
                addr.ClearRecordBuffer(record);
                SetNumber(addr, 1, record, i + 1);
                SetText(addr, 2, record, a.name);
                SetText(addr, 3, record, a.street);
                SetText(addr, 4, record, a.city);
                SetText(addr, 5, record, a.zip);
                SetNumber(addr, 6, record, regionOf);
                SetNumber(addr, 7, record, amount);
                addr.InsertRecord(record, false);
                sqlite3_bind_int(insertAddr, 1, i + 1);
                sqlite3_bind_text(insertAddr, 2, a.name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insertAddr, 3, a.street.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insertAddr, 4, a.city.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insertAddr, 5, a.zip.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(insertAddr, 6, regionOf);
                sqlite3_bind_int(insertAddr, 7, amount);
                sqlite_.Run(insertAddr);
            }
            record.assign(region.GetRecordSize(), 0);
            for (int i = 0; i < kRegions; ++i) {
                const std::string name = "Region " + std::to_string(i);
                region.ClearRecordBuffer(record);
                SetNumber(region, 1, record, i);
                SetText(region, 2, record, name);
                SetNumber(region, 3, record, i % kZones);
                region.InsertRecord(record, false);
                sqlite3_bind_int(insertRegion, 1, i);
                sqlite3_bind_text(insertRegion, 2, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(insertRegion, 3, i % kZones);
                sqlite_.Run(insertRegion);
            }
            sqlite3_finalize(insertAddr);
            sqlite3_finalize(insertRegion);
            sqlite_.Exec("COMMIT");
            directory->Commit(true);
        }
        session_.CloseDirectory(directory);
    }

    std::string folder_;
    tablestore::TDataSession session_;
    SqliteDatabase sqlite_;
};

Databases& Shared() {
    static Databases databases;
    return databases;
}

// One prepared statement of ours with an integer parameter; Rows runs it and
// counts the result's rows.
class OurQuery {
  public:
    explicit OurQuery(const std::string& text) : statement_(Shared().Database()) {
        int position = 0;
        statement_.Prepare(text, position);
    }
    int Rows(std::int32_t parameter) {
        ParamDescriptor descriptor;
        descriptor.number = 1;
        descriptor.type = tablestore::exptype::Integer;
        descriptor.size = 4;
        std::uint8_t buffer[5] = {1};
        std::memcpy(buffer + 1, &parameter, 4);
        statement_.SetParamValues(std::span<const ParamDescriptor>(&descriptor, 1), buffer);
        return Count(*statement_.Execute());
    }
    int Rows() { return Count(*statement_.Execute()); }

  private:
    static int Count(TDataCursor& result) {
        std::vector<std::uint8_t> record(result.GetRecordSize());
        int rows = 0;
        result.First();
        while (result.GetNextRecord(record) == 0) ++rows;
        return rows;
    }
    TQueryStatement statement_;
};

class SqliteQuery {
  public:
    explicit SqliteQuery(const std::string& text)
        : statement_(Shared().Sqlite().Prepare(text.c_str())) {}
    ~SqliteQuery() { sqlite3_finalize(statement_); }
    int Rows(std::int32_t parameter) {
        sqlite3_bind_int(statement_, 1, parameter);
        return Rows();
    }
    int Rows() {
        int rows = 0;
        while (sqlite3_step(statement_) == SQLITE_ROW) ++rows;
        sqlite3_reset(statement_);
        return rows;
    }

  private:
    sqlite3_stmt* statement_;
};

// Runs ours and SQLite's `repeat` times per iteration with the same
// parameters and reports both times and their ratio.
template <typename Run>
void Beside(benchmark::State& state, const std::string& ours, const std::string& theirs, int repeat,
            Run run) {
    Shared();
    OurQuery ourQuery(ours);
    SqliteQuery sqliteQuery(theirs);
    double ourSeconds = 0;
    double sqliteSeconds = 0;
    double ourCpu = 0;
    double sqliteCpu = 0;
    std::mt19937 random(3);
    for (auto _ : state) {
        std::vector<std::int32_t> parameters;
        parameters.reserve(static_cast<std::size_t>(repeat));
        for (int i = 0; i < repeat; ++i) parameters.push_back(static_cast<std::int32_t>(random()));
        auto start = std::chrono::steady_clock::now();
        double cpuStart = CpuSeconds();
        int ourRows = 0;
        for (std::int32_t p : parameters) ourRows += run(ourQuery, p);
        ourSeconds += Seconds(std::chrono::steady_clock::now() - start);
        ourCpu += CpuSeconds() - cpuStart;
        start = std::chrono::steady_clock::now();
        cpuStart = CpuSeconds();
        int sqliteRows = 0;
        for (std::int32_t p : parameters) sqliteRows += run(sqliteQuery, p);
        sqliteSeconds += Seconds(std::chrono::steady_clock::now() - start);
        sqliteCpu += CpuSeconds() - cpuStart;
        if (ourRows != sqliteRows) state.SkipWithError("the two sides answered different rows");
    }
    ReportTimes(state, ourSeconds, sqliteSeconds, ourCpu, sqliteCpu);
}

void BM_PointQueryBesideSqlite(benchmark::State& state) {
    Beside(state, "SELECT NAME, CITY FROM Addr WHERE ID = ?",
           "SELECT NAME, CITY FROM Addr WHERE ID = ?", 1000,
           [](auto& query, std::int32_t p) { return query.Rows(1 + p % kAddresses); });
}

void BM_JoinThroughIndexBesideSqlite(benchmark::State& state) {
    Beside(state,
           "SELECT a.NAME, r.NAME FROM Region r, Addr a WHERE r.ZONE = ? AND a.REGION = r.ID",
           "SELECT a.NAME, r.NAME FROM Region r, Addr a WHERE r.ZONE = ? AND a.REGION = r.ID", 20,
           [](auto& query, std::int32_t p) { return query.Rows(p % kZones); });
}

void BM_GroupByBesideSqlite(benchmark::State& state) {
    Beside(state, "SELECT CITY, COUNT(*), SUM(AMOUNT) FROM Addr GROUP BY CITY",
           "SELECT CITY, COUNT(*), SUM(AMOUNT) FROM Addr GROUP BY CITY", 1,
           [](auto& query, std::int32_t) { return query.Rows(); });
}

void BM_UpdateTenPercentBesideSqlite(benchmark::State& state) {
    Shared();
    double ourSeconds = 0;
    double sqliteSeconds = 0;
    double ourCpu = 0;
    double sqliteCpu = 0;
    const std::string text = "UPDATE Addr SET AMOUNT = AMOUNT + 1 WHERE REGION < 1000";
    for (auto _ : state) {
        TQueryStatement statement(Shared().Database());
        int position = 0;
        auto start = std::chrono::steady_clock::now();
        double cpuStart = CpuSeconds();
        statement.Prepare(text, position);
        statement.Execute();
        ourSeconds += Seconds(std::chrono::steady_clock::now() - start);
        ourCpu += CpuSeconds() - cpuStart;
        start = std::chrono::steady_clock::now();
        cpuStart = CpuSeconds();
        Shared().Sqlite().Exec(text.c_str());
        sqliteSeconds += Seconds(std::chrono::steady_clock::now() - start);
        sqliteCpu += CpuSeconds() - cpuStart;
        if (statement.GetRowsAffected() < kAddresses / 20)
            state.SkipWithError("too few rows changed");
    }
    ReportTimes(state, ourSeconds, sqliteSeconds, ourCpu, sqliteCpu);
}

// Prepares `text` from scratch on both sides, runs it to its last row and
// answers the rows.
int OurRowsFromText(const std::string& text) {
    TQueryStatement statement(Shared().Database());
    int position = 0;
    statement.Prepare(text, position);
    TDataCursor* result = statement.Execute();
    std::vector<std::uint8_t> record(result->GetRecordSize());
    int rows = 0;
    result->First();
    while (result->GetNextRecord(record) == 0) ++rows;
    return rows;
}

int SqliteRowsFromText(const std::string& text) {
    sqlite3_stmt* statement = Shared().Sqlite().Prepare(text.c_str());
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
    sqlite3_finalize(statement);
    return rows;
}

// Runs `repeat` texts made by `make` from random numbers on both sides,
// alternating text by text, and reports both times and their ratio.
template <typename Make>
void FromTextBeside(benchmark::State& state, int repeat, Make make) {
    Shared();
    double ourSeconds = 0;
    double sqliteSeconds = 0;
    double ourCpu = 0;
    double sqliteCpu = 0;
    std::mt19937 random(5);
    for (auto _ : state) {
        for (int i = 0; i < repeat; ++i) {
            const std::string text = make(static_cast<std::int32_t>(random() % kAddresses));
            auto start = std::chrono::steady_clock::now();
            double cpuStart = CpuSeconds();
            const int ourRows = OurRowsFromText(text);
            ourSeconds += Seconds(std::chrono::steady_clock::now() - start);
            ourCpu += CpuSeconds() - cpuStart;
            start = std::chrono::steady_clock::now();
            cpuStart = CpuSeconds();
            const int sqliteRows = SqliteRowsFromText(text);
            sqliteSeconds += Seconds(std::chrono::steady_clock::now() - start);
            sqliteCpu += CpuSeconds() - cpuStart;
            if (ourRows != sqliteRows) state.SkipWithError("the two sides answered different rows");
        }
    }
    ReportTimes(state, ourSeconds, sqliteSeconds, ourCpu, sqliteCpu);
}

void BM_PointQueryFromTextBesideSqlite(benchmark::State& state) {
    FromTextBeside(state, 200, [](std::int32_t p) {
        return "SELECT NAME, CITY FROM Addr WHERE ID = " + std::to_string(p + 1);
    });
}

void BM_RangeFromTextBesideSqlite(benchmark::State& state) {
    FromTextBeside(state, 50, [](std::int32_t p) {
        const std::int32_t first = 1 + p % (kAddresses - 1000);
        return "SELECT NAME, CITY FROM Addr WHERE ID >= " + std::to_string(first) + " AND ID < " +
               std::to_string(first + 1000);
    });
}

BENCHMARK(BM_PointQueryBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JoinThroughIndexBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GroupByBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateTenPercentBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PointQueryFromTextBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RangeFromTextBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lks::sql
