/*
 * Exercises optimizing, altering and copying a table through TDataCursor, on real files in a
 * scratch directory. The fixture fills PEOPLE, a test runs one operation on a cursor it has not
 * opened (copying starts from an open one), and a fresh cursor then reads back what is on disk.
 * Two directories are shared by a test: one holds the tables, the other is the engine's private
 * directory. Failure tests throw from a step or progress handler and compare file snapshots taken
 * before and after. Cursors are exclusive, so an open one is released before the table is opened
 * again.
 */
#include "cursor_support.h"
#include "files_support.h"
#include "table_definition_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

namespace lks::tablestore {
namespace {

using testing::Changed;
using testing::EngineCode;
using testing::EngineSession;
using testing::Field;
using testing::Index;
using testing::InsertPerson;
using testing::IntField;
using testing::kCity;
using testing::kId;
using testing::kN;
using testing::kName;
using testing::kNotes;
using testing::PeopleDefinition;
using testing::PeopleRow;
using testing::ReadPeople;
using testing::RecordOf;
using testing::Row;
using testing::ScratchDir;
using testing::Snapshot;
using testing::SnapshotOf;
using testing::TextField;
using Step = TDataCursor::RebuildStep;

// Dropping the bytes lets a test state which files exist without fixing their contents.
std::set<std::string> NamesOf(const Snapshot& files) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : files) names.insert(name);
    return names;
}

class TableRestructureTest : public ::testing::Test {
  protected:
    // With the private directory apart from the tables, a leftover work file shows up in work_,
    // and snapshots of dir_ hold the table's own files.
    void SetUp() override { engine_.Session().SetPrivateDirectory(work_.Path()); }

    // The cursor comes back closed but set to exclusive, which is the state the tests call
    // CreateTable, OptimizeTable, AlterTable and RepairTable in.
    std::unique_ptr<TDataCursor> NewCursor(std::string_view name = "PEOPLE") {
        auto cursor = std::make_unique<TDataCursor>(engine_.Directory());
        cursor->SetTableName(name);
        cursor->SetExclusive(true);
        return cursor;
    }

    std::unique_ptr<TDataCursor> Open(std::string_view name = "PEOPLE") {
        auto cursor = NewCursor(name);
        cursor->Open();
        return cursor;
    }

    // Creates PEOPLE with the rows (ID, name, city, n, notes), some deleted.
    void CreatePeople(const std::vector<PeopleRow>& rows, const std::vector<int>& deleteAt = {}) {
        // The temporary cursor is gone at the end of this statement, before Open() asks for the
        // table exclusively.
        NewCursor()->CreateTable(PeopleDefinition(), true);
        auto cursor = Open();
        cursor->SetKeepAutoIncValues(true);
        for (const PeopleRow& p : rows) InsertPerson(*cursor, p);
        // Natural order makes the numbers in deleteAt physical positions instead of positions in
        // an index.
        cursor->SetIndexNumber(TDataCursor::kNaturalOrder);
        // Callers pass at most one position; with several, each number would be applied to the
        // table as the earlier deletes left it.
        for (int at : deleteAt) {
            std::vector<std::uint8_t> record(cursor->GetRecordSize());
            cursor->SetRecordNumber(at);
            // The record is read into the buffer first because DeleteRecord is handed that image.
            // A failed ASSERT leaves only this helper, and the calling test goes on.
            ASSERT_EQ(cursor->GetCurrentRecord(record), 0);
            cursor->DeleteRecord(record);
        }
    }

    // Every record in natural (physical) order.
    std::vector<PeopleRow> Records(std::string_view table = "PEOPLE") {
        // The temporary cursor lives until the rows are read and is then destroyed, so the table
        // is free again when the caller gets the vector.
        return ReadPeople(*Open(table));
    }

