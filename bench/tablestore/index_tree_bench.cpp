// The index B-tree against SQLite on the same keys: 100,000 address-like keys
// inserted, looked up one by one, then read back in key order. Both sides do
// the same work on each step: the insert stores each key with its record
// number, the lookup finds each key, and the scan hands each key (copied out)
// and its record number to the caller in key order.
//
// Durability, the same on both sides: a real file in /tmp, written through
// the operating system's cache with no fsync and no journal. Ours is an index
// file with the engine's page cache (15 pages, changed pages written when it
// fills, no forced flush); SQLite is a database file with a table keyed by the
// same bytes (WITHOUT ROWID), journal_mode=OFF and synchronous=OFF, its inserts
// in one transaction. SQLite's steps run through prepared statements, its
// cheapest public way to reach its B-tree, so its figures include that layer.

#include "tablestore/index_file.h"
#include "tablestore/index_tree.h"
#include "tablestore/index_walker.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "sqlite_database.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::tablestore {
namespace {

constexpr int kKeys = 100'000;
// A string field of 40 characters with its presence byte, then the record ID
// of an index that is not unique.
constexpr int kTextSize = 41;
constexpr int kKeySize = kTextSize + 4;

using Key = std::vector<std::uint8_t>;

// A file name in /tmp of this process; the file is removed when asked.
std::string TempPath(const std::string& name) {
    return "/tmp/lks-bench-" + std::to_string(::getpid()) + "-" + name;
}

// "1234 Maple Street, Springfield" and the like, in a fixed random order.
const std::vector<Key>& AddressKeys() {
    static const std::vector<Key> keys = [] {
        static const char* const streets[] = {
            "Maple Street", "Oak Avenue", "Elm Road",    "Main Street",  "High Street",
            "Church Lane",  "Mill Road",  "Park Avenue", "Station Road", "Victoria Road"};
        static const char* const towns[] = {"Springfield", "Riverside", "Fairview", "Greenville",
                                            "Bristol",     "Clinton",   "Salem",    "Madison"};
        std::mt19937 random(42);
        std::vector<Key> out;
        out.reserve(kKeys);
        for (int i = 0; i < kKeys; ++i) {
            const std::string text = std::to_string(1 + random() % 9999) + " " +
                                     streets[random() % 10] + ", " + towns[random() % 8];
            Key key(kKeySize, 0);
            key[0] = 1;
            std::memcpy(&key[1], text.data(), std::min<std::size_t>(text.size(), kTextSize - 1));
            const auto id = static_cast<std::uint32_t>(i + 1);
            for (int b = 0; b < 4; ++b)
                key[static_cast<std::size_t>(kTextSize) + static_cast<std::size_t>(b)] =
                    static_cast<std::uint8_t>(id >> (24 - 8 * b));
            out.push_back(std::move(key));
        }
        return out;
    }();
    return keys;
}

class BenchOwner : public IndexFileOwner {
  public:
    const std::string& TableName() const override { return name_; }
    bool Encrypted() const override { return false; }
    bool ForceBufferFlush() const override { return false; }
    bool TransactionActive() const override { return false; }
    bool ShortReadsAllowed() const override { return false; }
    void MarkWritten() override {}
    const FieldDescriptor* FindField(int) const override { return nullptr; }

  private:
    std::string name_ = "BENCH.DAT";
};

class ByteOrder : public IndexWalker {
  public:
    int IndexSlot() const override { return 1; }
    int CompareIndexKeys(const std::uint8_t* a, const std::uint8_t* b,
                         std::size_t length) const override {
        const int c = std::memcmp(a, b, length);
        return (c > 0) - (c < 0);
    }
};

// One index file holding the keys.
struct OurIndex {
    explicit OurIndex(KeyCompression compression) {
        static int serial = 0;
        file.SetFileName(TempPath("bench" + std::to_string(++serial) + ".IDX"));
        file.CreateFile();
        IndexDescriptor d;
        d.name = "Address";
        d.keySize = kKeySize;
        d.compression = static_cast<std::uint8_t>(compression);
        d.fieldCount = 1;
        d.fieldNumbers[0] = 1;
        file.AddSecondaryIndex(d);
    }
    ~OurIndex() {
        file.Close();
        file.Delete();
    }
    void InsertAll() {
        IndexTree tree(file, walker);
        std::int32_t record = 0;
        for (const Key& key : AddressKeys()) tree.InsertKey(key.data(), ++record);
    }

