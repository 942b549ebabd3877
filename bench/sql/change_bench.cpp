// SQL text that changes a tenth of a table or joins through an index on a
// table just opened, beside SQLite doing the same in the same run:
// - an UPDATE of the 10% of a 100,000-row address table in regions below
//   1,000 (a field no index holds), in one transaction on both sides;
// - a DELETE of the same 10%, in one transaction on both sides; the rows
//   go back untimed before the next round;
// - a join of the regions of one zone (100 of them) to their addresses
//   through the index by region, each text prepared and run on a database
//   just opened: ours a new session, SQLite a new connection, so neither
//   side starts with the table in its cache;
// - the same join with the files out of the system's file cache too: before
//   each side's run every file of the folder is dropped from it
//   (posix_fadvise), and the benchmark stops where the system keeps any of
//   their pages.
// The address table has a primary index and indexes by region and by name.
// Both sides keep their tables in files on the disk the build lives on and
// sync every commit: ours commits its directory's transaction, SQLite runs
// with journal_mode=DELETE and synchronous=FULL, its page cache as large as
// the caches of an open table of ours; both sides read every row and key
// once before anything is timed, and run each change once untimed, which
// reads what those reads leave out (ours: the hidden index of deleted
// records, and the buffers a write keeps). The runs alternate between the two
// sides. ours_over_sqlite is SQLite's time over ours: above 1, ours is
// faster; the cpu_ counters give the same for the processor time of each
// side (it leaves out waits for the disk).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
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

// The rows the UPDATE and DELETE change: regions below this, a tenth of them.
constexpr int kChangedRegions = 1'000;

// Wall and processor time of both sides, added up run by run.
struct Times {
    double ours = 0;
    double sqlite = 0;
    double oursCpu = 0;
    double sqliteCpu = 0;

    template <typename Run>
    void Ours(Run run) {
        Add(ours, oursCpu, run);
    }
    template <typename Run>
    void Sqlite(Run run) {
        Add(sqlite, sqliteCpu, run);
    }
    void Report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["ours_ms"] = ours / n * 1000;
        state.counters["sqlite_ms"] = sqlite / n * 1000;
        state.counters["ours_over_sqlite"] = sqlite / ours;
        state.counters["cpu_ours_ms"] = oursCpu / n * 1000;
        state.counters["cpu_sqlite_ms"] = sqliteCpu / n * 1000;
        state.counters["cpu_ours_over_sqlite"] = sqliteCpu / oursCpu;
    }

  private:
    template <typename Run>
    static void Add(double& wall, double& cpu, Run run) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        run();
        wall += Seconds(std::chrono::steady_clock::now() - start);
        cpu += CpuSeconds() - cpuStart;
    }
};

struct Row {
    std::int32_t id;
    tablestore::Address address;
    std::int32_t region;
    std::int32_t amount;
};

