/*
 * Covers the operations that work on a whole table: altering, emptying, deleting, copying,
 * optimizing and repairing it, and adding or deleting indexes. Most can be called on a closed
 * table; they then attach to its database for the length of the call and must let go of it
 * afterwards, also when they fail. Some also work on an open table, which must stay usable, while
 * others refuse one. Changes are checked by opening the table again and reading its columns in
 * index order.
 */
#include "dataset/dataset_error.h"
#include "dataset_support.h"
#include "tabledb/session.h"
#include "tabledb/table.h"
#include "tablestore/data_cursor.h"
#include "tablestore/engine_error.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lks::tabledb {
namespace {

using dataset::FieldType;
using dataset::IndexOption;
using dataset::Variant;
using testing::Column;
using testing::ErrorOf;

// Engine errors are told apart by number rather than text, and 0 means that nothing was raised.
// Exceptions of other kinds pass through, which keeps this apart from ErrorOf.
int EngineCodeOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const tablestore::ELksEngineError& e) {
        return e.Code();
    }
    return 0;
}

// The table starts out closed in each test, with four records whose N values are all different.
class TableMaintenanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::CreatePeople(dir_.Path(), {{"Smith", "Ann", "Paris", 3},
                                            {"Jones", "Bob", "Rome", 1},
                                            {"Brown", "Cid", "Paris", 2},
                                            {"Adams", "Dee", "Oslo", 5}});
        table_.SetTableName(dir_.Path() + "PEOPLE");
    }
    void TearDown() override {
        // The table is closed before the session stops, also when a test has left it open.
        table_.Close();
        Session().SetActive(false);
    }

    bool FileExists(std::string_view name) const {
        return std::filesystem::exists(dir_.Path() + std::string(name));
    }
    // Nothing of the table's database is held once an operation returns.
    void ExpectNothingHeld() {
        // Meant for a closed table only, since an open one rightly has a database. The two flags
        // are the table's own holds on it, and the pointer shows that the link itself is gone.
        EXPECT_FALSE(table_.DBFlagSet(DBFlag::ClosedTableWork));
        EXPECT_FALSE(table_.DBFlagSet(DBFlag::IndexDefs));
        EXPECT_EQ(table_.Database(), nullptr);
    }

    tablestore::testing::ScratchDir dir_;
    TLksTable table_;
};

// Turns PEOPLE into a new layout through the two definition lists, then checks that old data
// arrived under the new field names and that the version numbers were stored.
TEST_F(TableMaintenanceTest, AlterTableMapsFieldsByNumberAndSetsTheVersion) {
    TRestructureFieldDefs& fields = table_.RestructureFieldDefs();
    // The lists must hold the table's present layout before they are edited, because AlterTable
    // builds the new table from what they contain.
    table_.RestructureIndexDefs().Update();
    // Drop FIRST, widen CITY under a new name, add a new field at the end.
    fields.Delete(fields.IndexOf("FIRST"));
    // The field number, not the name, ties a new field to its old data. TOWN carries CITY's number
    // and so receives its values; the number has to be read while CITY is still in the list.
    TRestructureFieldDef town("TOWN", FieldType::String, 30, false, fields.Find("CITY").FieldNo);
    // TOWN goes in just ahead of CITY, which is then deleted, so the new field ends up in the old
    // one's place.
    fields.Insert(fields.IndexOf("CITY"), town);
    fields.Delete(fields.IndexOf("CITY"));
    // A number of 0 means that there is no old field to copy from, so REGION is empty in the
    // records.
    fields.Add({"REGION", FieldType::String, 10, false, 0});
    TRestructureIndexDefs& indexes = table_.RestructureIndexDefs();
    // This index names CITY, which no longer exists, so it has to go too. ByTown takes over its
    // role.
    indexes.Delete(indexes.IndexOf("ByCity"));
    indexes.Add({"ByTown", "TOWN;LAST", {}, 0});
    indexes.Add({"ByRegion", "REGION", {}, 0});

    std::vector<int> percents;
    table_.OnRestructureProgress = [&](TLksTable& sender, int, int percent) {
        EXPECT_EQ(&sender, &table_);
        percents.push_back(percent);
    };
    // The 2 and the 3 are the user version that is read back below. With the last argument true no
    // backup file stays behind.
    table_.AlterTable(0, 0, 2, 3, false, "", "People", 512, -1, true);
    ExpectNothingHeld();
    EXPECT_FALSE(percents.empty());
    EXPECT_FALSE(FileExists("PEOPLE.DBK"));

    EXPECT_EQ(table_.GetUserMajorVersion(), 2);
    EXPECT_EQ(table_.GetUserMinorVersion(), 3);
    table_.SetIndexName("ByTown");
    table_.Open();
    EXPECT_EQ(table_.FindField("FIRST"), nullptr);
    EXPECT_EQ(table_.FieldByName("TOWN").Size(), 30);
    // These are CITY's old values in the order of ByTown. The two rows for Paris are sorted by
    // last name, which puts Brown before Smith in the next check.
    EXPECT_EQ(Column(table_, "TOWN"), (std::vector<std::string>{"Oslo", "Paris", "Paris", "Rome"}));
    EXPECT_EQ(Column(table_, "LAST"),
              (std::vector<std::string>{"Adams", "Brown", "Smith", "Jones"}));
    EXPECT_TRUE(table_.FieldByName("REGION").IsNull());
}

