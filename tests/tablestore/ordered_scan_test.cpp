// Scans in the order of a secondary index, whose records lie scattered over
// the data file: the records the index names next are read ahead in few long
// runs into the open table's record cache, and what another process changed
// meanwhile is never answered from that cache.

#include "tablestore/data_cursor.h"
#include "tablestore/index_navigator.h"
#include "tablestore/index_page_images.h"

#include "cursor_support.h"
#include "files_support.h"
#include "index_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

namespace lks::tablestore {
namespace {

using testing::CreateTable;
using testing::EngineSession;
using testing::PeopleFields;
using testing::Row;
using testing::ScratchDir;
using testing::TextField;
enum Field { kId = 1, kName = 2, kCity = 3, kN = 4 };

constexpr int kRows = 4000;

// Row i (record i + 1) is named after a shuffled number, so that the name
// order visits the records in no order of the file.
std::string NameOf(int i) {
    static const std::vector<int> numbers = [] {
        std::vector<int> shuffled(kRows);
        std::iota(shuffled.begin(), shuffled.end(), 10000);
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
        return shuffled;
    }();
    return "n" + std::to_string(numbers[static_cast<std::size_t>(i)]);
}

std::string CityOf(int i) {
    return "c" + std::to_string(i % 97);
}

class OrderedScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<Row> rows;
        for (int i = 0; i < kRows; ++i) rows.push_back({0, NameOf(i), CityOf(i), i});
        CreateTable(engine_, "PEOPLE", PeopleFields(), {{"", {kId}}, {"ByName", {kName}, true}},
                    rows);
        for (int i = 0; i < kRows; ++i) {
            sorted_.push_back(NameOf(i));
            rowOf_[NameOf(i)] = i;
        }
        std::sort(sorted_.begin(), sorted_.end());
    }

    // The names and cities of the records from the cursor's position on.
    struct Seen {
        std::vector<std::string> names;
        std::vector<std::string> cities;
    };
    // Walks the whole index from its first or last record: the names come sorted.
    void ExpectWholeScan(TDataCursor& cursor, bool forward) {
        if (forward) {
            cursor.First();
        } else {
            cursor.Last();
        }
        Seen seen;
        Walk(cursor, forward, seen);
        std::vector<std::string> expected = sorted_;
        if (!forward) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(seen.names, expected) << forward;
    }
    static void Walk(TDataCursor& cursor, bool forward, Seen& seen, int limit = kRows + 1) {
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        while (limit-- > 0 &&
               (forward ? cursor.GetNextRecord(record) : cursor.GetPriorRecord(record)) == 0) {
            seen.names.push_back(TextField(cursor, kName, record).value_or(""));
            seen.cities.push_back(TextField(cursor, kCity, record).value_or(""));
        }
    }

    std::uint64_t DataReads(TDataCursor& cursor) const {
        return cursor.Table().DataFile().Counts().reads;
    }

    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
    std::vector<std::string> sorted_;
    std::map<std::string, int> rowOf_;
};

TEST_F(OrderedScanTest, AnOpenTableCachesRecordsForTodaysMemory) {
    auto cursor = engine_.OpenCursor("PEOPLE");
    const int size = cursor->GetRecordSize();
    EXPECT_EQ(cursor->Table().DataFile().CacheSize(),
              std::min(TDataFile::kTableCacheBytes / size, TDataFile::kTableMaxCachedRecords));
    EXPECT_EQ(cursor->Table().IndexFile().PageBudget(), TIndexFile::kTablePageCacheSize);
}

// Each record of the scan once read one by one; now a few runs bring the
// whole table, which the cache holds, in either direction.
TEST_F(OrderedScanTest, AScanByASecondaryIndexReadsTheRecordsInFewRuns) {
    for (const bool forward : {true, false}) {
        for (const bool exclusive : {false, true}) {
            auto cursor = std::make_unique<TDataCursor>(engine_.Directory());
            cursor->SetTableName("PEOPLE");
            cursor->SetExclusive(exclusive);
            cursor->Open();
            const std::uint64_t before = DataReads(*cursor);
            cursor->SetIndexName("ByName");
            SCOPED_TRACE(exclusive);
            ExpectWholeScan(*cursor, forward);
            // A few runs (and the header reads of the operations), not a read a record.
            EXPECT_LE(DataReads(*cursor) - before, static_cast<std::uint64_t>(kRows / 100))
                << forward << exclusive;
        }
    }
}