// Both databases, built once.
class Databases {
  public:
    Databases()
        : folder_(tablestore::FreshBenchFolder("sql-change-bench-data")),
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
        MakeRows();
        Load();
        for (const char* index :
             {"CREATE INDEX ByRegion ON Addr (REGION)", "CREATE INDEX ByName ON Addr (NAME)"}) {
            Run(index);
            sqlite_.Exec(index);
        }
        WarmCaches(
            session_, folder_, sqlite_, {"ByRegion", "ByName"},
            "SELECT SUM(LENGTH(NAME)) FROM Addr; SELECT COUNT(*) FROM Addr WHERE REGION >= 0; "
            "SELECT COUNT(*) FROM Addr WHERE NAME >= ''; SELECT SUM(LENGTH(NAME)) FROM Region;");
        tablestore::TrimEngineHeap();
    }

    QueryDatabase Database() { return Database(session_); }
    QueryDatabase Database(tablestore::TDataSession& session) const {
        QueryDatabase database;
        database.session = &session;
        database.directory = folder_;
        return database;
    }
    const std::string& Folder() const { return folder_; }
    void Run(const std::string& text) {
        TQueryStatement statement(Database());
        int position = 0;
        statement.Prepare(text, position);
        statement.Execute();
    }
    SqliteDatabase& Sqlite() { return sqlite_; }
    tablestore::TDataSession& Session() { return session_; }

    // The rows in regions below kChangedRegions.
    std::vector<Row> ChangedRows() const {
        std::vector<Row> out;
        for (const Row& row : rows_)
            if (row.region < kChangedRegions) out.push_back(row);
        return out;
    }

    // Inserts the rows on both sides, each in one transaction.
    void Insert(const std::vector<Row>& rows) {
        tablestore::TDataDirectory* directory = session_.OpenDirectory("", folder_);
        {
            TDataCursor addr(*directory);
            addr.SetTableName("Addr");
            addr.Open();
            directory->StartTransaction();
            std::vector<std::uint8_t> record(addr.GetRecordSize());
            for (const Row& row : rows) {
                addr.ClearRecordBuffer(record);
                SetNumber(addr, 1, record, row.id);
                SetText(addr, 2, record, row.address.name);
                SetText(addr, 3, record, row.address.street);
                SetText(addr, 4, record, row.address.city);
                SetText(addr, 5, record, row.address.zip);
                SetNumber(addr, 6, record, row.region);
                SetNumber(addr, 7, record, row.amount);
                addr.InsertRecord(record, false);
            }
            directory->Commit(true);
        }
        session_.CloseDirectory(directory);
        sqlite_.Exec("BEGIN");
        sqlite3_stmt* insert = sqlite_.Prepare("INSERT INTO Addr VALUES (?,?,?,?,?,?,?)");
        for (const Row& row : rows) {
            sqlite3_bind_int(insert, 1, row.id);
            sqlite3_bind_text(insert, 2, row.address.name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, row.address.street.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, row.address.city.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, row.address.zip.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 6, row.region);
            sqlite3_bind_int(insert, 7, row.amount);
            sqlite_.Run(insert);
        }
        sqlite3_finalize(insert);
        sqlite_.Exec("COMMIT");
    }

  private:
    void MakeRows() {
        std::vector<tablestore::Address> addresses = tablestore::MakeAddresses(kAddresses);
        std::mt19937 random(11);
        for (int i = 0; i < kAddresses; ++i) {
            const auto region = static_cast<std::int32_t>(random() % kRegions);
            const auto amount = static_cast<std::int32_t>(random() % 1000);
            rows_.push_back(
                {i + 1, std::move(addresses[static_cast<std::size_t>(i)]), region, amount});
        }
    }

    void Load() {
        Insert(rows_);
        tablestore::TDataDirectory* directory = session_.OpenDirectory("", folder_);
        {
            TDataCursor region(*directory);
            region.SetTableName("Region");
            region.Open();
            directory->StartTransaction();
            sqlite_.Exec("BEGIN");
            sqlite3_stmt* insert = sqlite_.Prepare("INSERT INTO Region VALUES (?,?,?)");
            std::vector<std::uint8_t> record(region.GetRecordSize());
            for (int i = 0; i < kRegions; ++i) {
                const std::string name = "Region " + std::to_string(i);
                region.ClearRecordBuffer(record);
                SetNumber(region, 1, record, i);
                SetText(region, 2, record, name);
                SetNumber(region, 3, record, i % kZones);
                region.InsertRecord(record, false);
                sqlite3_bind_int(insert, 1, i);
                sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 3, i % kZones);
                sqlite_.Run(insert);
            }
            sqlite3_finalize(insert);
            sqlite_.Exec("COMMIT");
            directory->Commit(true);
        }
        session_.CloseDirectory(directory);
    }

    std::string folder_;
    tablestore::TDataSession session_;
    SqliteDatabase sqlite_;
    std::vector<Row> rows_;
};

Databases& Shared() {
    static Databases databases;
    return databases;
}

// Runs a change given as text in one transaction of ours; the rows it changed.
std::int32_t OurChange(const std::string& text) {
    tablestore::TDataSession& session = Shared().Session();
    tablestore::TDataDirectory* directory = session.OpenDirectory("", Shared().Folder());
    std::int32_t rows = 0;
    {
        directory->StartTransaction();
        TQueryStatement statement(Shared().Database());
        int position = 0;
        statement.Prepare(text, position);
        statement.Execute();
        directory->Commit(true);
        rows = statement.GetRowsAffected();
    }
    session.CloseDirectory(directory);
    return rows;
}

// The same in one transaction of SQLite's.
int SqliteChange(const std::string& text) {
    SqliteDatabase& db = Shared().Sqlite();
    db.Exec("BEGIN");
    db.Exec(text.c_str());
    db.Exec("COMMIT");
    sqlite3_stmt* changes = db.Prepare("SELECT changes()");
    const int rows = sqlite3_step(changes) == SQLITE_ROW ? sqlite3_column_int(changes, 0) : -1;
    sqlite3_finalize(changes);
    return rows;
}

// Runs the statement on both sides, each timed, and fails the run when either side changed
// other than `expected` rows.
void ChangeOnBothSides(benchmark::State& state, Times& times, const std::string& text,
                       std::int32_t expected) {
    std::int32_t ours = 0;
    int sqlite = 0;
    times.Ours([&] { ours = OurChange(text); });
    times.Sqlite([&] { sqlite = SqliteChange(text); });
    if (ours != expected || sqlite != expected)
        state.SkipWithError("the two sides changed different rows");
}

