/*
 * Checks the sorter that rewrites a table's records in a requested order, optionally dropping
 * repeats or folding groups. Small tables are sorted through the cursor and must stay in memory; a
 * table too big for the record cache is sorted by a TableSorter set up directly on the cursor's
 * files. Either way the tests read the result in physical order. The session's private directory,
 * where run files would go, must be empty afterwards, also when a callback throws.
 */
#include "tablestore/table_sorter.h"

#include "cursor_support.h"
#include "files_support.h"
#include "table_definition_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace lks::tablestore {
namespace {

using testing::EngineSession;
using testing::Field;
using testing::Index;
using testing::InsertPerson;
using testing::PeopleDefinition;
using testing::PeopleRow;
using testing::ReadPeople;
using testing::ScratchDir;

class TableSorterTest : public ::testing::Test {
  protected:
    void SetUp() override { engine_.Session().SetPrivateDirectory(runs_.Path()); }

    std::unique_ptr<TDataCursor> Create(TableDefinition d = PeopleDefinition()) {
        // The definition is taken by value, so the caller's copy keeps its indexes. The one put
        // here is unnamed and has no fields.
        d.indexes = {Index("", {})};
        auto cursor = std::make_unique<TDataCursor>(engine_.Directory());
        cursor->SetTableName("RESULT");
        cursor->SetExclusive(true);
        cursor->CreateTable(d, true);
        cursor->Open();
        return cursor;
    }

    static std::vector<std::string> Names(TDataCursor& cursor) {
        std::vector<std::string> names;
        for (const PeopleRow& p : ReadPeople(cursor)) names.push_back(p.name);
        return names;
    }

    bool NoRunFiles() const { return std::filesystem::is_empty(runs_.Path()); }

    ScratchDir dir_;
    ScratchDir runs_;
    // Built from dir_'s path, so it has to stay behind the directories in this list.
    EngineSession engine_{dir_.Path()};
};

TEST_F(TableSorterTest, CachedRecordsSortInMemoryAndEqualKeysKeepTheirOrder) {
    auto cursor = Create();
    const char* cities[] = {"Camden", "Austin", "Boston", "Austin", "Camden",
                            "Boston", "Austin", "Denver", "Boston", "Austin"};
    for (int i = 0; i < 10; ++i)
        InsertPerson(*cursor, {0, "P" + std::to_string(i), cities[i], i, ""});
    SortRequest request;
    request.fields = {{testing::kCity, false}};
    cursor->SortRecords(request);
    // Austin was inserted as P1, P3, P6, P9, and the equal keys keep that order; Boston, Camden
    // and Denver follow in the same way.
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"P1", "P3", "P6", "P9", "P2", "P5", "P8",
                                                        "P0", "P4", "P7"}));
    // True means descending. N rises with the insert order, so sorting both fields downwards gives
    // the exact reverse of the first result.
    request.fields = {{testing::kCity, true}, {testing::kN, true}};
    cursor->SortRecords(request);
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"P7", "P4", "P0", "P8", "P5", "P2", "P9",
                                                        "P6", "P3", "P1"}));
    EXPECT_EQ(cursor->GetRecordCount(), 10);
    EXPECT_TRUE(NoRunFiles());
}

TEST_F(TableSorterTest, DistinctDropsRepeatsAndCutsTheFile) {
    auto cursor = Create();
    for (const char* name : {"B", "A", "B", "C", "A"}) InsertPerson(*cursor, {0, name, "X", 1, ""});
    SortRequest request;
    // All five records share city X, so the name alone decides what is a repeat: B, A, B, C, A
    // leaves three.
    request.fields = {{testing::kName, false}, {testing::kCity, false}};
    request.distinct = true;
    cursor->SortRecords(request);
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(cursor->GetPhysicalRecordCount(), 3);
    EXPECT_EQ(cursor->GetRecordCount(), 3);
    const std::int64_t size = std::filesystem::file_size(dir_.File("RESULT.DAT"));
    // The file must end right after the third record; marking the repeats as deleted would leave
    // it longer.
    EXPECT_EQ(size, cursor->Table().DataFile().RecordsOrigin() + 3 * cursor->GetRecordSize());
    // Inserting after the cut shows that the open cursor knows the new end of the file: D lands
    // behind C.
    InsertPerson(*cursor, {0, "D", "X", 1, ""});
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(TableSorterTest, GroupsFoldIntoOneRecordEach) {
    auto cursor = Create();
    // The names follow i % 3, so G1 gets 1 and 4, G2 gets 2 and 5, and G0 gets 3 and 6.
    for (int i = 1; i <= 6; ++i)
        InsertPerson(*cursor, {0, "G" + std::to_string(i % 3), "X", i, ""});
    const FieldDescriptor n = cursor->GetTableFieldDef(testing::kN);
    SortRequest request;
    request.fields = {{testing::kName, false}};
    std::vector<std::string> calls;
    // Called once per record. On the first of a group the target already holds that record, so
    // nothing needs adding; later ones add their N to it. The value starts one byte after the
    // field's offset.
    request.group.aggregate = [&](bool first, std::span<const std::uint8_t> source,
                                  std::span<std::uint8_t> target) {
        calls.push_back(first ? "first" : "add");
        if (!first)
            WriteInt32(target.data() + n.offset + 1, ReadInt32(target.data() + n.offset + 1) +
                                                         ReadInt32(source.data() + n.offset + 1));
    };
    request.group.having = [&](std::span<const std::uint8_t> record) {
        // The sums are 9 for G0, 5 for G1 and 7 for G2, so only G1 is dropped; its 5 sits right on
        // the limit.
        return ReadInt32(record.data() + n.offset + 1) > 5;
    };
    cursor->SortRecords(request);
    EXPECT_EQ(calls.size(), 6u);
    const std::vector<PeopleRow> people = ReadPeople(*cursor);
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].name, "G0");
    EXPECT_EQ(people[0].n, 3 + 6);
    EXPECT_EQ(people[1].name, "G2");
    EXPECT_EQ(people[1].n, 2 + 5);

    // Refusing every group must leave an empty file, not one with deleted records.
    request.group.having = [](std::span<const std::uint8_t>) { return false; };
    cursor->SortRecords(request);
    EXPECT_EQ(cursor->GetRecordCount(), 0);
    EXPECT_EQ(cursor->GetPhysicalRecordCount(), 0);
}