// The leaves lie in no order of the file: a fresh scan reads the block
// around a leaf it misses, and the leaves lying in that block come with it,
// so that each block is read once at most.
TEST_F(OrderedScanTest, AFreshScanReadsTheIndexInBlocks) {
    for (const bool forward : {true, false}) {
        auto cursor = engine_.OpenCursor("PEOPLE");
        const TIndexFile& index = cursor->Table().IndexFile();
        cursor->SetIndexName("ByName");
        const std::uint64_t before = index.PageReads();
        ExpectWholeScan(*cursor, forward);
        const std::uint64_t reads = index.PageReads() - before;
        const std::uint64_t blocks = static_cast<std::uint64_t>(index.GetNextPageOffset()) /
                                     (index_page::kPageSize * IndexPageImages::kBlockPages);
        // Each block once, and the pages from the root down read alone.
        EXPECT_LE(reads, blocks + 1 + 4) << forward;
        EXPECT_LT(reads, static_cast<std::uint64_t>(index.Cache(1).Size()) / 2) << forward;
    }
}

// A scan by the index of a table the cache can hold reads the records it
// lacks in one read and answers the records this cursor changed or added,
// written yet or not, as they now are.
TEST_F(OrderedScanTest, AScanReadsTheTableOnceAndAnswersTheCursorsOwnChanges) {
    auto cursor = std::make_unique<TDataCursor>(engine_.Directory());
    cursor->SetTableName("PEOPLE");
    cursor->SetExclusive(true);
    cursor->Open();
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    const std::string& target = sorted_[2000];
    const int row = rowOf_.at(target);
    const auto key = testing::RecordOf(*cursor, {row + 1});
    ASSERT_TRUE(cursor->FindKey({key}, false, record));
    cursor->LockRecord(0);
    std::vector<std::uint8_t> changed = testing::RecordOf(*cursor, {0, "n00001", "renamed", row});
    cursor->ModifyRecord(changed);
    for (const std::string name : {"n00000", "n99999"}) {
        std::vector<std::uint8_t> added = testing::RecordOf(*cursor, {0, name, "added", 0});
        cursor->InsertRecord(added);
    }
    std::vector<std::string> expected = sorted_;
    std::erase(expected, target);
    expected.insert(expected.begin(), {"n00000", "n00001"});
    expected.push_back("n99999");

    const std::uint64_t before = DataReads(*cursor);
    cursor->SetIndexName("ByName");
    cursor->First();
    Seen seen;
    Walk(*cursor, true, seen, kRows + 3);
    EXPECT_EQ(seen.names, expected);
    EXPECT_EQ(seen.cities[1], "renamed");
    EXPECT_EQ(seen.cities.back(), "added");
    EXPECT_LE(DataReads(*cursor) - before, 4u);
}

// An encrypted table's records and pages are unscrambled once each on the
// way in, whether they come from the whole-table read or a block read ahead.
TEST_F(OrderedScanTest, AFreshScanOfAnEncryptedTableGivesEveryRecordInOrder) {
    std::vector<Row> rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({0, NameOf(i), CityOf(i), i});
    CreateTable(engine_, "SECRET", PeopleFields(), {{"", {kId}}, {"ByName", {kName}, true}}, rows,
                0, "Sesame");
    engine_.Session().AddPassword("Sesame");
    for (const bool forward : {true, false}) {
        auto cursor = engine_.OpenCursor("SECRET");
        ASSERT_TRUE(cursor->GetEncrypted());
        cursor->SetIndexName("ByName");
        if (forward) {
            cursor->First();
        } else {
            cursor->Last();
        }
        Seen seen;
        Walk(*cursor, forward, seen);
        std::vector<std::string> names = sorted_;
        if (!forward) std::reverse(names.begin(), names.end());
        EXPECT_EQ(seen.names, names) << forward;
        ASSERT_EQ(seen.cities.size(), names.size());
        for (std::size_t k = 0; k < names.size(); ++k)
            ASSERT_EQ(seen.cities[k], CityOf(rowOf_.at(names[k]))) << names[k];
        EXPECT_GT(cursor->Table().DataFile().CachedRecordCount(), kRows / 2) << forward;
    }
}

