/*
 * Tests the upkeep of whole tables through a cursor: creating, indexing, emptying, renaming,
 * backing up and deleting them, and filling, sorting and walking them on disk and in memory. The
 * fixture opens an engine session on a scratch folder, and a test makes a table with one cursor
 * and often opens it again with another, to see what really reached the files. Errors are compared
 * as engine codes, with 0 for success. Bulk appends run between BeginAppend and EndAppend, and the
 * checks of record counts, order and indexes come after the latter. Tables in memory need a
 * directory of their own, which a test closes once its cursors are closed.
 */
#include "cursor_support.h"
#include "files_support.h"
#include "index_check_support.h"
#include "table_definition_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_session.h"
#include "tablestore/engine_error.h"
#include "tablestore/file_list.h"
#include "tablestore/spare_tables.h"
#include "tablestore/table_sorter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <numeric>
#include <set>

namespace lks::tablestore {
namespace {

using testing::EngineCode;
using testing::EngineSession;
using testing::Field;
using testing::Index;
using testing::IntField;
using testing::PeopleDefinition;
using testing::RecordOf;
using testing::Row;
using testing::ScratchDir;
using testing::TextField;

// Shares the scratch folder, the session and the helpers. Several tests compare the folder with an
// exact set of file names, so a helper must leave no file of its own there.
class TableMaintenanceTest : public ::testing::Test {
  protected:
    // The cursor comes back closed. It is set exclusive because CreateTable refuses a shared one
    // with 10253.
    std::unique_ptr<TDataCursor> NewCursor(std::string_view name = "PEOPLE") {
        auto cursor = std::make_unique<TDataCursor>(engine_.Directory());
        cursor->SetTableName(name);
        cursor->SetExclusive(true);
        return cursor;
    }

    // A cursor on a table of the memory folder, held alone.
    static std::unique_ptr<TDataCursor> MemoryCursor(TDataDirectory& memory,
                                                     std::string_view name) {
        auto cursor = std::make_unique<TDataCursor>(memory);
        cursor->SetTableName(name);
        cursor->SetExclusive(true);
        cursor->SetInMemory(true);
        return cursor;
    }

    // People without the memo or any index: appended rows go straight into
    // the data file.
    static TableDefinition KeylessPeople() {
        TableDefinition d = PeopleDefinition();
        // Relies on the memo being the last field of PeopleDefinition; fields 1 to 4 keep their
        // numbers, so Insert and Names work on this table too.
        d.fields.pop_back();  // the memo
        d.indexes.clear();
        return d;
    }

    // Returns the engine's code instead of throwing. The cursor lives only for this call, so the
    // table is closed when the caller goes on to open it.
    int Create(TableDefinition d, bool overwrite = false) {
        auto cursor = NewCursor();
        return EngineCode([&] { cursor->CreateTable(std::move(d), overwrite); });
    }

    // Opens exclusively: while this cursor is open, another can't delete or recreate the table.
    std::unique_ptr<TDataCursor> Open(std::string_view name = "PEOPLE") {
        auto cursor = NewCursor(name);
        cursor->Open();
        return cursor;
    }

    // The ID in the row is 0, and the engine gives the record its real one. The buffer is dropped
    // here, so a test that needs the ID must call InsertRecord itself.
    void Insert(TDataCursor& cursor, const std::string& name, const std::string& city, int n) {
        std::vector<std::uint8_t> buffer = RecordOf(cursor, Row{0, name, city, n});
        cursor.InsertRecord(buffer);
    }

    // The NAME of every record in the cursor's order.
    std::vector<std::string> Names(TDataCursor& cursor) {
        std::vector<std::string> names;
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        // First places the cursor before the first record, so the first GetNextRecord reads that
        // record and not the second. The loop ends at the first nonzero code and leaves the cursor
        // past the end.
        cursor.First();
        while (cursor.GetNextRecord(record) == 0)
            names.push_back(TextField(cursor, 2, record).value_or("<null>"));
        return names;
    }

