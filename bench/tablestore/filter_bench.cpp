// Filters on a 100,000-record table in real files: a condition that an
// index serves, the same condition on a table without the index (every
// record read and tested), and SQLite counting the same rows through its
// index as the yardstick. Each iteration adds and activates the filter,
// counts the records it shows and drops it again.

#include "cursor_support.h"
#include "sqlite_database.h"
#include "tablestore/data_cursor.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

// Times one range condition on N three ways over identical rows. Numbers supplies the values for
// the engine's tables, the SQLite table and the count in Expected, so each benchmark can check its
// result against one figure. BM_OurFilter calls BuildOurs before it opens its own session, because
// the tables have to exist first. The engine's files and SQLite's database share the directory
// that Folder empties on its first call.
constexpr int kRows = 100'000;
// Matches about 1% of the rows.
constexpr const char* kFilter = "N BETWEEN 1000 AND 1999";
// These bounds repeat the literals in kFilter and in the SQL of BM_SqliteCountByIndex. Change all
// three together, or Expected disagrees with the counts and the benchmarks report an error.
constexpr int kLow = 1000;
constexpr int kHigh = 1999;

// The fixed seed makes each call return the same sequence, so callers can regenerate the rows
// instead of sharing a vector.
std::vector<int> Numbers() {
    std::vector<int> numbers(kRows);
    std::mt19937 random(5);
    for (int& n : numbers) n = static_cast<int>(random() % kRows);
    return numbers;
}

int Expected() {
    static const int count = [] {
        int matches = 0;
        // The comparison adds 0 or 1. Both ends count, as with BETWEEN: 1000 and 1999 match, 999
        // and 2000 do not.
        for (int n : Numbers()) matches += n >= kLow && n <= kHigh;
        return matches;
    }();
    return count;
}

// The wipe runs once per process, so tables built by one benchmark are still there for the next.
// The trailing slash matters because callers append file names directly.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string path = std::filesystem::current_path().string() + "/filter-bench-data/";
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The library may call a benchmark function several times while it settles the iteration count;
// the static flag keeps the tables from being rebuilt each time.
void BuildOurs() {
    static bool built = false;
    if (built) return;
    built = true;
    testing::EngineSession engine(Folder());
    const std::vector<testing::FieldSpec> fields = {
        {"ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement},
        {"NAME", FieldType::String, 40},
        {"N", FieldType::Integer},
    };
    std::vector<testing::Row> rows;
    rows.reserve(kRows);
    for (int n : Numbers()) rows.push_back({0, "Name " + std::to_string(n), n});
    // Index fields are numbered from 1, so {3} is N. The two tables differ only in ByN.
    testing::CreateTable(engine, "INDEXED", fields, {{"", {1}}, {"ByN", {3}}}, rows);
    testing::CreateTable(engine, "PLAIN", fields, {{"", {1}}}, rows);
}

void BM_OurFilter(benchmark::State& state, const char* table) {
    BuildOurs();
    testing::EngineSession engine(Folder());
    engine.Session().LanguageID = 0;
    auto cursor = std::make_unique<TDataCursor>(engine.Directory());
    cursor->SetTableName(table);
    cursor->SetExclusive(true);
    cursor->Open();
    for (auto _ : state) {
        // The options are made anew on each pass because AddFilter is handed them by move.
        TDataCursor::FilterOptions options;
        options.text = kFilter;
        TFilter* filter = cursor->AddFilter(std::move(options));
        cursor->ActivateFilter(filter);
        if (cursor->GetRecordCount() != Expected()) state.SkipWithError("wrong count");
        // Dropping the filter lets the next pass start from an unfiltered cursor.
        cursor->DropFilter(filter);
    }
    // Items are table rows, not matches, in all three benchmarks, so their rates compare directly:
    // a 10 ms pass shows as 10 million rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_OurFilterServedByIndex(benchmark::State& state) {
    BM_OurFilter(state, "INDEXED");
}

void BM_OurFilterTestingEveryRecord(benchmark::State& state) {
    BM_OurFilter(state, "PLAIN");
}

void BM_SqliteCountByIndex(benchmark::State& state) {
    static bool built = false;
    SqliteDatabase db(Folder() + "t.db");
    if (!built) {
        built = true;
        db.Exec("PRAGMA journal_mode=DELETE");
        db.Exec("PRAGMA synchronous=FULL");
        db.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n INTEGER)");
        db.Exec("CREATE INDEX by_n ON t(n)");
        db.Exec("BEGIN");
        sqlite3_stmt* insert = db.Prepare("INSERT INTO t VALUES(?, ?, ?)");
        int id = 0;
        for (int n : Numbers()) {
            const std::string name = "Name " + std::to_string(n);
            sqlite3_bind_int(insert, 1, ++id);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the binding never points into a name
            // that has gone out of scope.
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, n);
            db.Run(insert);
        }
        sqlite3_finalize(insert);
        db.Exec("COMMIT");
    }
    // SQLite then keeps its file lock between statements, the counterpart of SetExclusive on our
    // cursor.
    db.Exec("PRAGMA locking_mode=EXCLUSIVE");
    sqlite3_stmt* count = db.Prepare("SELECT count(*) FROM t WHERE n BETWEEN 1000 AND 1999");
    for (auto _ : state) {
        if (sqlite3_step(count) != SQLITE_ROW || sqlite3_column_int(count, 0) != Expected())
            state.SkipWithError("wrong count");
        sqlite3_reset(count);
    }
    // The statement has to be finalized before db closes at the end of the function.
    sqlite3_finalize(count);
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_OurFilterServedByIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurFilterTestingEveryRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCountByIndex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::tablestore