TEST_F(OrderedScanTest, AScanInARangeGivesTheRangeAlone) {
    auto cursor = engine_.OpenCursor("PEOPLE");
    cursor->SetIndexName("ByName");
    const auto low = testing::RecordOf(*cursor, {0, sorted_[1000]});
    const auto high = testing::RecordOf(*cursor, {0, sorted_[1999]});
    cursor->SetRange(KeySource{low}, KeySource{high});
    Seen seen;
    cursor->First();
    Walk(*cursor, true, seen);
    EXPECT_EQ(seen.names, std::vector<std::string>(sorted_.begin() + 1000, sorted_.begin() + 2000));
    Seen back;
    cursor->Last();
    Walk(*cursor, false, back);
    EXPECT_EQ(back.names.size(), 1000u);
    EXPECT_EQ(back.names.front(), sorted_[1999]);
}

// The records ahead of an entry, taken a leaf at a time, are those that
// stepping entry by entry finds: across leaves, both ways, up to the limit
// and the bound.
TEST_F(OrderedScanTest, TheRecordsAheadOfAnEntryAreThoseItsStepsFind) {
    auto cursor = engine_.OpenCursor("PEOPLE");
    testing::ByteWalker walker(1);
    IndexNavigator nav(cursor->Table().IndexFile(), walker, 0);
    std::vector<IndexEntry> entries;
    std::vector<std::int32_t> records;
    for (IndexEntry entry = nav.First(); entry.Valid();) {
        entries.push_back(entry);
        records.push_back(nav.Record(entry));
        if (!nav.Next(entry)) break;
    }
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kRows));
    for (std::size_t k = 0; k < records.size(); ++k)
        ASSERT_EQ(NameOf(records[k] - 1), sorted_[k]) << k;
    // The last entry of the first leaf.
    std::size_t leafEnd = 0;
    while (entries[leafEnd + 1].leaf == entries[leafEnd].leaf) ++leafEnd;
    ASSERT_LT(leafEnd + 2, entries.size());

    struct Case {
        std::size_t from;
        bool forward;
        int limit;
        std::int32_t bound;
    };
    constexpr std::int32_t n = kRows;
    const std::vector<Case> cases = {
        {0, true, n, n},             // the whole index after the first entry
        {0, true, 1, n},             // one
        {leafEnd - 1, true, 1, n},   // the leaf's last entry
        {leafEnd - 1, true, 3, n},   // into the next leaf
        {leafEnd, true, 2, n},       // from a leaf's last entry
        {100, true, 500, n},         // over several leaves
        {100, true, 500, 350},       // stopped by the bound
        {100, true, 5, 101},         // the bound at the entry: none
        {n - 1, true, 10, n},        // the last entry: none
        {n - 1, false, n, 1},        // the whole index back
        {leafEnd + 1, false, 1, 1},  // back to the first leaf's last entry
        {leafEnd + 1, false, 3, 1},  // into the leaf before
        {3000, false, 500, 2800},    // stopped by the bound
        {0, false, 10, 1},           // the first entry: none
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> expected;
        const int step = c.forward ? 1 : -1;
        for (auto at = static_cast<std::int64_t>(c.from) + step;
             at >= 0 && at < n && static_cast<int>(expected.size()) < c.limit &&
             (c.forward ? at + 1 <= c.bound : at + 1 >= c.bound);
             at += step)
            expected.push_back(records[static_cast<std::size_t>(at)]);
        std::vector<std::int32_t> got;
        nav.EachRecordAhead(entries[c.from], c.forward, c.limit, c.bound,
                            [&](std::int32_t record) { got.push_back(record); });
        EXPECT_EQ(got, expected) << c.from << " " << c.forward << " " << c.limit << " " << c.bound;
    }
}

// Another process changes a record the scan read ahead but has not reached:
// the scan answers the changed record, with or without strict change detection.
class ReadAheadAcrossProcesses : public OrderedScanTest,
                                 public ::testing::WithParamInterface<bool> {
  protected:
    // Another process gives the record of the row a new name and city.
    void ChangeElsewhere(int row, const std::string& name, const std::string& city) {
        ASSERT_EQ(
            testing::ExitStatusInChild([&] {
                EngineSession session(dir_.Path());
                auto other = session.OpenCursor("PEOPLE");
                std::vector<std::uint8_t> record(other->GetRecordSize());
                const auto key = testing::RecordOf(*other, {row + 1});
                if (!other->FindKey({key}, false, record)) return 1;
                other->LockRecord(0);
                std::vector<std::uint8_t> changed = testing::RecordOf(*other, {0, name, city, row});
                other->ModifyRecord(changed);
                return 0;
            }),
            0);
    }
};