    // Austin and Boston occur twice, which gives the sorting tests ties and the unique index tests
    // repeats. The notes mix a 1500-byte value, short ones and empty ones.
    const std::vector<PeopleRow> kRows = {
        {0, "Cid", "Camden", 3, "third"}, {0, "Ann", "Austin", 1, std::string(1500, 'a')},
        {0, "Bob", "Boston", 2, ""},      {0, "Dee", "Austin", 4, "fourth"},
        {0, "Eve", "Boston", 5, ""},
    };

    ScratchDir dir_;
    ScratchDir work_;
    // Declared last because it is built from dir_'s path; being destroyed first, it also ends the
    // session before the scratch directories go.
    EngineSession engine_{dir_.Path()};
};

TEST_F(TableRestructureTest, OptimizeRewritesInIndexOrderAndKeepsBackups) {
    CreatePeople(kRows, {2});
    const std::vector<PeopleRow> before = Records();
    auto cursor = NewCursor();
    std::vector<int> percents;
    cursor->SetOptimizeProgressHandler(
        [&](std::int32_t, int percent) { percents.push_back(percent); });
    cursor->OptimizeTable("ByCity", false);
    // Four records are left after the delete, so each one adds 25 percent.
    EXPECT_EQ(percents, (std::vector<int>{25, 50, 75, 100}));

    // Ties must keep their physical order, hence the stable sort. Without the second row the
    // cities are Camden, Boston, Austin, Boston, so the names Cid, Bob, Dee, Eve become Dee, Bob,
    // Eve, Cid.
    std::vector<PeopleRow> expected = before;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const PeopleRow& a, const PeopleRow& b) { return a.city < b.city; });
    EXPECT_EQ(Records(), expected);
    // Passing false for the second argument keeps the old files: each of the three table files has
    // a backup beside it.
    EXPECT_EQ(NamesOf(SnapshotOf(dir_.Path())),
              (std::set<std::string>{"PEOPLE.DAT", "PEOPLE.IDX", "PEOPLE.BLB", "PEOPLE.DBK",
                                     "PEOPLE.IBK", "PEOPLE.BBK"}));
    EXPECT_TRUE(SnapshotOf(work_.Path()).empty());
    auto opened = Open();
    // The slot of the deleted record is gone from the file, yet the last ID stays 5, so the
    // rewrite does not restart the numbering.
    EXPECT_EQ(opened->GetPhysicalRecordCount(), 4);
    EXPECT_EQ(opened->GetLastRecordId(), 5);
    EXPECT_EQ(EngineCode([&] { NewCursor("OTHER")->OptimizeTable("", true); }), 11010);
}

TEST_F(TableRestructureTest, AFailedOptimizeLeavesTheTableAsItWas) {
    CreatePeople(kRows, {4});
    // Taken once for all the runs below: every failure has to restore the table fully, or the next
    // comparison fails as well.
    const Snapshot before = SnapshotOf(dir_.Path());
    const std::vector<PeopleRow> records = Records();
    for (Step failing :
         {Step::CopyRecords, Step::CloseWorkTable, Step::MoveTableAside, Step::MoveWorkTableIn}) {
        for (bool noBackup : {false, true}) {
            auto cursor = NewCursor();
            // The handler throws at one chosen step and lets the others pass, so each of the four
            // steps is tried with and without a backup, eight runs in all.
            cursor->SetRebuildStepHandler([&](Step step) {
                if (step == failing) throw std::runtime_error("injected");
            });
            EXPECT_THROW(cursor->OptimizeTable("ByCity", noBackup), std::runtime_error);
            EXPECT_EQ(Changed(SnapshotOf(dir_.Path()), before), std::set<std::string>{})
                << static_cast<int>(failing);
            EXPECT_TRUE(SnapshotOf(work_.Path()).empty()) << static_cast<int>(failing);
            EXPECT_EQ(Records(), records);
        }
    }
    // Stopped by a failing progress call in the middle of the walk.
    auto cursor = NewCursor();
    // Four records are left, so throwing at the second leaves the copy half done.
    cursor->SetOptimizeProgressHandler([](std::int32_t n, int) {
        if (n == 2) throw std::runtime_error("injected");
    });
    EXPECT_THROW(cursor->OptimizeTable("", true), std::runtime_error);
    EXPECT_EQ(Changed(SnapshotOf(dir_.Path()), before), std::set<std::string>{});
    EXPECT_TRUE(SnapshotOf(work_.Path()).empty());

    // Once the new table is in place, a backup that cannot go is only left.
    cursor = NewCursor();
    // The exception must not come out of OptimizeTable here, since that would fail the test. The
    // first city being Austin, where the old table began with Camden, shows that the new table is
    // the one in use.
    cursor->SetRebuildStepHandler([](Step step) {
        if (step == Step::DropBackup) throw std::runtime_error("injected");
    });
    cursor->OptimizeTable("ByCity", true);
    EXPECT_EQ(Records().size(), records.size());
    EXPECT_EQ(Records().front().city, "Austin");
}