    // Sees the scratch folder only; files in memory must be asked for with EngineFileExists.
    std::set<std::string> Files() {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Must stay declared before engine_: the session is built from its path, and as members are
    // destroyed in reverse order, the session ends while the folder still exists.
    ScratchDir dir_;
    EngineSession engine_{dir_.Path()};
};

// One change to a sound definition and the code CreateTable must answer with, 0 where the changed
// definition is still valid.
struct DefinitionCase {
    const char* what;
    std::function<void(TableDefinition&)> change;
    int code;
};

TEST_F(TableMaintenanceTest, CreateRefusesBadDefinitionsWithTheirCodes) {
    // Each case departs from PeopleDefinition in one respect, so the code can be put down to it;
    // the unchanged first case shows that the starting point itself is accepted.
    const DefinitionCase cases[] = {
        {"sound", [](TableDefinition&) {}, 0},
        {"empty field name", [](TableDefinition& d) { d.fields[1].name = "  "; }, 10038},
        {"name starts with a digit", [](TableDefinition& d) { d.fields[1].name = "1NAME"; }, 10038},
        {"names differ in case only", [](TableDefinition& d) { d.fields[2].name = "name"; }, 10038},
        {"duplicate field number", [](TableDefinition& d) { d.fields[3].number = 2; }, 10000},
        {"type 0", [](TableDefinition& d) { d.fields[3].type = FieldType::None; }, 10000},
        {"string of 251", [](TableDefinition& d) { d.fields[1].size = 251; }, 10000},
        {"default not a number", [](TableDefinition& d) { d.fields[3].defaultValue = "abc"; },
         10006},
        {"maximum not a date",
         [](TableDefinition& d) {
             // The limit is read as text according to the field's type, so the type has to be
             // changed first for the text to fail as a date.
             d.fields[3].type = FieldType::Date;
             d.fields[3].maxValue = "soon";
         },
         10006},
        {"1025 fields",
         [](TableDefinition& d) {
             // PeopleDefinition has five fields; numbers 6 to 1025 add 1020 more. Names and
             // numbers stay unique, so that no other check answers first.
             for (int i = 6; i <= 1025; ++i)
                 d.fields.push_back(Field(i, "F" + std::to_string(i), FieldType::Boolean));
         },
         9492},
        {"last record ID -2", [](TableDefinition& d) { d.lastRecordId = -2; }, 9492},
        {"33 secondary indexes",
         [](TableDefinition& d) {
             // The definition already has one secondary index, ByCity, so 32 more make 33.
             for (int i = 0; i < 32; ++i) d.indexes.push_back(Index("X" + std::to_string(i), {4}));
         },
         9487},
        {"block size 63", [](TableDefinition& d) { d.blobBlockSize = 63; }, 9498},
        {"encrypted without password", [](TableDefinition& d) { d.encrypted = true; }, 10015},
        {"password of 16",
         [](TableDefinition& d) {
             // The flag must be set as well, so that this is an encrypted table whose password is
             // too long, not one that has none.
             d.encrypted = true;
             d.password = std::string(16, 'p');
         },
         10015},
        {"language not installed", [](TableDefinition& d) { d.languageId = 0x7ff; }, 15878},
        {"index name starts with a digit", [](TableDefinition& d) { d.indexes[1].name = "9X"; },
         10022},
        {"index names differ in case only",
         [](TableDefinition& d) { d.indexes.push_back(Index("BYCITY ", {2})); }, 10027},
        {"index field missing", [](TableDefinition& d) { d.indexes[1].fieldNumbers[0] = 9; },
         10023},
        {"index on a BLOB", [](TableDefinition& d) { d.indexes[1].fieldNumbers[0] = 5; }, 12292},
        {"secondary index without fields",
         [](TableDefinition& d) { d.indexes[1] = Index("E", {}); }, 10026},
        // 521 key bytes fit, but not with the 4-byte record-ID suffix.
        {"non-unique key of 521 + 4",
         [](TableDefinition& d) {
             // In a key a string takes its size plus two bytes: 252 + 252 + 17 = 521. The record
             // ID that makes a non-unique key distinct brings it to 525.
             d.fields.push_back(Field(6, "A", FieldType::String, 250));
             d.fields.push_back(Field(7, "B", FieldType::String, 250));
             d.fields.push_back(Field(8, "C", FieldType::String, 15));
             d.indexes[1] = Index("Wide", {6, 7, 8});
         },
         10026},
        {"unique key of 521",
         [](TableDefinition& d) {
             d.fields.push_back(Field(6, "A", FieldType::String, 250));
             d.fields.push_back(Field(7, "B", FieldType::String, 250));
             d.fields.push_back(Field(8, "C", FieldType::String, 15));
             // A unique key needs no record ID behind it, so the same fields stay at 521 bytes and
             // are accepted.
             d.indexes[1] = Index("Wide", {6, 7, 8}, true);
         },
         0},
    };
    for (const DefinitionCase& c : cases) {
        // A fresh definition for each case, so that changes don't add up.
        TableDefinition d = PeopleDefinition();
        c.change(d);
        // Overwriting is allowed because the accepted cases leave a table behind; without it the
        // cases after them would fail with 13060 whatever their definition.
        EXPECT_EQ(Create(d, true), c.code) << c.what;
    }
}

TEST_F(TableMaintenanceTest, CreateChecksTheCursorAndAnExistingTable) {
    ASSERT_EQ(Create(PeopleDefinition()), 0);
    // An existing table is refused with 13060 unless the caller asks to overwrite it.
    EXPECT_EQ(Create(PeopleDefinition()), 13060);
    EXPECT_EQ(Create(PeopleDefinition(), true), 0);

    // From here on overwriting is allowed each time, so every refusal comes from the state of a
    // cursor: shared, read-only, already open, or closed while another one holds the table.
    auto shared = NewCursor();
    shared->SetExclusive(false);
    EXPECT_EQ(EngineCode([&] { shared->CreateTable(PeopleDefinition(), true); }), 10253);
    auto readOnly = NewCursor();
    readOnly->SetReadOnly(true);
    EXPECT_EQ(EngineCode([&] { readOnly->CreateTable(PeopleDefinition(), true); }), 11013);
    auto open = Open();
    EXPECT_EQ(EngineCode([&] { open->CreateTable(PeopleDefinition(), true); }), 10031);
    // This cursor is fine in itself; the table is held exclusively by the open one, which gives
    // the same code as a read-only cursor.
    auto other = NewCursor();
    EXPECT_EQ(EngineCode([&] { other->CreateTable(PeopleDefinition(), true); }), 11013);
}

TEST_F(TableMaintenanceTest, CreateTrimsNamesAndSizesKeys) {
    TableDefinition d = PeopleDefinition();
    // Without the blanks around it the name has 34 characters, and it is stored cut to the first
    // 30.
    d.fields[1].name = "  " + std::string(34, 'L') + " ";
    d.fields.push_back(Field(6, "S10", FieldType::String, 10));
    d.fields.push_back(Field(7, "S20", FieldType::String, 20));
    d.indexes.push_back(Index("Pair", {6, 7}));
    // A field number of 0 ends the list, so field 4 behind it is no part of the key.
    d.indexes.push_back(Index("Stops", {3, 0, 4}));
    d.description = "People of the town";
    d.userMajorVersion = 3;
    d.lastRecordId = 41;
    ASSERT_EQ(Create(d), 0);

    auto cursor = Open();
    EXPECT_EQ(cursor->GetFieldDef(2).field.name, std::string(30, 'L'));
    // Field 1 starts at 5 and takes four bytes, which puts field 2 at 9.
    EXPECT_EQ(cursor->GetFieldDef(2).field.offset, 9);
    EXPECT_EQ(cursor->GetFieldDef(1).field.offset, 5);
    // The count leaves out the primary index: ByCity, Pair and Stops.
    EXPECT_EQ(cursor->GetIndexCount(), 3);
    cursor->SetIndexName("Pair");
    // Each string adds its size plus one, then one more byte, and the record ID adds four: 12 + 22
    // + 4 = 38.
    EXPECT_EQ(cursor->GetKeySize(), (11 + 1) + (21 + 1) + 4);
    cursor->SetIndexName("Stops");
    // Field 3 and the record ID alone: 9 + 1 + 4 = 14. Had the list not ended at the 0, the key
    // would be longer.
    EXPECT_EQ(cursor->GetKeySize(), 9 + 1 + 4);
    EXPECT_EQ(cursor->GetDescription(), "People of the town");
    EXPECT_EQ(cursor->GetUserMajorVersion(), 3);
    EXPECT_EQ(cursor->GetLastRecordId(), 41);
    Insert(*cursor, "Ann", "Boston", 1);
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    cursor->First();
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    // The first record gets the ID after the last one given in the definition, 41 + 1.
    EXPECT_EQ(IntField(*cursor, 1, record), 42);
}

TEST_F(TableMaintenanceTest, AddingAUniqueIndexOverDuplicatesLosesNothing) {
    ASSERT_EQ(Create(PeopleDefinition()), 0);
    auto cursor = Open();
    Insert(*cursor, "Ann", "Boston", 1);
    Insert(*cursor, "Bob", "Austin", 2);
    // The second Ann is what makes a unique index on NAME impossible.
    Insert(*cursor, "Ann", "Camden", 3);
    // Closed before the file is read, so that the bytes compared are those of a finished file; the
    // same is done before the second reading.
    cursor->Close();
    const std::string indexBefore = testing::ReadDiskFile(dir_.File("PEOPLE.IDX"));
    const std::set<std::string> filesBefore = Files();

    cursor = Open();
    // The index fails while it is being built over existing rows, so the engine has to take back
    // what it had begun: the checks below want the old index count, all three records and an index
    // file of the old size.
    EXPECT_EQ(EngineCode([&] { cursor->AddSecondaryIndex(Index("ByName", {2}, true)); }), 9729);
    EXPECT_EQ(cursor->GetIndexCount(), 1);
    EXPECT_EQ(cursor->GetRecordCount(), 3);
    cursor->Close();
    const std::string indexAfter = testing::ReadDiskFile(dir_.File("PEOPLE.IDX"));
    // Only the change counter and the changed flag may differ.
    ASSERT_EQ(indexAfter.size(), indexBefore.size());
    // Starts behind the first four bytes and passes over byte 3979. The sizes were asserted equal,
    // so the same position is valid in both files.
    for (std::size_t i = 4; i < indexAfter.size(); ++i)
        if (i != 3979 && indexAfter[i] != indexBefore[i]) ADD_FAILURE() << "index byte " << i;
    // No backup or working file may be left beside the table after the failure.
    EXPECT_EQ(Files(), filesBefore);

    cursor = Open();
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"Ann", "Bob", "Ann"}));
}