// Two fields are dropped, so there are two occasions to ask about lost data. The first run refuses
// at the first question and the second run agrees and asks for no more; in both only FIRST is
// reported.
TEST_F(TableMaintenanceTest, ADataLostAnswerStopsTheRestructureOrStopsTheQuestions) {
    const auto dropNames = [this] {
        TRestructureFieldDefs& fields = table_.RestructureFieldDefs();
        // The updates come before the deletions, since IndexOf can only find fields that are in
        // the list.
        fields.Update();
        table_.RestructureIndexDefs().Update();
        fields.Delete(fields.IndexOf("FIRST"));
        fields.Delete(fields.IndexOf("NOTES"));
    };
    dropNames();
    std::vector<std::string> contexts;
    table_.OnDataLost = [&](TLksTable& sender, int cause, std::string_view context,
                            bool& continueWork, bool&) {
        EXPECT_EQ(&sender, &table_);
        EXPECT_EQ(cause, tablestore::TDataCursor::kFieldDropped);
        contexts.emplace_back(context);
        // Refusing here ends the restructure, so the question about NOTES is never reached.
        continueWork = false;
    };
    ErrorOf([&] { table_.AlterTable(0, 0, 1, 0, false, "", "", 512, -1, true); });
    ExpectNothingHeld();
    EXPECT_EQ(contexts, (std::vector<std::string>{"FIRST"}));
    // The table must be as it was, with its field and its values, not half converted.
    table_.Open();
    EXPECT_NE(table_.FindField("FIRST"), nullptr);
    EXPECT_EQ(Column(table_, "FIRST"), (std::vector<std::string>{"Ann", "Bob", "Cid", "Dee"}));
    table_.Close();

    contexts.clear();
    // The lists still lack the two fields deleted for the first run. Marking them as out of date
    // makes the updates in dropNames read the table again; otherwise FIRST would not be found.
    table_.RestructureFieldDefs().SetUpdated(false);
    table_.RestructureIndexDefs().SetUpdated(false);
    dropNames();
    table_.OnDataLost = [&](TLksTable&, int, std::string_view context, bool&, bool& stopAsking) {
        contexts.emplace_back(context);
        // Leaving the continue flag alone lets the work go on, so it arrives as true. NOTES is
        // then dropped without a question of its own.
        stopAsking = true;
    };
    table_.AlterTable(0, 0, 1, 0, false, "", "", 512, -1, true);
    EXPECT_EQ(contexts, (std::vector<std::string>{"FIRST"}));
    table_.Open();
    EXPECT_EQ(table_.FindField("FIRST"), nullptr);
    EXPECT_EQ(table_.FindField("NOTES"), nullptr);
    EXPECT_EQ(table_.RecordCount(), 4);
}

// The first half empties a closed table, the second an open one that has a data source attached.
TEST_F(TableMaintenanceTest, EmptyTableOpenOrClosed) {
    table_.EmptyTable();
    ExpectNothingHeld();
    table_.Open();
    EXPECT_EQ(table_.RecordCount(), 0);
    // Gives the second half a record to remove. The empty first value leaves the record number to
    // the table.
    table_.AppendRecord({Variant(), Variant("Kay"), Variant("Lu")});
    table_.Close();

    // Emptying needs the table to itself, so exclusive use is asked for while it is closed and
    // before it is opened again.
    table_.SetExclusive(true);
    table_.Open();
    int changes = 0;
    dataset::TDataSource source;
    source.SetDataSet(&table_);
    source.OnDataChange = [&](dataset::TDataSource&, dataset::TField*) { ++changes; };
    table_.EmptyTable();
    // Attached controls have to learn that their records are gone, so at least one change must be
    // reported.
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(table_.Eof());
    EXPECT_EQ(table_.RecordCount(), 0);
    // The table stays open after being emptied and must accept new records at once.
    table_.AppendRecord({Variant(), Variant("May"), Variant("Ng")});
    EXPECT_EQ(Column(table_, "LAST"), (std::vector<std::string>{"May"}));
    // The source is a local and the table is not, so the link is cut before the source goes.
    source.SetDataSet(nullptr);
}