TEST_F(TableRestructureTest, RenamingAFieldOnlyRewritesTheDefinitions) {
    CreatePeople(kRows);
    TableDefinition d = PeopleDefinition();
    // Names and the description change while field types, sizes and order stay, so the stored
    // records still fit the definition.
    d.fields[1].name = "FULLNAME";
    d.indexes[1].name = "Towns";
    d.description = "renamed";
    int progress = 0;
    auto cursor = NewCursor();
    cursor->SetRestructureProgressHandler([&](std::int32_t, int) { ++progress; });
    cursor->AlterTable(d, true);
    // The progress handler was not called once, which shows that no records were walked.
    EXPECT_EQ(progress, 0);
    auto opened = Open();
    EXPECT_EQ(opened->GetTableFieldDef(2).name, "FULLNAME");
    // The index was named "Towns"; the lower-case spelling checks that the lookup ignores case.
    opened->SetIndexName("towns");
    EXPECT_EQ(opened->GetDescription(), "renamed");
    opened.reset();
    EXPECT_EQ(Records().size(), kRows.size());
}

TEST_F(TableRestructureTest, AddingAFieldCarriesEveryValueOver) {
    CreatePeople(kRows, {3});
    const std::vector<PeopleRow> before = Records();
    TableDefinition d = PeopleDefinition();
    // PHONE goes in as the third field under number 9, and the new index refers to it by that 9.
    // The alter renumbers by position, so PHONE reads back as number 3 and CITY moves from field 3
    // to field 4.
    d.fields.insert(d.fields.begin() + 2, Field(9, "PHONE", FieldType::String, 20));
    d.indexes.push_back(Index("ByPhone", {9}));
    auto cursor = NewCursor();
    cursor->AlterTable(d, false);
    auto opened = Open();
    EXPECT_EQ(opened->GetFieldCount(), 6);
    EXPECT_EQ(opened->GetTableFieldDef(3).name, "PHONE");
    EXPECT_EQ(opened->GetTableFieldDef(3).number, 3);
    opened->SetIndexName("ByPhone");
    // No record has a phone yet, but all four are still reached through the index: NULL keys are
    // entered too.
    EXPECT_EQ(opened->GetRecordCount(), 4);
    opened->SetIndexName("ByCity");
    std::vector<std::uint8_t> record(opened->GetRecordSize());
    opened->First();
    ASSERT_EQ(opened->GetNextRecord(record), 0);
    EXPECT_EQ(TextField(*opened, 4, record), "Austin");
    // A new field without a default starts as NULL, not as an empty string.
    EXPECT_FALSE(TextField(*opened, 3, record).has_value());
    opened.reset();
    EXPECT_TRUE(SnapshotOf(dir_.Path()).contains("PEOPLE.DBK"));
    EXPECT_TRUE(SnapshotOf(work_.Path()).empty());
    // Same IDs, names and notes in the same physical order.
    auto after = Open();
    std::vector<std::uint8_t> image(after->GetRecordSize());
    // Both lists are in physical order, so they can be compared pair by pair; a rebuild that
    // reordered records would fail on the first ID that differs.
    after->SetIndexNumber(TDataCursor::kNaturalOrder);
    after->First();
    for (const PeopleRow& p : before) {
        ASSERT_EQ(after->GetNextRecord(image), 0);
        EXPECT_EQ(ReadInt32(image.data() + kRecordIdOffset), p.id);
        EXPECT_EQ(TextField(*after, 2, image), p.name);
    }
}