TEST_P(ReadAheadAcrossProcesses, ARecordChangedElsewhereIsReadAgain) {
    engine_.Session().StrictChangeDetection = GetParam();
    auto cursor = engine_.OpenCursor("PEOPLE");
    cursor->SetIndexName("ByName");
    cursor->First();
    Seen seen;
    Walk(*cursor, true, seen, 10);
    ASSERT_EQ(seen.names.size(), 10u);
    // Read ahead: most of the table is in the cache already.
    EXPECT_GT(cursor->Table().DataFile().CachedRecordCount(), kRows / 2);
    // The record at place 3000 in name order, now in the cache.
    const std::string& target = sorted_[3000];
    const int row = rowOf_.at(target);
    ChangeElsewhere(row, target, "moved");

    Walk(*cursor, true, seen);
    ASSERT_EQ(seen.names, sorted_);
    for (std::size_t k = 0; k < seen.names.size(); ++k)
        EXPECT_EQ(seen.cities[k], k == 3000 ? "moved" : CityOf(rowOf_.at(seen.names[k])))
            << seen.names[k];
}

// Another process changes a key in a leaf whose page the scan read ahead
// from the file but has not reached: the scan finds the key where it now is.
TEST_P(ReadAheadAcrossProcesses, ALeafChangedElsewhereIsNotTakenFromTheBlockReadAhead) {
    engine_.Session().StrictChangeDetection = GetParam();
    auto cursor = engine_.OpenCursor("PEOPLE");
    cursor->SetIndexName("ByName");
    cursor->First();
    Seen seen;
    Walk(*cursor, true, seen, 300);
    ASSERT_EQ(seen.names.size(), 300u);
    EXPECT_GT(cursor->Table().IndexFile().PagesReadAhead(), 0);
    const std::string target = sorted_[3000];
    const int row = rowOf_.at(target);
    const std::string renamed = "n99999";
    ChangeElsewhere(row, renamed, CityOf(row));

    Walk(*cursor, true, seen);
    std::vector<std::string> expected = sorted_;
    std::erase(expected, target);
    expected.push_back(renamed);
    EXPECT_EQ(seen.names, expected);
    EXPECT_EQ(seen.cities.back(), CityOf(row));
}

// After another process's change the cache lets its records go; the next
// scan reads the table whole again into the records given back, and each
// holds what the file now has, not what it held before.
TEST_P(ReadAheadAcrossProcesses, AScanAfterAChangeElsewhereReadsTheTableWholeAgain) {
    engine_.Session().StrictChangeDetection = GetParam();
    auto cursor = engine_.OpenCursor("PEOPLE");
    cursor->SetIndexName("ByName");
    Seen first;
    cursor->First();
    Walk(*cursor, true, first);
    ASSERT_EQ(first.names, sorted_);
    const std::string& target = sorted_[1234];
    ChangeElsewhere(rowOf_.at(target), target, "moved");

    const std::uint64_t before = DataReads(*cursor);
    Seen second;
    cursor->First();
    Walk(*cursor, true, second);
    ASSERT_EQ(second.names, sorted_);
    for (std::size_t k = 0; k < second.names.size(); ++k)
        ASSERT_EQ(second.cities[k], k == 1234 ? "moved" : CityOf(rowOf_.at(second.names[k])))
            << second.names[k];
    EXPECT_EQ(cursor->Table().DataFile().CachedRecordCount(), kRows);
    // A few runs, besides the counter that strict detection reads at each operation.
    const std::uint64_t checks = GetParam() ? kRows + 2 : 0;
    EXPECT_LE(DataReads(*cursor) - before - checks, static_cast<std::uint64_t>(kRows / 100));
}

INSTANTIATE_TEST_SUITE_P(StrictAndLazy, ReadAheadAcrossProcesses, ::testing::Bool());

// A scan finds its leaf again between moves without a search while the index's
// page cache has taken in or let go no page. Something happens between two
// moves; the scan goes on from its record with the keys as they now are.
enum class Between {
    // Another cursor of the process adds keys in the scan's leaf and beyond,
    // splitting leaves.
    OtherCursorAddsKeys,
    // Another cursor deletes the keys after the scan's record, freeing leaves.
    OtherCursorDeletesKeys,
    // Another cursor walks the index with a cache of a few pages: the scan's
    // leaf leaves the cache and its page object comes back for other leaves.
    LeafEvicted,
    // The scan walks another index and comes back.
    IndexChanged,
    // Another process adds keys in the scan's leaf.
    OtherProcessAddsKeys,
};

class LeafFoundAgain : public OrderedScanTest, public ::testing::WithParamInterface<Between> {
  protected:
    static constexpr int kBefore = 1000;