TEST_F(TableMaintenanceTest, AddedIndexesOrderTheRecordsAndReportProgress) {
    TableDefinition d = PeopleDefinition();
    // A primary index without fields counts as none: the later AddPrimaryIndex succeeds once and
    // is refused only the second time.
    d.indexes = {Index("", {})};
    ASSERT_EQ(Create(d), 0);
    auto cursor = Open();
    Insert(*cursor, "Cid", "Boston", 1);
    Insert(*cursor, "Ann", "Austin", 2);
    Insert(*cursor, "Bob", "Camden", 3);
    std::vector<std::pair<int, int>> progress;
    // The handler writes into a local vector, which is compared right after the first index is
    // built, before the primary index is added.
    cursor->SetIndexProgressHandler(
        [&](std::int32_t n, int percent) { progress.emplace_back(n, percent); });
    cursor->AddSecondaryIndex(Index("ByName", {2}, true));
    // One report for each record, its percentage rounded to the nearest whole number: 2 of 3 is
    // 66.7 and gives 67.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 33}, {2, 67}, {3, 100}}));
    cursor->AddPrimaryIndex(Index("", {4}));
    // The refusals in turn: a second primary index, a name that differs from ByName in case only,
    // a secondary index without a name, and a BLOB field as key.
    EXPECT_EQ(EngineCode([&] { cursor->AddPrimaryIndex(Index("", {4})); }), 9993);
    EXPECT_EQ(EngineCode([&] { cursor->AddSecondaryIndex(Index("byname", {3})); }), 10027);
    EXPECT_EQ(EngineCode([&] { cursor->AddSecondaryIndex(Index("", {3})); }), 10010);
    EXPECT_EQ(EngineCode([&] { cursor->AddSecondaryIndex(Index("Notes", {5})); }), 12292);
    cursor->Close();

    cursor = Open();
    // The primary index on field 4 orders the records by their numbers 1, 2, 3; ByName then gives
    // the alphabetical order.
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"Cid", "Ann", "Bob"}));
    cursor->SetIndexName("ByName");
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    // Adding an index successfully must not leave the old index file behind as a backup.
    EXPECT_FALSE(Files().contains("PEOPLE.IBK"));
}

TEST_F(TableMaintenanceTest, DeletingThePrimaryIndexLeavesNaturalOrder) {
    ASSERT_EQ(Create(PeopleDefinition()), 0);
    auto cursor = Open();
    for (const char* name : {"A", "B", "C"}) Insert(*cursor, name, "X", 1);
    EXPECT_EQ(EngineCode([&] { cursor->DeleteIndex("Nope", true); }), 10022);
    // Index names are found without regard to case, and the empty name stands for the primary
    // index.
    cursor->DeleteIndex("bycity", true);
    EXPECT_EQ(cursor->GetIndexCount(), 0);
    cursor->DeleteIndex("", true);
    EXPECT_TRUE(cursor->GetNoPrimaryIndex());
    // The cursor can't stay on an index that is gone, so it changes to natural order by itself.
    EXPECT_EQ(cursor->GetIndexNumber(), TDataCursor::kNaturalOrder);
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    cursor->First();
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    cursor->DeleteRecord(record);
    // The new record does not take the place of the deleted one: three places were in use, one of
    // them now deleted, and D makes a fourth. That is also why it comes last and not first when
    // the table is read again.
    Insert(*cursor, "D", "X", 1);
    EXPECT_EQ(cursor->GetPhysicalRecordCount(), 4);
    cursor->Close();
    cursor = Open();
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"B", "C", "D"}));
}

TEST_F(TableMaintenanceTest, EmptyRenameBackupAndDelete) {
    ASSERT_EQ(Create(PeopleDefinition()), 0);
    auto cursor = Open();
    for (const char* name : {"A", "B"}) Insert(*cursor, name, "X", 1);
    cursor->EmptyTable();
    EXPECT_EQ(cursor->GetRecordCount(), 0);
    // The physical count includes deleted places, so 0 here shows that the rows were dropped and
    // not merely marked as deleted.
    EXPECT_EQ(cursor->GetPhysicalRecordCount(), 0);
    Insert(*cursor, "C", "X", 1);
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"C"}));

    // Emptying again, with and without index pages cached, keeps no old key.
    for (int round = 0; round < 3; ++round) {
        // Each round starts with C as the single record. Reading through ByCity brings its pages
        // into use before the table is emptied.
        cursor->SetIndexName("ByCity");
        EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"C"}));
        cursor->EmptyTable();
        // In the middle round the table is emptied a second time while it has no records.
        if (round == 1) cursor->EmptyTable();
        EXPECT_EQ(Names(*cursor), std::vector<std::string>{});
        // D goes in first but has the later city, so the two indexes must disagree: C, D by city
        // and D, C by the primary index. An old key left in either would show up as an extra or
        // wrong name.
        Insert(*cursor, "D", "Y", 2);
        Insert(*cursor, "C", "X", 1);
        cursor->SetIndexName("ByCity");
        EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"C", "D"}));
        cursor->SetIndexName("");
        EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"D", "C"}));
        // Restores the single record C that the next round, and the check after the loop, start
        // from.
        cursor->EmptyTable();
        Insert(*cursor, "C", "X", 1);
    }
    cursor->Close();
    // Opened again to see that the emptied and refilled table also holds in its files.
    cursor = Open();
    cursor->SetIndexName("ByCity");
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"C"}));

    auto closed = NewCursor();
    // Refused while another cursor has the table open; the rename below works because that cursor
    // is closed first.
    EXPECT_EQ(EngineCode([&] { closed->DeleteTable(); }), 11013);
    cursor->Close();
    closed->RenameTable("TOWN");
    EXPECT_EQ(Files(), (std::set<std::string>{"TOWN.DAT", "TOWN.IDX", "TOWN.BLB"}));
    auto town = NewCursor("TOWN");
    // The backup renames the files and does not copy them: the three originals are no longer in
    // the folder afterwards.
    town->BackupTableFiles();
    EXPECT_EQ(Files(), (std::set<std::string>{"TOWN.DBK", "TOWN.IBK", "TOWN.BBK"}));
    EXPECT_EQ(Create(PeopleDefinition()), 0);
    // Deleting PEOPLE must not touch the backups of a table with another name.
    NewCursor()->DeleteTable();
    EXPECT_EQ(Files(), (std::set<std::string>{"TOWN.DBK", "TOWN.IBK", "TOWN.BBK"}));
}