TEST_F(TableRestructureTest, LossesAreAskedAboutWithTheirReasons) {
    // The cities are picked for the conversion to integer: "12" converts, "x7" does not, and the
    // empty one has nothing to convert.
    CreatePeople({{0, "Ann", "12", 1, ""}, {0, "Bob", "x7", 2, ""}, {0, "Cid", "", 3, ""}});
    struct Asked {
        int reason;
        std::string name;
        bool operator==(const Asked&) const = default;
    };
    // CITY becomes an integer (one value does not convert); N goes.
    TableDefinition d = PeopleDefinition();
    d.fields[2] = Field(3, "CITY", FieldType::Integer);
    d.fields.erase(d.fields.begin() + 3);
    // ByCity is left out of the new definition, so only the unnamed index on ID remains.
    d.indexes = {Index("", {kId})};
    std::vector<Asked> asked;
    auto cursor = NewCursor();
    // The handler leaves both flags alone, which lets the alter go on after each question.
    cursor->SetDataLostHandler([&](int reason, std::string_view name, bool&, bool&) {
        asked.push_back({reason, std::string(name)});
    });
    cursor->AlterTable(d, true);
    // Questions come record by record: the first record loses N, the second fails on CITY and then
    // loses N, the third loses N. The same dropped field is therefore asked about three times.
    EXPECT_EQ(asked, (std::vector<Asked>{{3, "N"}, {4, "CITY"}, {3, "N"}, {3, "N"}}));
    auto opened = Open();
    opened->SetIndexNumber(TDataCursor::kNaturalOrder);
    std::vector<std::uint8_t> record(opened->GetRecordSize());
    std::vector<std::optional<std::int32_t>> cities;
    opened->First();
    while (opened->GetNextRecord(record) == 0) cities.push_back(IntField(*opened, 3, record));
    // A value that does not convert is stored as 0, while an empty one becomes NULL, so the two
    // cases stay distinguishable.
    EXPECT_EQ(cities, (std::vector<std::optional<std::int32_t>>{12, 0, std::nullopt}));
    opened.reset();

    // Don't ask again: one question for the whole table.
    TableDefinition less = d;
    less.fields.erase(less.fields.begin() + 1);
    asked.clear();
    cursor->SetDataLostHandler([&](int reason, std::string_view name, bool& dontAsk, bool&) {
        asked.push_back({reason, std::string(name)});
        // Dropping NAME would bring one question for each of the three records; setting the flag
        // on the first silences the other two.
        dontAsk = true;
    });
    cursor->AlterTable(less, true);
    EXPECT_EQ(asked, (std::vector<Asked>{{3, "NAME"}}));
    EXPECT_EQ(Open()->GetFieldCount(), 3);
}

