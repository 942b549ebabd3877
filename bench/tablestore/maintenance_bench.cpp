// Whole-table work on a 200,000-record address table in real files: optimize
// (rewrite in name order), restructure (one field added), adding an index,
// and repair with 512-byte and with 64-byte BLOB blocks; beside SQLite's
// VACUUM and CREATE INDEX on the same rows in a real database file.
//
// Each iteration starts from a fresh copy of the files (not timed). Neither
// side forces its writes to disk (SQLite with synchronous=OFF), so both do
// the same work at the same durability.

#include "bench_addresses.h"
#include "sqlite_database.h"
#include "table_definition_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/data_table.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

using testing::Field;
using testing::Index;

// The row count of both sides, and the factor that turns iterations into rows in the reported
// rate.
constexpr int kRows = 200'000;
namespace fs = std::filesystem;

// Made on the first call and kept for the whole run. The table and the SQLite database are both
// filled from this one list, so they hold the same rows in the same order.
const std::vector<Address>& Addresses() {
    static const std::vector<Address> rows = MakeAddresses(kRows, true);
    return rows;
}

// The values are the field numbers of the definition and of every field call below, so they start
// at 1. kNotes is 6, which leaves 7 as the next free number for the field the restructure adds.
enum Column { kId = 1, kName, kStreet, kCity, kZip, kNotes };

// The block size changes nothing but blobBlockSize, so tables made with 512 and 64 have the same
// fields and indexes. "ByName" is the name the optimize benchmark passes for its order.
TableDefinition AddressDefinition(std::uint16_t blockSize) {
    TableDefinition d;
    d.fields = {Field(kId, "ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement),
                Field(kName, "NAME", FieldType::String, 40),
                Field(kStreet, "STREET", FieldType::String, 40),
                Field(kCity, "CITY", FieldType::String, 30),
                Field(kZip, "ZIP", FieldType::String, 10),
                Field(kNotes, "NOTES", FieldType::Blob, 0, FieldSubtype::Memo)};
    d.indexes = {Index("", {kId}), Index("ByName", {kName})};
    d.blobBlockSize = blockSize;
    return d;
}

// The path ends in a slash, so a caller can append a file name directly. A folder left by an
// earlier run keeps its files; callers that need it empty clear it themselves.
std::string Folder(const std::string& name) {
    std::string path = fs::current_path().string() + "/maintenance-bench-data/" + name + "/";
    fs::create_directories(path);
    return path;
}

void PutText(TDataCursor& cursor, std::vector<std::uint8_t>& record, int field,
             const std::string& text) {
    // The length takes in the terminating zero that c_str() guarantees: a text of 4 characters
    // goes in as 5 bytes.
    cursor.SetTableFieldValue(
        field, record,
        std::span(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1));
}

// The table made once per block size, in its own folder; iterations copy it.
const std::string& Original(std::uint16_t blockSize) {
    // Keyed by block size. Growing a std::map leaves its elements in place, so the references
    // returned earlier stay valid.
    static std::map<std::uint16_t, std::string> made;
    auto it = made.find(blockSize);
    if (it != made.end()) return it->second;
    const std::string folder = Folder("original-" + std::to_string(blockSize));
    TDataSession session(TDataTable::Factory());
    TDataDirectory* directory = session.OpenDirectory("", folder);
    {
        // The inner block ends the cursor's life before the directory it works on is closed.
        TDataCursor cursor(*directory);
        cursor.SetTableName("ADDRESS");
        cursor.SetExclusive(true);
        cursor.CreateTable(AddressDefinition(blockSize), true);
        cursor.Open();
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        for (const Address& a : Addresses()) {
            // One buffer serves every row, so it is cleared before each.
            cursor.ClearRecordBuffer(record);
            PutText(cursor, record, kName, a.name);
            PutText(cursor, record, kStreet, a.street);
            PutText(cursor, record, kCity, a.city);
            PutText(cursor, record, kZip, a.zip);
            if (!a.notes.empty()) {
                cursor.OpenBlob(kNotes, record, false, true, TDataCursor::BlobAccess::Write);
                // Unlike the string fields, the notes are written without a terminating zero.
                cursor.WriteBlob(kNotes, record, true, std::as_bytes(std::span(a.notes)), 0);
            }
            cursor.InsertRecord(record, false);
            // The BLOB stays open across the insert and is closed after it, under the same
            // condition that opened it, so a row without notes does neither.
            if (!a.notes.empty()) cursor.CloseBlob(kNotes, record, false, true);
        }
    }
    session.CloseDirectory(directory);
    return made.emplace(blockSize, folder).first->second;
}

// A fresh copy of the table in a work folder, with a session on it.
class TableCopy {
  public:
    // All copies use the one "work" folder, so only one may exist at a time. Whatever the previous
    // iteration left there is removed before the original's files are copied in, and the session
    // opens the folder only after that.
    explicit TableCopy(std::uint16_t blockSize) : folder_(Folder("work")) {
        fs::remove_all(folder_);
        fs::copy(Original(blockSize), folder_);
        fs::create_directories(privateFolder_);
        session_.SetPrivateDirectory(privateFolder_);
        directory_ = session_.OpenDirectory("", folder_);
    }
    ~TableCopy() { session_.CloseDirectory(directory_); }

    // The cursor comes back unopened, and the caller must destroy it before this object, whose
    // destructor closes the directory under it.
    std::unique_ptr<TDataCursor> Cursor() {
        auto cursor = std::make_unique<TDataCursor>(*directory_);
        cursor->SetTableName("ADDRESS");
        cursor->SetExclusive(true);
        return cursor;
    }

  private:
    std::string folder_;
    std::string privateFolder_ = Folder("private");
    TDataSession session_{TDataTable::Factory()};
    TDataDirectory* directory_ = nullptr;
};

// Times work alone: the copying, the session and the cursor are set up and torn down while the
// clock is paused. The work gets an unopened cursor and opens it itself if it needs to.
template <typename Work>
void Run(benchmark::State& state, std::uint16_t blockSize, Work work) {
    // Builds the original before the loop, so that the iterations only copy it.
    Original(blockSize);
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<TableCopy>(blockSize);
        auto cursor = copy->Cursor();
        state.ResumeTiming();
        work(*cursor);
        state.PauseTiming();
        // The cursor goes first, because destroying the copy closes its directory.
        cursor.reset();
        copy.reset();
        state.ResumeTiming();
    }
    // Three iterations give 3 * 200,000 = 600,000 items, so the rate reads as rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Optimize(benchmark::State& state) {
    Run(state, 512, [](TDataCursor& cursor) { cursor.OptimizeTable("ByName", true); });
}