// 20,000 records of 200 bytes: more than the record cache holds.
class ExternalSortTest : public TableSorterTest {
  protected:
    void SetUp() override {
        // The base class sets the private directory, which the sorter needs for its run files.
        TableSorterTest::SetUp();
        TableDefinition d;
        d.fields = {Field(1, "ID", FieldType::Integer, 0, FieldSubtype::AutoIncrement),
                    Field(2, "K", FieldType::Integer), Field(3, "PAD", FieldType::String, 184)};
        cursor_ = Create(d);
        // The buffers of 200 bytes here and in the tests depend on this size.
        ASSERT_EQ(cursor_->GetRecordSize(), 200);
        std::vector<std::uint8_t> record(200);
        for (std::int32_t i = 0; i < kCount; ++i) {
            cursor_->ClearRecordBuffer(record);
            // 7919 shares no factor with 1000, so each key from 0 to 999 occurs 20 times, well
            // scattered: 0, 919, 838 and so on. The largest product, about 158 million, fits in 32
            // bits.
            const std::int32_t k = (i * 7919) % 1000;
            cursor_->SetTableFieldValue(2, record,
                                        std::span(reinterpret_cast<const std::uint8_t*>(&k), 4));
            cursor_->InsertRecord(record, false);
        }
    }

    TableSorter Sorter() {
        // The sorter works on the files of the cursor's open table, so the cursor has to stay open
        // while it is used.
        TDataTable& table = cursor_->Table();
        return TableSorter(table.DataFile(), table.IndexFile(), table.Layout(),
                           TableLanguage::Ansi(), runs_.Path());
    }

    static constexpr std::int32_t kCount = 20000;
    std::unique_ptr<TDataCursor> cursor_;
};

TEST_F(ExternalSortTest, RunFilesSortAndGoAway) {
    TableSorter sorter = Sorter();
    SortRequest request;
    request.fields = {{2, false}};
    sorter.Sort(request);
    EXPECT_EQ(sorter.RunCount(), 3);
    // The sorter is still alive here, so the run files must have been removed by Sort itself and
    // not by a destructor.
    EXPECT_TRUE(NoRunFiles());
    // The records were moved without the cursor taking part, so it has to catch up before reading.
    cursor_->Refresh();
    std::vector<std::uint8_t> record(200);
    std::int32_t previousK = -1;
    std::int32_t previousId = 0;
    int count = 0;
    cursor_->SetIndexNumber(TDataCursor::kNaturalOrder);
    cursor_->First();
    while (cursor_->GetNextRecord(record) == 0) {
        const std::int32_t k = ReadInt32(record.data() + 10);
        const std::int32_t id = ReadInt32(record.data() + kRecordIdOffset);
        // IDs rose with the inserts, so rising IDs within one key show that equal keys keep their
        // order even across run files. Starting at -1 lets key 0 pass.
        ASSERT_TRUE(k > previousK || (k == previousK && id > previousId)) << count;
        previousK = k;
        previousId = id;
        ++count;
    }
    EXPECT_EQ(count, kCount);
}

TEST_F(ExternalSortTest, RunFilesGoAlsoAfterAFailure) {
    TableSorter sorter = Sorter();
    SortRequest request;
    request.fields = {{2, false}};
    int calls = 0;
    request.group.aggregate = [&](bool, std::span<const std::uint8_t>, std::span<std::uint8_t>) {
        // Throws after a quarter of the 20,000 records, with the sort still under way.
        if (++calls == 5000) throw std::runtime_error("injected");
    };
    EXPECT_THROW(sorter.Sort(request), std::runtime_error);
    EXPECT_TRUE(NoRunFiles());
}

}  // namespace
}  // namespace lks::tablestore