TEST_F(TableRestructureTest, NewFieldsStartFromTheirDefaultsAndRequiredOnesAreChecked) {
    CreatePeople({{0, "Ann", "Austin", 1, ""}, {0, "Bob", "", 2, ""}});
    TableDefinition d = PeopleDefinition();
    FieldDescriptor phone = Field(9, "PHONE", FieldType::String, 20);
    // The default is filled in before the required check, so existing records pass it and no
    // question is asked.
    phone.defaultValue = "none";
    phone.required = true;
    d.fields.push_back(phone);
    // A NULL value keeps the new default.
    d.fields[2].defaultValue = "Nowhere";
    std::vector<std::pair<int, std::string>> asked;
    auto cursor = NewCursor();
    cursor->SetDataLostHandler([&](int reason, std::string_view name, bool&, bool&) {
        asked.emplace_back(reason, std::string(name));
    });
    cursor->AlterTable(d, true);
    EXPECT_TRUE(asked.empty());
    {
        auto opened = Open();
        opened->SetIndexNumber(TDataCursor::kNaturalOrder);
        std::vector<std::uint8_t> record(opened->GetRecordSize());
        std::vector<std::string> values;
        opened->First();
        // A NULL would show as "-". Bob's empty city counts as NULL and takes the new default,
        // while Ann keeps Austin.
        while (opened->GetNextRecord(record) == 0)
            values.push_back(TextField(*opened, 3, record).value_or("-") + "/" +
                             TextField(*opened, 6, record).value_or("-"));
        EXPECT_EQ(values, (std::vector<std::string>{"Austin/none", "Nowhere/none"}));
    }

    // A required field without a default refuses every record: validity, with its name
    // (PHONE goes again).
    FieldDescriptor fax = Field(10, "FAX", FieldType::String, 20);
    fax.required = true;
    TableDefinition strict = PeopleDefinition();
    strict.fields.push_back(fax);
    // The cursor still carries the handler set above, and asked is still empty, so the list below
    // belongs to this call alone.
    cursor->AlterTable(strict, true);
    const std::pair<int, std::string> dropped{TDataCursor::kFieldDropped, "PHONE"};
    const std::pair<int, std::string> refused{TDataCursor::kValidityCheck, "FAX"};
    // Each of the two records brings two questions: PHONE is lost first, then the empty FAX fails
    // the check.
    EXPECT_EQ(asked,
              (std::vector<std::pair<int, std::string>>{dropped, refused, dropped, refused}));
    // Going on after a validity question does not keep the record: it is left out, and here that
    // empties the table.
    EXPECT_EQ(Open()->GetRecordCount(), 0);
}

TEST_F(TableRestructureTest, AStopLeavesTheTableAsItWas) {
    CreatePeople(kRows);
    const Snapshot before = SnapshotOf(dir_.Path());
    TableDefinition d = PeopleDefinition();
    d.fields.erase(d.fields.begin() + 3);
    auto cursor = NewCursor();
    // Clearing the last flag stops the alter at the first question. AlterTable then returns
    // normally, without an exception.
    cursor->SetDataLostHandler([](int, std::string_view, bool&, bool& go) { go = false; });
    cursor->AlterTable(d, false);
    EXPECT_EQ(Changed(SnapshotOf(dir_.Path()), before), std::set<std::string>{});
    EXPECT_TRUE(SnapshotOf(work_.Path()).empty());

    // A unique index over repeated cities, stopped at the first repeat.
    TableDefinition unique = PeopleDefinition();
    // The first stop changed nothing, so the same cursor and snapshot serve again. Dee, the fourth
    // row, is the first to repeat a city.
    unique.indexes[1].unique = true;
    cursor->AlterTable(unique, false);
    EXPECT_EQ(Changed(SnapshotOf(dir_.Path()), before), std::set<std::string>{});
}

TEST_F(TableRestructureTest, AUniqueIndexKeepsTheFirstOfEachKey) {
    CreatePeople(kRows);
    TableDefinition d = PeopleDefinition();
    d.indexes[1].unique = true;
    std::vector<std::string> asked;
    auto cursor = NewCursor();
    cursor->SetDataLostHandler([&](int reason, std::string_view name, bool&, bool&) {
        EXPECT_EQ(reason, 1);
        asked.emplace_back(name);
    });
    cursor->AlterTable(d, true);
    // Dee repeats Austin and Eve repeats Boston, so there is one question for each, carrying the
    // name of the index and not of a field.
    EXPECT_EQ(asked, (std::vector<std::string>{"ByCity", "ByCity"}));
    std::vector<std::string> names;
    for (const PeopleRow& p : Records()) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Cid", "Ann", "Bob"}));
    EXPECT_EQ(Open()->GetRecordCount(), 3);
    // The alter was told to keep no backup, so no old index file may remain.
    EXPECT_FALSE(SnapshotOf(dir_.Path()).contains("PEOPLE.IBK"));
}