TEST_F(TableMaintenanceTest, EmptyingATableSharedElsewhereIsRefusedAndKeepsTheRecords) {
    TLksTable other;
    other.SetTableName(dir_.Path() + "PEOPLE");
    other.Open();
    // The other table has it open for shared use. Any engine error will do, but the failed call
    // must also release the database, and the four records must remain.
    EXPECT_NE(EngineCodeOf([&] { table_.EmptyTable(); }), 0);
    ExpectNothingHeld();
    EXPECT_EQ(other.RecordCount(), 4);
    other.Close();
}

TEST_F(TableMaintenanceTest, DeleteTableNeedsAClosedTable) {
    table_.Open();
    // An open table is refused before anything is touched, which is why the same call can succeed
    // after Close.
    EXPECT_EQ(ErrorOf([&] { table_.DeleteTable(); }), dataset::msg::kDataSetOpen);
    table_.Close();
    table_.DeleteTable();
    ExpectNothingHeld();
    EXPECT_FALSE(table_.Exists());
    EXPECT_FALSE(FileExists("PEOPLE.DAT"));
}

TEST_F(TableMaintenanceTest, CopyTableReportsProgressAndCopiesIndexes) {
    std::vector<std::pair<int, int>> steps;
    table_.OnCopyProgress = [&](TLksTable&, int record, int percent) {
        steps.emplace_back(record, percent);
    };
    // The same checks run for a closed and an open source table. Each pass writes to a target of
    // its own, so the second does not run into the first one's copy.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        steps.clear();
        if (open) table_.Open();
        const std::string target = dir_.Path() + (open ? "COPY2" : "COPY1");
        table_.CopyTable(target);
        table_.Close();
        ExpectNothingHeld();
        ASSERT_FALSE(steps.empty());
        // The last report must say 100, so that a progress bar ends up full.
        EXPECT_EQ(steps.back().second, 100);
        TLksTable copy;
        copy.SetTableName(target);
        // The copy can only be opened in this order if its indexes were copied too. The result
        // runs by city and then by last name: Oslo, Paris twice, Rome.
        copy.SetIndexName("ByCity");
        copy.Open();
        EXPECT_EQ(Column(copy, "LAST"),
                  (std::vector<std::string>{"Adams", "Brown", "Smith", "Jones"}));
    }
}

TEST_F(TableMaintenanceTest, OptimizeKeepsOrAvoidsBackupsAndRepairLogs) {
    table_.OnOptimizeProgress = [](TLksTable&, int, int) {};
    // With false as the second argument the old files are kept as backups.
    table_.OptimizeTable("ByLast", false);
    ExpectNothingHeld();
    EXPECT_TRUE(FileExists("PEOPLE.DBK"));
    // The backups are cleared away so that the check after the second run can only see files made
    // by that run. Removing a file that does not exist is not an error here.
    std::filesystem::remove(dir_.Path() + "PEOPLE.DBK");
    std::filesystem::remove(dir_.Path() + "PEOPLE.IBK");
    std::filesystem::remove(dir_.Path() + "PEOPLE.BBK");
    table_.OptimizeTable("", true);
    EXPECT_FALSE(FileExists("PEOPLE.DBK"));

    std::vector<std::string> log;
    int progress = 0;
    table_.OnRepairLog = [&](TLksTable&, std::string_view line) { log.emplace_back(line); };
    table_.OnRepairProgress = [&](TLksTable&, int, int) { ++progress; };
    table_.RepairTable();
    ExpectNothingHeld();
    EXPECT_FALSE(log.empty());
    EXPECT_GT(progress, 0);

    table_.Open();
    EXPECT_EQ(table_.RecordCount(), 4);
    // Both operations refuse an open table, as deleting does.
    EXPECT_EQ(ErrorOf([&] { table_.OptimizeTable("", true); }), dataset::msg::kDataSetOpen);
    EXPECT_EQ(ErrorOf([&] { table_.RepairTable(); }), dataset::msg::kDataSetOpen);
}