    BenchOwner owner;
    TIndexFile file{owner, FileKind::Disk};
    ByteOrder walker;
};

KeyCompression ModeOf(const benchmark::State& state) {
    return static_cast<KeyCompression>(state.range(0));
}

void BM_IndexInsert(benchmark::State& state) {
    AddressKeys();
    for (auto _ : state) {
        OurIndex index(ModeOf(state));
        index.InsertAll();
        state.PauseTiming();
        const auto pages = index.file.GetNextPageOffset() / 4096 - 1;  // whole pages
        state.counters["pages"] = static_cast<double>(pages);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_IndexLookup(benchmark::State& state) {
    OurIndex index(ModeOf(state));
    index.InsertAll();
    index.file.WriteChangedPages(false);
    IndexTree tree(index.file, index.walker);
    for (auto _ : state) {
        int found = 0;
        for (const Key& key : AddressKeys()) found += tree.FindKey(key.data()) ? 1 : 0;
        if (found != kKeys) state.SkipWithError("a key was not found");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_IndexScan(benchmark::State& state) {
    OurIndex index(ModeOf(state));
    index.InsertAll();
    index.file.WriteChangedPages(false);
    Key key(kKeySize);
    for (auto _ : state) {
        bool changed = false;
        PinnedPage page(index.file,
                        index.file.GetRootPage(index.walker, PagePosition::Scan, changed));
        while (page->HasChildren())
            page = PinnedPage(index.file, index.file.GetPage(index.walker, page->RefAt(1), false));
        std::int64_t seen = 0;
        std::int64_t sum = 0;
        while (true) {
            for (int i = 1; i <= page->Count(); ++i) {
                std::memcpy(key.data(), page->KeyAt(i), kKeySize);
                sum += page->RefAt(i) + key[1];
            }
            seen += page->Count();
            if (page->NextPage() == 0) break;
            page =
                PinnedPage(index.file, index.file.GetPage(index.walker, page->NextPage(), false));
        }
        benchmark::DoNotOptimize(sum);
        if (seen != kKeys) state.SkipWithError("the scan missed keys");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// ---- SQLite on the same keys ----

class Sqlite {
  public:
    Sqlite() : path_(FreshPath()), db_(path_) {
        Exec("PRAGMA journal_mode=OFF");
        Exec("PRAGMA synchronous=OFF");
        Exec("CREATE TABLE address(k BLOB PRIMARY KEY, r INTEGER) WITHOUT ROWID");
    }
    ~Sqlite() { std::filesystem::remove(path_); }
    void Exec(const char* sql) { db_.Exec(sql); }
    sqlite3_stmt* Prepare(const char* sql) { return db_.Prepare(sql); }
    void InsertAll() {
        Exec("BEGIN");
        sqlite3_stmt* insert = Prepare("INSERT INTO address(k, r) VALUES(?, ?)");
        int record = 0;
        for (const Key& key : AddressKeys()) {
            sqlite3_bind_blob(insert, 1, key.data(), kKeySize, SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, ++record);
            db_.Run(insert);
        }
        sqlite3_finalize(insert);
        Exec("COMMIT");
    }

  private:
    static std::string FreshPath() {
        static int serial = 0;
        std::string path = TempPath("bench" + std::to_string(++serial) + ".sqlite");
        std::filesystem::remove(path);
        return path;
    }
    std::string path_;
    SqliteDatabase db_;
};

void BM_SqliteInsert(benchmark::State& state) {
    AddressKeys();
    for (auto _ : state) {
        Sqlite db;
        db.InsertAll();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_SqliteLookup(benchmark::State& state) {
    Sqlite db;
    db.InsertAll();
    sqlite3_stmt* lookup = db.Prepare("SELECT r FROM address WHERE k = ?");
    for (auto _ : state) {
        int found = 0;
        for (const Key& key : AddressKeys()) {
            sqlite3_bind_blob(lookup, 1, key.data(), kKeySize, SQLITE_STATIC);
            if (sqlite3_step(lookup) == SQLITE_ROW) ++found;
            sqlite3_reset(lookup);
        }
        if (found != kKeys) state.SkipWithError("a key was not found");
    }
    sqlite3_finalize(lookup);
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_SqliteScan(benchmark::State& state) {
    Sqlite db;
    db.InsertAll();
    sqlite3_stmt* scan = db.Prepare("SELECT k, r FROM address ORDER BY k");
    Key key(kKeySize);
    for (auto _ : state) {
        std::int64_t seen = 0;
        std::int64_t sum = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            std::memcpy(key.data(), sqlite3_column_blob(scan, 0),
                        static_cast<std::size_t>(sqlite3_column_bytes(scan, 0)));
            sum += sqlite3_column_int(scan, 1) + key[1];
            ++seen;
        }
        sqlite3_reset(scan);
        benchmark::DoNotOptimize(sum);
        if (seen != kKeys) state.SkipWithError("the scan missed keys");
    }
    sqlite3_finalize(scan);
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// Compression modes 0 (none) and 3 (full) for ours.
BENCHMARK(BM_IndexInsert)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexLookup)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexScan)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lks::tablestore