TEST_F(TableRestructureTest, AFailedRestructureLeavesTheTableAsItWas) {
    CreatePeople(kRows, {1});
    const Snapshot before = SnapshotOf(dir_.Path());
    TableDefinition rebuild = PeopleDefinition();
    // A changed field size forces the records to be rewritten, whereas the second definition only
    // adds an index. Each definition is paired below with the steps its own path goes through.
    rebuild.fields[1].size = 30;
    TableDefinition reindex = PeopleDefinition();
    reindex.indexes.push_back(Index("ByName", {kName}));
    const std::pair<Step, const TableDefinition*> cases[] = {
        {Step::CopyRecords, &rebuild},    {Step::CloseWorkTable, &rebuild},
        {Step::MoveTableAside, &rebuild}, {Step::MoveWorkTableIn, &rebuild},
        {Step::BuildIndexes, &reindex},   {Step::StoreDefinitions, &reindex},
    };
    for (const auto& [failing, d] : cases) {
        {
            auto cursor = NewCursor();
            cursor->SetRebuildStepHandler([&](Step step) {
                if (step == failing) throw std::runtime_error("injected");
            });
            // Whether the exception comes out is not checked; the test rests on the files being
            // unchanged.
            try {
                cursor->AlterTable(*d, false);
            } catch (const std::runtime_error&) {
            }
            EXPECT_EQ(Changed(SnapshotOf(dir_.Path()), before), std::set<std::string>{})
                << static_cast<int>(failing);
            EXPECT_TRUE(SnapshotOf(work_.Path()).empty());
            // One index means ByCity alone: ByName must not have been left in the definitions.
            EXPECT_EQ(Open()->GetIndexCount(), 1);
        }
    }
}

TEST_F(TableRestructureTest, CopyTakesEveryActiveRecordWithItsId) {
    CreatePeople(kRows, {2});
    const std::vector<PeopleRow> before = Records();
    auto cursor = Open();
    // The active index must not affect the copy, which is compared in physical order at the end.
    cursor->SetIndexName("ByCity");
    std::vector<int> progress;
    cursor->SetCopyProgressHandler([&](std::int32_t n, int) { progress.push_back(n); });
    // The two calls differ in their flag: the first copy gets the indexes, the second neither a
    // primary nor a secondary one.
    cursor->CopyTable(work_.File("COPY.dat"), true);
    cursor->CopyTable(dir_.File("BARE"), false);
    // Each copy counts to 5 although four records are active, which matches the five rows first
    // inserted.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    cursor.reset();

    // A cursor finds tables by name in its session's directory, so the copy in work_ needs a
    // session of its own.
    EngineSession other(work_.Path());
    auto copy = std::make_unique<TDataCursor>(other.Directory());
    copy->SetTableName("COPY");
    copy->Open();
    EXPECT_EQ(copy->GetIndexCount(), 1);
    EXPECT_EQ(copy->GetLastRecordId(), 5);
    copy.reset();
    auto bare = Open("BARE");
    EXPECT_TRUE(bare->GetNoPrimaryIndex());
    EXPECT_EQ(bare->GetIndexCount(), 0);
    bare.reset();
    EXPECT_EQ(Records("BARE"), before);
}