void BM_UpdateTenPercentInTransactionBesideSqlite(benchmark::State& state) {
    Shared();
    const std::string text =
        "UPDATE Addr SET AMOUNT = AMOUNT + 1 WHERE REGION < " + std::to_string(kChangedRegions);
    const auto expected = static_cast<std::int32_t>(Shared().ChangedRows().size());
    Times untimed;
    ChangeOnBothSides(state, untimed, text, expected);
    Times times;
    for (auto _ : state) ChangeOnBothSides(state, times, text, expected);
    times.Report(state);
}

void BM_DeleteTenPercentInTransactionBesideSqlite(benchmark::State& state) {
    Shared();
    const std::string text = "DELETE FROM Addr WHERE REGION < " + std::to_string(kChangedRegions);
    const std::vector<Row> deleted = Shared().ChangedRows();
    Times untimed;
    ChangeOnBothSides(state, untimed, text, static_cast<std::int32_t>(deleted.size()));
    Shared().Insert(deleted);
    Times times;
    for (auto _ : state) {
        ChangeOnBothSides(state, times, text, static_cast<std::int32_t>(deleted.size()));
        state.PauseTiming();
        Shared().Insert(deleted);
        state.ResumeTiming();
    }
    times.Report(state);
}

std::string JoinText(int zone) {
    return "SELECT a.NAME, r.NAME FROM Region r, Addr a WHERE r.ZONE = " + std::to_string(zone) +
           " AND a.REGION = r.ID";
}

// Opens the database, prepares the text, runs it to its last row and closes
// the database again; the rows.
int OurJoinJustOpened(const std::string& text) {
    tablestore::TDataSession session(tablestore::TDataTable::Factory());
    session.SetPrivateDirectory(Shared().Folder());
    TQueryStatement statement(Shared().Database(session));
    int position = 0;
    statement.Prepare(text, position);
    TDataCursor* result = statement.Execute();
    std::vector<std::uint8_t> record(result->GetRecordSize());
    int rows = 0;
    result->First();
    while (result->GetNextRecord(record) == 0) ++rows;
    return rows;
}

int SqliteJoinJustOpened(const std::string& text) {
    SqliteDatabase db(Shared().Folder() + "bench.db");
    db.Exec(SqliteCacheSize().c_str());
    sqlite3_stmt* statement = db.Prepare(text.c_str());
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
    sqlite3_finalize(statement);
    return rows;
}

// Drops the file's pages from the system's file cache; false when any
// stays there.
bool DropFromFileCache(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(file));
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (dropped && size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        std::vector<unsigned char> resident((size + page - 1) / page);
        dropped = map != MAP_FAILED && ::mincore(map, size, resident.data()) == 0 &&
                  std::none_of(resident.begin(), resident.end(),
                               [](unsigned char pageIn) { return (pageIn & 1) != 0; });
        if (map != MAP_FAILED) ::munmap(map, size);
    }
    ::close(fd);
    return dropped;
}

bool DropFolderFromFileCache(const std::string& folder) {
    bool dropped = true;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) dropped = DropFromFileCache(entry.path()) && dropped;
    return dropped;
}

// The join of random zones, each side on a database just opened; with
// coldFiles, the folder's files leave the system's file cache before each run.
void JoinJustOpened(benchmark::State& state, bool coldFiles) {
    Shared();
    Times times;
    std::mt19937 random(3);
    const auto drop = [&] {
        if (coldFiles && !DropFolderFromFileCache(Shared().Folder()))
            state.SkipWithError("the system keeps the files in its cache");
    };
    for (auto _ : state) {
        for (int i = 0; i < 20 && !state.error_occurred(); ++i) {
            const std::string text = JoinText(static_cast<int>(random() % kZones));
            int ours = 0;
            int sqlite = 0;
            drop();
            times.Ours([&] { ours = OurJoinJustOpened(text); });
            drop();
            times.Sqlite([&] { sqlite = SqliteJoinJustOpened(text); });
            if (ours != sqlite) state.SkipWithError("the two sides answered different rows");
        }
    }
    times.Report(state);
}

void BM_JoinOnTableJustOpenedBesideSqlite(benchmark::State& state) {
    JoinJustOpened(state, false);
}

void BM_JoinOnColdFilesBesideSqlite(benchmark::State& state) {
    JoinJustOpened(state, true);
}

BENCHMARK(BM_UpdateTenPercentInTransactionBesideSqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_DeleteTenPercentInTransactionBesideSqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_JoinOnTableJustOpenedBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JoinOnColdFilesBesideSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lks::sql