// Indexes are first added to a closed table, then to one that is open for exclusive use, where the
// table must remain open throughout.
TEST_F(TableMaintenanceTest, AddAndDeleteIndexesOpenOrClosed) {
    int progressCalls = 0;
    table_.OnIndexProgress = [&](TLksTable&, int, int) { ++progressCalls; };
    table_.AddIndex("ByFirst", "FIRST", {IndexOption::CaseInsensitive});
    ExpectNothingHeld();
    EXPECT_GT(progressCalls, 0);
    // New indexes go to the end of the list. The primary index is not among the names.
    EXPECT_EQ(table_.GetIndexNames(),
              (std::vector<std::string>{"ByLast", "ByLastCI", "ByCity", "ByFirst"}));
    // A wrong field name is reported with a message from the dataset layer, a wrong index name
    // below with a code from the engine.
    EXPECT_EQ(ErrorOf([&] { table_.AddIndex("ByWho", "WHO", {}); }), "Field 'WHO' not found");
    EXPECT_EQ(EngineCodeOf([&] { table_.DeleteIndex("NoSuch"); }), 10022);
    ExpectNothingHeld();

    table_.SetExclusive(true);
    table_.SetIndexName("ByLast");
    table_.Open();
    // Moves off the first record, so that the index is added to a table in the middle of use.
    table_.Next();
    // A unique index can be built because the N values 3, 1, 2 and 5 have no repeats.
    table_.AddIndex("ByN", "N", {IndexOption::Unique});
    EXPECT_TRUE(table_.Active());
    EXPECT_EQ(table_.GetIndexNames(),
              (std::vector<std::string>{"ByLast", "ByLastCI", "ByCity", "ByFirst", "ByN"}));
    // The stored index list no longer matches the table, so it is marked for reloading.
    EXPECT_EQ(table_.RestructureIndexDefs().Updated(), false);
    table_.DeleteIndex("ByFirst");
    EXPECT_EQ(table_.GetIndexNames(),
              (std::vector<std::string>{"ByLast", "ByLastCI", "ByCity", "ByN"}));
    table_.SetIndexName("ByN");
    // Choosing the index on the open table reorders it at once: N runs 1, 2, 3, 5, which gives
    // Jones, Brown, Smith, Adams.
    EXPECT_EQ(Column(table_, "LAST"),
              (std::vector<std::string>{"Jones", "Brown", "Smith", "Adams"}));
}

TEST_F(TableMaintenanceTest, VersionsReadFromAClosedOrOpenTable) {
    // The lists are loaded but not edited, so the table keeps its layout and only the user version
    // becomes 4.7.
    table_.RestructureIndexDefs().Update();
    table_.AlterTable(0, 0, 4, 7, false, "", "", 512, -1, true);
    EXPECT_EQ(table_.GetTableVersion(), "2.00");
    EXPECT_EQ(table_.GetUserMajorVersion(), 4);
    EXPECT_EQ(table_.GetUserMinorVersion(), 7);
    ExpectNothingHeld();
    table_.Open();
    EXPECT_EQ(table_.GetTableVersion(), "2.00");
    EXPECT_EQ(table_.GetUserMinorVersion(), 7);
    table_.Close();
    TLksTable missing;
    missing.SetTableName(dir_.Path() + "NOTHERE");
    EXPECT_NE(EngineCodeOf([&] { missing.GetTableVersion(); }), 0);
    // The read failed partway, and the hold taken for it must be released even then.
    EXPECT_FALSE(missing.DBFlagSet(DBFlag::ClosedTableWork));
}

// Works without the fixture, since a table in memory needs no folder. Its database name becomes
// "Memory" as soon as the table is marked this way.
TEST(InMemoryTableTest, AnInMemoryTableIsCreatedFilledAndRead) {
    TLksTable table;
    table.SetInMemory(true);
    table.SetTableName("SCRATCH");
    EXPECT_EQ(table.DatabaseName(), "Memory");
    // Fields and indexes are described before CreateTable, which makes the table from these
    // definitions.
    table.FieldDefs().Add("NAME", dataset::FieldType::String, 20);
    table.IndexDefs().Add("ByName", "NAME", {});
    table.CreateTable();
    table.SetIndexName("ByName");
    table.Open();
    table.AppendRecord({dataset::Variant("Zed")});
    table.AppendRecord({dataset::Variant("Amy")});
    // Zed was added first, so reading Amy first shows that the index is in use.
    EXPECT_EQ(testing::Column(table, "NAME"), (std::vector<std::string>{"Amy", "Zed"}));
    table.Close();
    table.DeleteTable();
    EXPECT_FALSE(table.Exists());
    // There is no TearDown here to stop the session, so the test does it itself.
    Session().SetActive(false);
}

}  // namespace
}  // namespace lks::tabledb