TEST_F(TableMaintenanceTest, DeletingAReservedNameOrATableInMemoryDeletesItsFiles) {
    // A name only reserved has an empty data file and no index file.
    const std::string reserved = engine_.Directory().MakeTempTableName(FileKind::Disk);
    ASSERT_EQ(Files(), std::set<std::string>{reserved});
    EXPECT_EQ(EngineCode([&] { NewCursor(reserved)->DeleteTable(); }), 0);
    EXPECT_EQ(Files(), std::set<std::string>{});

    // A table over a reserved name replaces it.
    const std::string taken = engine_.Directory().MakeTempTableName(FileKind::Disk);
    auto created = NewCursor(taken);
    // Overwriting has to be allowed, since the reserved name already has a data file.
    EXPECT_EQ(EngineCode([&] { created->CreateTable(PeopleDefinition(), true); }), 0);
    created->Open();
    Insert(*created, "A", "X", 1);
    EXPECT_EQ(Names(*created), std::vector<std::string>{"A"});
    created->Close();
    created->DeleteTable();
    EXPECT_EQ(Files(), std::set<std::string>{});

    // A table in memory, closed, goes with all its files.
    TDataSession& session = engine_.Session();
    TDataDirectory* memory = session.OpenDirectory("MEMORY", "");
    auto inMemory = MemoryCursor(*memory, "RESULT");
    inMemory->CreateTable(PeopleDefinition(), true);
    // Shows that the files existed, so that their absence after the delete means something.
    EXPECT_TRUE(EngineFileExists("RESULT.IDX", FileKind::Memory));
    EXPECT_EQ(EngineCode([&] { inMemory->DeleteTable(); }), 0);
    for (const char* name : {"RESULT.DAT", "RESULT.IDX", "RESULT.BLB"})
        EXPECT_FALSE(EngineFileExists(name, FileKind::Memory)) << name;
    // So does one that was never there: that is still an error.
    EXPECT_NE(EngineCode([&] { inMemory->DeleteTable(); }), 0);
    EXPECT_NE(EngineCode([&] { NewCursor("NOSUCH")->DeleteTable(); }), 0);
    session.CloseDirectory(memory);
}