void BM_RestructureAddField(benchmark::State& state) {
    TableDefinition d = AddressDefinition(512);
    // The new definition is the complete old one plus this field, not just the difference.
    d.fields.push_back(Field(7, "PHONE", FieldType::String, 20));
    Run(state, 512, [&](TDataCursor& cursor) { cursor.AlterTable(d, true); });
}

void BM_AddIndex(benchmark::State& state) {
    Run(state, 512, [](TDataCursor& cursor) {
        // Opening and closing the table are part of the time measured here.
        cursor.Open();
        cursor.AddSecondaryIndex(Index("ByCityZip", {kCity, kZip}));
        cursor.Close();
    });
}

void BM_Repair(benchmark::State& state) {
    // The block size comes from Arg() at the registration; each value has an original of its own.
    const auto blockSize = static_cast<std::uint16_t>(state.range(0));
    Run(state, blockSize, [](TDataCursor& cursor) { cursor.RepairTable(false, false); });
}

// ---- SQLite on the same rows ----

const std::string& SqliteOriginal() {
    static const std::string path = [] {
        std::string file = Folder("sqlite") + "original.db";
        // A database left by an earlier run already has the address table, and CREATE TABLE would
        // then fail.
        fs::remove(file);
        SqliteDatabase db(file);
        db.Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF;");
        db.Exec(
            "CREATE TABLE address (id INTEGER PRIMARY KEY, name TEXT, street TEXT, city TEXT, "
            "zip TEXT, notes TEXT); CREATE INDEX by_name ON address(name);");
        // One transaction around all the inserts; otherwise SQLite would commit each row
        // separately.
        db.Exec("BEGIN");
        sqlite3_stmt* insert =
            db.Prepare("INSERT INTO address (name, street, city, zip, notes) VALUES (?,?,?,?,?)");
        for (const Address& a : Addresses()) {
            // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text. That holds
            // because the strings belong to the static list of Addresses(), which outlives the
            // statement. The id is left out, so SQLite assigns it.
            sqlite3_bind_text(insert, 1, a.name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, a.street.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, a.city.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, a.zip.c_str(), -1, SQLITE_STATIC);
            if (a.notes.empty())
                sqlite3_bind_null(insert, 5);
            else
                sqlite3_bind_text(insert, 5, a.notes.c_str(), -1, SQLITE_STATIC);
            db.Run(insert);
        }
        // Finalized before db goes out of scope, since sqlite3_close refuses to close a connection
        // that still has a statement.
        sqlite3_finalize(insert);
        db.Exec("COMMIT");
        return file;
    }();
    return path;
}

template <typename Work>
void RunSqlite(benchmark::State& state, Work work) {
    const std::string copy = Folder("sqlite") + "work.db";
    for (auto _ : state) {
        state.PauseTiming();
        // Overwriting undoes the previous iteration's work, so each one starts from the unchanged
        // original. The first call also builds that original, with the clock paused.
        fs::copy_file(SqliteOriginal(), copy, fs::copy_options::overwrite_existing);
        {
            SqliteDatabase db(copy);
            // SQLite keeps the synchronous setting per connection, not in the file, so the copy
            // needs it set again.
            db.Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF;");
            state.ResumeTiming();
            work(db);
            state.PauseTiming();
        }
        // The block above has closed the database by now, so closing it is not timed.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteVacuum(benchmark::State& state) {
    RunSqlite(state, [](SqliteDatabase& db) { db.Exec("VACUUM"); });
}

void BM_SqliteCreateIndex(benchmark::State& state) {
    RunSqlite(state, [](SqliteDatabase& db) {
        // The same two columns, in the same order, as the ByCityZip index of BM_AddIndex.
        db.Exec("CREATE INDEX by_city_zip ON address(city, zip)");
    });
}

// Benchmarks run in the order registered, which puts each SQLite result next to the work it is
// compared with.
BENCHMARK(BM_Optimize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestructureAddField)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteVacuum)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteCreateIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
// Runs once per block size, three repairs each.
BENCHMARK(BM_Repair)->Arg(512)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lks::tablestore

BENCHMARK_MAIN();