    void Insert(TDataCursor& cursor, const std::string& name) {
        std::vector<std::uint8_t> added = testing::RecordOf(cursor, {0, name, "added", 0});
        cursor.InsertRecord(added);
    }
    // Names right after the scan's record (in its leaf) and past the end.
    std::vector<std::string> NewNames() const {
        return {sorted_[kBefore - 1] + "a", sorted_[kBefore - 1] + "b", sorted_[kBefore] + "a",
                "n99999"};
    }
};

TEST_P(LeafFoundAgain, TheScanGoesOnWithTheKeysAsTheyNowAre) {
    engine_.Session().StrictChangeDetection = false;
    auto cursor = engine_.OpenCursor("PEOPLE");
    cursor->SetIndexName("ByName");
    cursor->First();
    Seen seen;
    Walk(*cursor, true, seen, kBefore);
    ASSERT_EQ(seen.names.size(), static_cast<std::size_t>(kBefore));
    std::vector<std::string> rest(sorted_.begin() + kBefore, sorted_.end());

    switch (GetParam()) {
        case Between::OtherCursorAddsKeys: {
            auto other = engine_.OpenCursor("PEOPLE");
            for (const std::string& name : NewNames()) Insert(*other, name);
            // Enough keys in one leaf to split it.
            for (int i = 0; i < 200; ++i) {
                const std::string name = sorted_[kBefore + 1] + "x" + std::to_string(1000 + i);
                Insert(*other, name);
                rest.push_back(name);
            }
            const std::vector<std::string> names = NewNames();
            rest.insert(rest.end(), names.begin(), names.end());
            std::sort(rest.begin(), rest.end());
            break;
        }
        case Between::OtherCursorDeletesKeys: {
            auto other = engine_.OpenCursor("PEOPLE");
            other->SetIndexName("ByName");
            std::vector<std::uint8_t> record(other->GetRecordSize());
            const auto key = testing::RecordOf(*other, {0, rest.front()});
            ASSERT_TRUE(other->FindKey({key}, false, record));
            for (int i = 0; i < 500; ++i) {
                ASSERT_EQ(other->GetCurrentRecord(record), 0);
                other->DeleteRecord(record);
            }
            rest.erase(rest.begin(), rest.begin() + 500);
            break;
        }
        case Between::LeafEvicted: {
            auto other = engine_.OpenCursor("PEOPLE");
            other->SetIndexName("ByName");
            TIndexFile& index = other->Table().IndexFile();
            index.SetPageCacheSize(4);
            index.TrimPages(false);
            // Back to a few leaves after the scan's leaf, which no longer
            // lies in the cache: its page object now holds another leaf.
            constexpr int kWalked = kRows - kBefore - 300;
            other->Last();
            Seen back;
            Walk(*other, false, back, kWalked);
            ASSERT_EQ(back.names.size(), static_cast<std::size_t>(kWalked));
            break;
        }
        case Between::IndexChanged: {
            cursor->SetIndexNumber(0);
            Seen byId;
            cursor->First();
            Walk(*cursor, true, byId, 3);
            cursor->SetIndexName("ByName");
            const auto key = testing::RecordOf(*cursor, {0, seen.names.back()});
            std::vector<std::uint8_t> record(cursor->GetRecordSize());
            ASSERT_TRUE(cursor->FindKey({key}, false, record));
            break;
        }
        case Between::OtherProcessAddsKeys: {
            ASSERT_EQ(testing::ExitStatusInChild([&] {
                          EngineSession session(dir_.Path());
                          auto other = session.OpenCursor("PEOPLE");
                          for (const std::string& name : NewNames()) Insert(*other, name);
                          return 0;
                      }),
                      0);
            const std::vector<std::string> names = NewNames();
            rest.insert(rest.end(), names.begin(), names.end());
            std::sort(rest.begin(), rest.end());
            break;
        }
    }
    Seen after;
    Walk(*cursor, true, after);
    EXPECT_EQ(after.names, rest);
    // And back over the whole index: every new key sorts after the scan's record.
    Seen back;
    Walk(*cursor, false, back, 2 * kRows);
    std::vector<std::string> all = seen.names;
    all.insert(all.end(), rest.begin(), rest.end());
    std::reverse(all.begin(), all.end());
    EXPECT_EQ(back.names, all);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeafFoundAgain,
                         ::testing::Values(Between::OtherCursorAddsKeys,
                                           Between::OtherCursorDeletesKeys, Between::LeafEvicted,
                                           Between::IndexChanged, Between::OtherProcessAddsKeys));

}  // namespace
}  // namespace lks::tablestore