TEST_F(TableMaintenanceTest, ATableInMemoryMadeOpenWritesItsFilesAtItsClose) {
    TDataSession& session = engine_.Session();
    TDataDirectory* memory = session.OpenDirectory("MEMORY", "");
    // Gives a new closed cursor on the same table each time; the flag decides whether the table
    // outlives its close.
    const auto cursorOf = [memory](bool temporary) {
        auto cursor = MemoryCursor(*memory, "RESULT");
        cursor->SetTemporary(temporary);
        return cursor;
    };
    auto kept = cursorOf(false);
    kept->CreateAndOpenTable(PeopleDefinition(), true);
    ASSERT_TRUE(kept->IsOpen());
    Insert(*kept, "B", "X", 2);
    Insert(*kept, "A", "Y", 1);
    // B was inserted first and has the lower ID, so it comes first in the primary order though A
    // comes first by name.
    EXPECT_EQ(Names(*kept), (std::vector<std::string>{"B", "A"}));
    kept->Close();
    // Headers, descriptors, records and index reached the files at the close.
    auto again = cursorOf(false);
    // A second cursor has nothing but the files to go by.
    again->Open();
    EXPECT_EQ(Names(*again), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(testing::IndexesAgree(*again));
    again->Close();
    // This table is not temporary, so closing leaves its files and they must be deleted by hand.
    // The next part uses the same name.
    again->DeleteTable();

    // A temporary one goes with its close; one made open inside a
    // transaction joins it.
    memory->StartTransaction();
    auto temporary = cursorOf(true);
    temporary->CreateAndOpenTable(PeopleDefinition(), true);
    Insert(*temporary, "C", "Z", 3);
    EXPECT_TRUE(EngineFileExists("RESULT.DAT", FileKind::Memory));
    memory->Rollback();
    // The rollback takes back the inserted row but not the table: it is still open, and empty.
    EXPECT_EQ(Names(*temporary), std::vector<std::string>{});
    temporary->Close();
    EXPECT_FALSE(EngineFileExists("RESULT.DAT", FileKind::Memory));
    session.CloseDirectory(memory);
}

// A temporary table in memory stays on its cursor emptied, with none of the
// cursor's filters or locks; any other table stays as it was.
TEST_F(TableMaintenanceTest, ATemporaryTableInMemoryIsKeptEmptied) {
    TDataSession& session = engine_.Session();
    TDataDirectory* memory = session.OpenDirectory("MEMORY", "");
    auto used = MemoryCursor(*memory, "RESULT");
    used->SetTemporary(true);
    used->CreateAndOpenTable(KeylessPeople(), true);
    // Gives the cursor things to lose: three rows, a filter that hides P2, a position and a lock
    // on the first record.
    for (int n = 1; n <= 3; ++n) Insert(*used, "P" + std::to_string(n), "C", n);
    TDataCursor::FilterOptions options;
    options.text = "NAME <> 'P2'";
    used->ActivateFilter(used->AddFilter(std::move(options)));
    used->First();
    std::vector<std::uint8_t> record(used->GetRecordSize());
    ASSERT_EQ(used->GetNextRecord(record), 0);
    used->LockRecord(used->GetRecordNumber());

    // Succeeds only with the table still open under its name, but without its rows and the filter.
    ASSERT_TRUE(used->KeepEmptied());
    EXPECT_TRUE(used->IsOpen());
    EXPECT_EQ(used->TableName(), "RESULT.DAT");
    EXPECT_EQ(used->FilterCount(), 0);
    EXPECT_EQ(used->GetRecordCount(), 0);
    EXPECT_EQ(used->GetPhysicalRecordCount(), 0);
    // Records start again from the first, as in a table just made.
    for (int n = 1; n <= 2; ++n) Insert(*used, "Q" + std::to_string(n), "C", n);
    EXPECT_EQ(Names(*used), (std::vector<std::string>{"Q1", "Q2"}));
    used->First();
    ASSERT_EQ(used->GetNextRecord(record), 0);
    // Numbering starts at 1 again, so no place of the three old rows was kept.
    EXPECT_EQ(used->GetRecordNumber(), 1U);
    // Record 1 is the one that was locked before the table was emptied; taking and releasing the
    // lock anew has to go through.
    used->LockRecord(1);
    used->UnlockRecord(1);
    used->Close();
    // Having been emptied doesn't change what the table is: being temporary, it still goes when it
    // is closed.
    EXPECT_FALSE(EngineFileExists("RESULT.DAT", FileKind::Memory));

    // Refused: a table kept at its close, one on disk, one in a transaction.
    const auto refuses = [](TDataCursor& cursor, std::string_view why) {
        // A refusal must change nothing: the cursor stays open and its one record stays in the
        // table.
        EXPECT_FALSE(cursor.KeepEmptied()) << why;
        EXPECT_TRUE(cursor.IsOpen()) << why;
        EXPECT_EQ(cursor.GetRecordCount(), 1) << why;
    };
    auto kept = MemoryCursor(*memory, "KEPT");
    // Not marked temporary, so its rows are meant to stay and it may not be emptied.
    kept->CreateAndOpenTable(KeylessPeople(), true);
    Insert(*kept, "K", "C", 1);
    refuses(*kept, "kept");
    kept->Close();
    kept->DeleteTable();
    auto onDisk = NewCursor("ONDISK");
    onDisk->SetTemporary(true);
    onDisk->CreateTable(KeylessPeople(), true);
    onDisk->Open();
    Insert(*onDisk, "D", "C", 1);
    refuses(*onDisk, "on disk");
    onDisk->Close();
    auto joined = MemoryCursor(*memory, "JOINED");
    joined->SetTemporary(true);
    // Created before the transaction begins, so the open transaction is the one thing that makes
    // this table different from the first.
    joined->CreateAndOpenTable(KeylessPeople(), true);
    Insert(*joined, "J", "C", 1);
    memory->StartTransaction();
    refuses(*joined, "in a transaction");
    // The transaction is ended before the cursor is closed.
    memory->Commit(true);
    joined->Close();
    session.CloseDirectory(memory);
}

// Emptied temporary tables wait for the next table of their definition:
// the same files come back without their rows. A table with an index, one
// that held too much and the oldest beyond the capacity go instead.
TEST_F(TableMaintenanceTest, SpareTablesComeBackForTheirOwnDefinition) {
    TDataSession& session = engine_.Session();
    SpareTables& spares = session.Spares();
    // Noted before the test opens a directory. The count must be back at this number at the end,
    // so nothing may keep a directory open after the spares are cleared.
    const int directories = session.DirectoryCount();
    TDataDirectory* memory = session.OpenDirectory("MEMORY", "");
    // Makes an open temporary table in memory with the given number of rows, appended in bulk.
    const auto make = [&](std::string_view name, const TableDefinition& d, int rows) {
        auto cursor = MemoryCursor(*memory, name);
        cursor->SetTemporary(true);
        cursor->CreateAndOpenTable(d, true);
        cursor->BeginAppend();
        for (int n = 1; n <= rows; ++n) Insert(*cursor, "P" + std::to_string(n), "C", n);
        cursor->EndAppend();
        return cursor;
    };
    // Differs from KeylessPeople in the name of the last field alone, which is enough to make it
    // another definition.
    const auto renamed = [](std::string name) {
        TableDefinition d = KeylessPeople();
        d.fields.back().name = std::move(name);
        return d;
    };
    const TableDefinition keyless = KeylessPeople();

    auto a = make("A", keyless, 3);
    // On success Put takes the cursor over and leaves the caller's pointer null; when it refuses,
    // the pointer still holds the cursor, as the cases below check.
    ASSERT_TRUE(spares.Put(keyless, a));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(spares.Count(), 1U);
    // A definition that doesn't match gets null and leaves the spare where it is: the next Take
    // still finds it.
    EXPECT_EQ(spares.Take(renamed("OTHER")), nullptr);
    std::unique_ptr<TDataCursor> taken = spares.Take(keyless);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(spares.Count(), 0U);
    // The old file name shows that this is the same table handed back, not a new one.
    EXPECT_EQ(taken->TableName(), "A.DAT");
    Insert(*taken, "Z", "C", 1);
    EXPECT_EQ(Names(*taken), std::vector<std::string>{"Z"});
    // The table is put back with a row in it; Put empties it. It is now the oldest spare, which
    // the last part of the test relies on.
    ASSERT_TRUE(spares.Put(keyless, taken));

    auto indexed = make("INDEXED", PeopleDefinition(), 1);
    EXPECT_FALSE(spares.Put(PeopleDefinition(), indexed));
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(Names(*indexed), std::vector<std::string>{"P1"});
    // After a refusal the caller still owns the cursor and has to close it.
    indexed->Close();
    auto big = make("BIG", keyless, 0);
    // The smallest number of rows that exceeds the limit. With a limit of 1000 bytes and records
    // of 300, for example, 1000 / 300 + 1 = 4 rows, or 1200 bytes.
    const auto bigRows = static_cast<int>(SpareTables::kMaxRecordBytes / big->GetRecordSize() + 1);
    big->BeginAppend();
    for (int n = 1; n <= bigRows; ++n) Insert(*big, "B", "C", n);
    big->EndAppend();
    EXPECT_FALSE(spares.Put(keyless, big));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetRecordCount(), bigRows);
    big->Close();
    EXPECT_FALSE(EngineFileExists("BIG.DAT", FileKind::Memory));

    // The oldest goes first.
    for (const char* name : {"B", "C"}) {
        // Each name has a definition of its own, so neither table can take the place of the other.
        auto cursor = make(name, renamed(name), 1);
        ASSERT_TRUE(spares.Put(renamed(name), cursor));
    }
    // A, B and C were put in, the count equals the capacity, and A alone is gone, so this part
    // holds for a capacity of two. With a larger one A would stay and the check would have to
    // change.
    EXPECT_EQ(spares.Count(), SpareTables::kCapacity);
    EXPECT_FALSE(EngineFileExists("A.DAT", FileKind::Memory));
    EXPECT_TRUE(EngineFileExists("B.DAT", FileKind::Memory));
    // Clearing closes the spares, and as they are temporary their files go too.
    spares.Clear();
    EXPECT_EQ(spares.Count(), 0U);
    EXPECT_FALSE(EngineFileExists("B.DAT", FileKind::Memory));
    EXPECT_FALSE(EngineFileExists("C.DAT", FileKind::Memory));
    session.CloseDirectory(memory);
    EXPECT_EQ(session.DirectoryCount(), directories);
}