TEST_F(TableRestructureTest, EveryRecordsBlobIsCarriedOver) {
    // More records with BLOBs than a cursor may hold open at once.
    std::vector<PeopleRow> rows;
    // The notes grow from 10 bytes to 901 and the letter changes from row to row, so a BLOB
    // attached to the wrong record shows up in the comparison.
    for (int i = 0; i < 100; ++i)
        rows.push_back({0, "P" + std::to_string(i), "C", i, std::string(10 + i * 9, 'a' + i % 26)});
    CreatePeople(rows);
    const std::vector<PeopleRow> before = Records();
    NewCursor()->OptimizeTable("", true);
    EXPECT_EQ(Records(), before);
    TableDefinition d = PeopleDefinition();
    // The new size of NAME makes the alter rewrite every record, so the BLOBs are carried over a
    // second time by a different operation.
    d.fields[1].size = 20;
    NewCursor()->AlterTable(d, true);
    EXPECT_EQ(Records(), before);
}

}  // namespace
}  // namespace lks::tablestore

namespace lks::tablestore {
namespace {

// The record IDs in physical order.
std::vector<std::int32_t> RecordIds(TDataCursor& cursor) {
    // Reads the ID from the record image itself, so it works for tables without an ID field. The
    // cursor is left in natural order.
    std::vector<std::int32_t> ids;
    std::vector<std::uint8_t> image(cursor.GetRecordSize());
    cursor.SetIndexNumber(TDataCursor::kNaturalOrder);
    cursor.First();
    while (cursor.GetNextRecord(image) == 0)
        ids.push_back(ReadInt32(image.data() + kRecordIdOffset));
    return ids;
}

TEST_F(TableRestructureTest, ATableWithoutAnAutoIncrementFieldKeepsItsRecordIds) {
    TableDefinition d;
    d.fields = {Field(1, "N", FieldType::Integer), Field(2, "NAME", FieldType::String, 8)};
    NewCursor("PLAIN")->CreateTable(d, true);
    {
        auto cursor = Open("PLAIN");
        std::vector<std::uint8_t> record(cursor->GetRecordSize());
        for (std::int32_t n : {10, 20, 30}) {
            // The buffer is used again for each insert; clearing it keeps values of the previous
            // record out. NAME is never set.
            cursor->ClearRecordBuffer(record);
            std::uint8_t value[4];
            std::memcpy(value, &n, sizeof value);
            cursor->SetFieldValue(1, record, std::span<const std::uint8_t>(value));
            cursor->InsertRecord(record);
        }
        cursor->SetRecordNumber(1);
        ASSERT_EQ(cursor->GetCurrentRecord(record), 0);
        cursor->DeleteRecord(record);
    }
    // Runs a repair and takes exactly two log lines as a table with nothing to report. With more,
    // each line becomes a test failure, so the log shows what was found.
    const auto verifies = [&](std::string_view table) {
        auto cursor = NewCursor(table);
        std::vector<std::string> lines;
        cursor->SetRepairLogHandler([&](std::string_view line) { lines.emplace_back(line); });
        cursor->RepairTable(true, false);
        if (lines.size() == 2) return true;
        for (const std::string& line : lines) ADD_FAILURE() << line;
        return false;
    };
    d.fields.push_back(Field(3, "EXTRA", FieldType::Integer));
    d.lastRecordId = -1;
    NewCursor("PLAIN")->AlterTable(d, true);
    // Record 1 was deleted. A rebuild that handed out new IDs would give 1 and 2 here.
    EXPECT_EQ(RecordIds(*Open("PLAIN")), (std::vector<std::int32_t>{2, 3}));
    EXPECT_TRUE(verifies("PLAIN"));
    NewCursor("PLAIN")->OptimizeTable("", true);
    EXPECT_EQ(RecordIds(*Open("PLAIN")), (std::vector<std::int32_t>{2, 3}));
    EXPECT_TRUE(verifies("PLAIN"));
    Open("PLAIN")->CopyTable(dir_.Path() + "COPY", false);
    auto copy = Open("COPY");
    EXPECT_EQ(RecordIds(*copy), (std::vector<std::int32_t>{2, 3}));
    // The last ID is carried into the copy too: 3, although only two records are there.
    EXPECT_EQ(copy->GetLastRecordId(), 3);
    copy.reset();
    EXPECT_TRUE(verifies("COPY"));
}

}  // namespace
}  // namespace lks::tablestore