// Rows appended with the hidden index of deleted records built at the end:
// a delete then finds every record's key, and a change before the end
// builds it first.
TEST_F(TableMaintenanceTest, RowsAppendedGetTheirDeletedRecordsKeysAtTheEnd) {
    for (const bool changeBeforeEnd : {false, true}) {
        SCOPED_TRACE(changeBeforeEnd);
        auto cursor = NewCursor();
        // Overwrites, because the second round finds the table of the first on disk.
        cursor->CreateAndOpenTable(PeopleDefinition(), true);
        cursor->BeginAppend();
        for (int n = 1; n <= 1000; ++n) Insert(*cursor, "P" + std::to_string(n), "C", n);
        std::vector<std::uint8_t> record(cursor->GetRecordSize());
        // Takes the first record still there, so repeated calls work through the table from its
        // start. An assertion that fails in here leaves the lambda only, not the test.
        const auto deleteFirst = [&] {
            cursor->First();
            ASSERT_EQ(cursor->GetNextRecord(record), 0);
            cursor->DeleteRecord(record);
        };
        // Changes the table in the middle of the append, when the deleted-records index is not
        // complete yet.
        if (changeBeforeEnd) deleteFirst();
        cursor->EndAppend();
        for (int i = 0; i < 10; ++i) deleteFirst();
        // 1000 rows less 10 deletes, and less one more in the round with the early delete.
        EXPECT_EQ(cursor->GetRecordCount(), changeBeforeEnd ? 989 : 990);
        EXPECT_TRUE(testing::IndexesAgree(*cursor));
        cursor->Close();
        // Repeats both checks on the files alone, as a count or an index could be right in the
        // open cursor and wrong once written.
        auto again = Open();
        EXPECT_EQ(again->GetRecordCount(), changeBeforeEnd ? 989 : 990);
        EXPECT_TRUE(testing::IndexesAgree(*again));
    }
}

// Rows appended with IDs of their own, one by one and in batches: whatever
// the order of the IDs, the hidden index of deleted records holds every
// record's key at the end, and deletes find them.
TEST_F(TableMaintenanceTest, RowsAppendedWithTheirOwnIdsInAnyOrderGetTheirDeletedRecordsKeys) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> ids;
    };
    std::vector<std::int32_t> falling(300);
    // Filling through reverse iterators puts 1 in the last place, so the vector reads 300, 299,
    // down to 1.
    std::iota(falling.rbegin(), falling.rend(), 1);
    // In the last case 15 follows 30, so an index built on the assumption that IDs rise would go
    // wrong in the middle and not at the start.
    const std::vector<Case> cases{
        {"rising", {1, 2, 3, 4, 5, 6}},
        {"rising with gaps", {5, 9, 40, 41, 300, 301, 7000}},
        {"falling", falling},
        {"rising then falling back", {10, 20, 30, 15, 40}},
    };
    TDataDirectory* memory = engine_.Session().OpenDirectory("MEMORY", "");
    for (const Case& c : cases) {
        for (const bool batches : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (batches ? ", in batches" : ""));
            auto cursor = MemoryCursor(*memory, "OWNIDS");
            cursor->CreateAndOpenTable(KeylessPeople(), true);
            // Makes the engine keep the ID written in the row instead of giving the next one.
            cursor->SetKeepRecordIds(true);
            cursor->BeginAppend();
            const std::size_t size = cursor->GetRecordSize();
            std::vector<std::uint8_t> rows;
            for (const std::int32_t id : c.ids) {
                std::vector<std::uint8_t> row =
                    RecordOf(*cursor, Row{0, "P" + std::to_string(id), "C", id});
                // RecordOf was given 0, so the row's own ID is written over it at its fixed place
                // in the record.
                WriteInt32(row.data() + kRecordIdOffset, id);
                if (!batches) cursor->InsertRecord(row, false);
                // The rows are gathered in both rounds but used only for batches, as one run of
                // records without gaps.
                rows.insert(rows.end(), row.begin(), row.end());
            }
            if (batches) {
                // Halves the number of records first and multiplies by the record size afterwards,
                // so the cut falls between two records: seven IDs give batches of three and four.
                const std::size_t half = c.ids.size() / 2 * size;
                cursor->AppendRecords(std::span(rows).first(half));
                cursor->AppendRecords(std::span(rows).subspan(half));
            }
            cursor->EndAppend();
            cursor->Refresh();
            const auto count = static_cast<std::int32_t>(c.ids.size());
            EXPECT_EQ(cursor->GetRecordCount(), count);
            EXPECT_TRUE(testing::IndexesAgree(*cursor));
            std::vector<std::uint8_t> record(size);
            cursor->First();
            // The table has no index, so the records come back in the order they were appended,
            // even where the IDs fall.
            for (const std::int32_t id : c.ids) {
                ASSERT_EQ(cursor->GetNextRecord(record), 0);
                EXPECT_EQ(IntField(*cursor, 1, record), id);
            }
            // Each delete has to find the record's key in the hidden index by its ID, which is
            // what a wrong order in that index would break.
            for (int i = 0; i < 3; ++i) {
                cursor->First();
                ASSERT_EQ(cursor->GetNextRecord(record), 0);
                cursor->DeleteRecord(record);
            }
            EXPECT_EQ(cursor->GetRecordCount(), count - 3);
            EXPECT_TRUE(testing::IndexesAgree(*cursor));
            cursor->Close();
            // The table is not temporary, so it is deleted to start the next case from nothing.
            cursor->DeleteTable();
        }
    }
    engine_.Session().CloseDirectory(memory);
}

// Rows appended to a table that no index holds and that has no blob go
// straight into their records: the table reads back as the one that
// inserting the rows one by one makes, and each row's buffer gets its record ID.
TEST_F(TableMaintenanceTest, RowsAppendedWithoutKeysMatchRowsInserted) {
    TableDefinition d = KeylessPeople();
    // Holds the table written row by row at 0 and the appended one at 1, for the comparison at the
    // end.
    std::vector<std::vector<std::string>> tables;
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append);
        const std::string name = append ? "APPENDED" : "INSERTED";
        auto cursor = NewCursor(name);
        cursor->CreateAndOpenTable(d, true);
        if (append) cursor->BeginAppend();
        for (int n = 1; n <= 300; ++n) {
            std::vector<std::uint8_t> buffer =
                RecordOf(*cursor, Row{0, "P" + std::to_string(n), "C", n});
            cursor->InsertRecord(buffer, false);
            // The engine writes the new ID back into the caller's buffer, also when the row goes
            // straight into the file.
            EXPECT_EQ(IntField(*cursor, 1, buffer), n);
        }
        // Called in both rounds, so it must do no harm where no append was begun.
        cursor->EndAppend();
        cursor->Close();
        auto again = Open(name);
        EXPECT_EQ(again->GetRecordCount(), 300);
        EXPECT_TRUE(testing::IndexesAgree(*again));
        std::vector<std::string> rows;
        std::vector<std::uint8_t> record(again->GetRecordSize());
        again->First();
        // Turns each record into a text of ID, name, city and number, with a null shown as a mark
        // of its own, so that two tables can be compared as lists of strings.
        while (again->GetNextRecord(record) == 0)
            rows.push_back(std::to_string(IntField(*again, 1, record).value_or(-1)) + "/" +
                           TextField(*again, 2, record).value_or("<null>") + "/" +
                           TextField(*again, 3, record).value_or("<null>") + "/" +
                           std::to_string(IntField(*again, 4, record).value_or(-1)));
        // Asserted because back() below needs a list that is not empty.
        ASSERT_EQ(rows.size(), 300u);
        EXPECT_EQ(rows.back(), "300/P300/C/300");
        tables.push_back(std::move(rows));
    }
    EXPECT_EQ(tables[0], tables[1]);
}

// Rows appended to a table in memory go straight into its file, not into
// the record cache: they read back, change and sort as cached rows do, and
// the table keeps them past its close.
TEST_F(TableMaintenanceTest, RowsAppendedToATableInMemoryGoStraightIntoItsFile) {
    TableDefinition d = KeylessPeople();
    TDataSession& session = engine_.Session();
    TDataDirectory* memory = session.OpenDirectory("MEMORY", "");
    const auto cursorOf = [memory] { return MemoryCursor(*memory, "APPENDED"); };
    auto cursor = cursorOf();
    cursor->CreateAndOpenTable(d, true);
    cursor->BeginAppend();
    // Counts down so that the order of appending and the order of names are opposed: P300 gets ID
    // 1 and P1 gets ID 300, hence 301 - n.
    for (int n = 300; n >= 1; --n) {
        std::vector<std::uint8_t> buffer =
            RecordOf(*cursor, Row{0, "P" + std::to_string(n), "C", n});
        cursor->InsertRecord(buffer, false);
        EXPECT_EQ(IntField(*cursor, 1, buffer), 301 - n);
    }
    cursor->EndAppend();
    cursor->Refresh();
    // No record in the cache shows that the rows went into the file directly; through the cache,
    // some would still be there.
    EXPECT_EQ(cursor->Table().DataFile().CachedRecordCount(), 0);
    EXPECT_EQ(cursor->GetRecordCount(), 300);
    std::vector<std::string> names = Names(*cursor);
    ASSERT_EQ(names.size(), 300u);
    EXPECT_EQ(names.front(), "P300");
    EXPECT_EQ(names.back(), "P1");

    // A change to the first row takes it into the cache; the sort reads
    // it there and the others from the file.
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    cursor->First();
    // The cursor must stand on the record before it is changed, and the new row carries that
    // record's ID, 1.
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    std::vector<std::uint8_t> changed = RecordOf(*cursor, Row{1, "Changed", "C", 300});
    cursor->ModifyRecord(changed);
    EXPECT_EQ(Names(*cursor)[0], "Changed");
    SortRequest request;
    // Sorts by field 2, NAME, in rising order.
    request.fields = {{2, false}};
    cursor->SortRecords(request);
    names = Names(*cursor);
    ASSERT_EQ(names.size(), 300u);
    // Names sort as text: Changed comes before the P names, and P1, P10 and P100 come before P101
    // because a shorter beginning sorts first.
    EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 4)),
              (std::vector<std::string>{"Changed", "P1", "P10", "P100"}));

    // A row deleted.
    cursor->First();
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    cursor->DeleteRecord(record);
    // Applies the same delete to the expected list, which then serves for the open cursor and for
    // the table opened again.
    names.erase(names.begin());
    EXPECT_EQ(Names(*cursor), names);
    cursor->Close();

    auto again = cursorOf();
    again->Open();
    // The sorted order is still there after closing. There is no index to give it, so the sort
    // must have moved the records themselves.
    EXPECT_EQ(Names(*again), names);
    EXPECT_TRUE(testing::IndexesAgree(*again));
    again->Close();
    again->DeleteTable();
    session.CloseDirectory(memory);
}

// Rows appended in batches give the table that inserting them one by one
// gives, in memory (one write a batch) and on disk with a key (one insert a
// row); a row that fails its check stops its batch after the rows before it.
TEST_F(TableMaintenanceTest, RowsAppendedInBatchesMatchRowsInsertedOneByOne) {
    TDataSession& session = engine_.Session();
    TDataDirectory* memory = session.OpenDirectory("MEMORY", "");
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory);
        TableDefinition d = PeopleDefinition();
        d.fields.pop_back();  // the memo
        // Without indexes in memory, with those of PeopleDefinition on disk, so that both ways of
        // appending are taken.
        if (inMemory) d.indexes.clear();
        // A required NAME gives row 21 its reason to fail.
        d.fields[1].required = true;  // NAME
        std::vector<std::vector<std::string>> tables;
        for (const bool batches : {false, true}) {
            const std::string name = batches ? "BATCHED" : "SINGLY";
            auto cursor = inMemory ? MemoryCursor(*memory, name) : NewCursor(name);
            cursor->CreateAndOpenTable(d, true);
            cursor->BeginAppend();
            const std::size_t size = cursor->GetRecordSize();
            std::vector<std::uint8_t> rows;
            // Places the records one behind another in a single buffer, so row n starts at (n - 1)
            // * size.
            const auto add = [&](int n, const std::string& person) {
                const std::vector<std::uint8_t> row = RecordOf(*cursor, Row{0, person, "C", n});
                rows.insert(rows.end(), row.begin(), row.end());
            };
            for (int n = 1; n <= 20; ++n) add(n, "P" + std::to_string(n));
            add(21, "");  // no NAME
            add(22, "P22");
            // Gives both ways one form: the rows in a span, the first error code out. The single
            // inserts stop at the first failure, as a batch does.
            const auto insert = [&](std::span<std::uint8_t> some) {
                if (batches) return EngineCode([&] { cursor->AppendRecords(some); });
                for (std::size_t at = 0; at < some.size(); at += size)
                    if (const int code = EngineCode(
                            [&] { cursor->InsertRecord(some.subspan(at, size), false); }))
                        return code;
                return 0;
            };
            EXPECT_EQ(insert(std::span(rows).first(16 * size)), 0);
            // The second part holds rows 17 to 22. Rows 17 to 20 go in, row 21 fails for its
            // missing name, and row 22 is not tried.
            EXPECT_EQ(insert(std::span(rows).subspan(16 * size)),
                      static_cast<int>(err::ValueRequired));
            // The IDs must be written back into the caller's rows even for those that went in
            // before the failure in their batch.
            for (int n = 1; n <= 20; ++n)
                EXPECT_EQ(IntField(*cursor, 1, std::span(rows).subspan((n - 1) * size, size)), n);
            // Goes on behind the failed row. Row 22 gets ID 21, so the refused row used up neither
            // an ID nor a place.
            EXPECT_EQ(insert(std::span(rows).subspan(21 * size)), 0);
            EXPECT_EQ(IntField(*cursor, 1, std::span(rows).subspan(21 * size)), 21);
            cursor->EndAppend();
            cursor->Refresh();
            EXPECT_EQ(cursor->GetRecordCount(), 21);
            EXPECT_TRUE(testing::IndexesAgree(*cursor));
            std::vector<std::string> table;
            std::vector<std::uint8_t> record(size);
            cursor->First();
            while (cursor->GetNextRecord(record) == 0)
                table.push_back(std::to_string(ReadInt32(record.data() + kRecordNumberOffset)) +
                                "/" + std::to_string(IntField(*cursor, 1, record).value_or(-1)) +
                                "/" + TextField(*cursor, 2, record).value_or("<null>") + "/" +
                                std::to_string(IntField(*cursor, 4, record).value_or(-1)));
            tables.push_back(std::move(table));
            cursor->Close();
            cursor->DeleteTable();
        }
        ASSERT_EQ(tables[0].size(), 21u);
        // Record number 21, ID 21, and the name and number of row 22.
        EXPECT_EQ(tables[0].back(), "21/21/P22/22");
        EXPECT_EQ(tables[0], tables[1]);
    }
    session.CloseDirectory(memory);
}

// A walk forward over a table in memory held alone reads the records where
// they lie in its file: moving back, past the end and on after a change or a
// delete give what the walk through the cache gives.
TEST_F(TableMaintenanceTest, AWalkOverATableInMemoryKeepsItsPlaceAmongOtherMoves) {
    TableDefinition d = KeylessPeople();
    TDataSession& session = engine_.Session();
    TDataDirectory* memory = session.OpenDirectory("MEMORY", "");
    auto cursor = MemoryCursor(*memory, "WALKED");
    cursor->CreateAndOpenTable(d, true);
    cursor->BeginAppend();
    for (int n = 1; n <= 10; ++n) {
        std::vector<std::uint8_t> buffer =
            RecordOf(*cursor, Row{0, "P" + std::to_string(n), "C", n});
        cursor->InsertRecord(buffer, false);
    }
    cursor->EndAppend();
    cursor->Refresh();
    // The walk can be served from the file only if the cache holds none of the records, so the
    // test is worth nothing unless this is true.
    ASSERT_EQ(cursor->Table().DataFile().CachedRecordCount(), 0);
    std::vector<std::uint8_t> record(cursor->GetRecordSize());
    // Reads the name from whatever the last move left in record.
    const auto name = [&] { return TextField(*cursor, 2, record).value_or("<null>"); };
    cursor->First();
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(cursor->GetNextRecord(record), 0);
        EXPECT_EQ(name(), "P" + std::to_string(n));
        EXPECT_EQ(cursor->GetRecordNumber(), n);
    }
    // Moves one back from P3. The move forward after it must give P3 again, not P4 from where the
    // walk had been reading.
    ASSERT_EQ(cursor->GetPriorRecord(record), 0);
    EXPECT_EQ(name(), "P2");
    EXPECT_EQ(cursor->GetRecordNumber(), 2);
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    EXPECT_EQ(name(), "P3");
    std::vector<std::uint8_t> current(record.size());
    // Reading the current record must not move the cursor and must give the same bytes the walk
    // gave.
    ASSERT_EQ(cursor->GetCurrentRecord(current, false), 0);
    EXPECT_EQ(current, record);
    // Runs past the end on purpose; the loop needs no body.
    while (cursor->GetNextRecord(record) == 0) {
    }
    // A read that fails at the end clears the buffer, so the last record doesn't stay in it.
    EXPECT_EQ(record, std::vector<std::uint8_t>(record.size(), 0));
    // From past the end the move back gives the last record, and one step forward from there is
    // the end again.
    ASSERT_EQ(cursor->GetPriorRecord(record), 0);
    EXPECT_EQ(name(), "P10");
    EXPECT_EQ(cursor->GetNextRecord(record), static_cast<int>(err::EndOfFile));

    // A changed row is read from the cache, a deleted one is passed over.
    cursor->First();
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    // The cursor stands on the second record, so the new row carries ID 2.
    std::vector<std::uint8_t> changed = RecordOf(*cursor, Row{2, "Changed", "C", 2});
    cursor->ModifyRecord(changed);
    // Reads P3, which follows the changed record, and deletes it; it is the one name missing from
    // the list below.
    ASSERT_EQ(cursor->GetNextRecord(record), 0);
    cursor->DeleteRecord(record);
    EXPECT_EQ(Names(*cursor), (std::vector<std::string>{"P1", "Changed", "P4", "P5", "P6", "P7",
                                                        "P8", "P9", "P10"}));
    cursor->Close();
    cursor->DeleteTable();
    session.CloseDirectory(memory);
}

// A batch of deletes stays pinned in the record cache, which a table in
// memory held alone grows only inside a transaction.
TEST_F(TableMaintenanceTest, ATableInMemoryDeletesInBatchesOnlyInsideATransaction) {
    // Keeps the indexes and drops only the memo, unlike KeylessPeople.
    TableDefinition d = PeopleDefinition();
    d.fields.pop_back();  // the memo
    TDataSession& session = engine_.Session();
    TDataDirectory* memory = session.OpenDirectory("MEMORY", "");
    auto cursor = MemoryCursor(*memory, "BATCH");
    cursor->CreateAndOpenTable(d, true);
    // Asked of the same cursor before and inside a transaction, so the transaction is the only
    // thing that changes between the two answers.
    EXPECT_FALSE(cursor->DeletesInBatches());
    memory->StartTransaction();
    EXPECT_TRUE(cursor->DeletesInBatches());
    // Ends the transaction before the cursor is closed; nothing was written in it, so there is
    // nothing to take back.
    memory->Rollback();
    cursor->Close();
    cursor->DeleteTable();
    session.CloseDirectory(memory);
}

}  // namespace
}  // namespace lks::tablestore
