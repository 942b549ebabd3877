/*
 * Runs CREATE, ALTER and DROP statements through SQL, then looks at the outcome from below,
 * through the engine's cursors and the files in the database folder. The fixture opens one
 * directory for disk tables and one for memory tables when first needed, and closes them after
 * each test. Insert fills a table, Numbers and Rows read it back in the order of the chosen index,
 * and Verifies has the engine check the table. Cursors are kept in inner blocks or closed before a
 * statement redefines or drops their table. Failing statements are checked twice: for their error,
 * and for having left table and files as they were.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "sql_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/engine_error.h"
#include "tablestore/index_file.h"

namespace lks::sql {
namespace {

using tablestore::TDataCursor;
using testing::SqlErrorOf;

// Definition statements on the table engine, checked through its cursors.
class EngineDefinitionTest : public ::testing::Test {
  protected:
    // The reference picks one of the two members, so a directory opened here is stored where the
    // next call and TearDown find it.
    tablestore::TDataDirectory* Directory(bool inMemory) {
        tablestore::TDataDirectory*& directory = inMemory ? memory_ : disk_;
        if (directory == nullptr)
            directory =
                fixture_.Session().OpenDirectory(inMemory ? "MEMORY" : "", fixture_.Folder());
        return directory;
    }
    // Name and memory flag are set before Open, which acts on them. The cursor refers to a
    // directory of the fixture, so it must be gone before TearDown closes that directory.
    std::unique_ptr<TDataCursor> Open(std::string_view table, bool inMemory = false) {
        auto cursor = std::make_unique<TDataCursor>(*Directory(inMemory));
        cursor->SetTableName(table);
        cursor->SetInMemory(inMemory);
        cursor->Open();
        return cursor;
    }
    void TearDown() override {
        // A directory the test did not use is still null and is skipped. The others are closed
        // while fixture_, which owns their session, still exists.
        for (tablestore::TDataDirectory* directory : {disk_, memory_}) {
            if (directory != nullptr) fixture_.Session().CloseDirectory(directory);
        }
    }
    // Inserts rows of (integer, text) into the first two fields.
    void Insert(TDataCursor& cursor,
                const std::vector<std::pair<std::int32_t, std::string>>& rows) {
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        for (const auto& [number, text] : rows) {
            cursor.ClearRecordBuffer(record);
            std::uint8_t value[4];
            std::memcpy(value, &number, sizeof value);
            cursor.SetFieldValue(1, record, std::span<const std::uint8_t>(value));
            std::vector<std::uint8_t> chars(text.begin(), text.end());
            // The text is passed with a closing zero, and Rows reads it back up to that zero.
            chars.push_back(0);
            cursor.SetFieldValue(2, record, std::span<const std::uint8_t>(chars));
            cursor.InsertRecord(record);
        }
    }
    // The first field of every record in the cursor's order.
    std::vector<std::int32_t> Numbers(TDataCursor& cursor) {
        std::vector<std::int32_t> out;
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        std::uint8_t value[4];
        cursor.First();
        // An answer of 0 means that a record was read; any other ends the walk. The order is that
        // of the index set on the cursor beforehand.
        while (cursor.GetNextRecord(record) == 0) {
            // The NULL answer is not looked at here, so this suits tables whose first field is a
            // filled 32-bit integer. Rows is the one that shows NULL.
            cursor.GetFieldValue(1, record, value);
            std::int32_t n = 0;
            std::memcpy(&n, value, sizeof n);
            out.push_back(n);
        }
        return out;
    }
    bool FileExists(const std::string& name) {
        return std::filesystem::exists(fixture_.Folder() + name);
    }
    // Every record in the cursor's order, its fields as text joined by "|".
    std::vector<std::string> Rows(TDataCursor& cursor) {
        std::vector<std::string> out;
        std::vector<std::uint8_t> record(cursor.GetRecordSize());
        cursor.First();
        while (cursor.GetNextRecord(record) == 0) {
            std::string row;
            for (int n = 1; n <= cursor.GetFieldCount(); ++n) {
                if (n > 1) row += '|';
                const tablestore::FieldDescriptor& field = cursor.GetFieldDef(n).field;
                // A fresh buffer of zeros for each field keeps bytes of the previous value out of
                // this one.
                std::vector<std::uint8_t> value(256);
                if (cursor.GetFieldValue(n, record, value)) {  // true: NULL
                    row += "NULL";
                } else if (field.type == tablestore::FieldType::String) {
                    row += reinterpret_cast<const char*>(value.data());
                } else if (field.type == tablestore::FieldType::SmallInt) {
                    std::int16_t v = 0;
                    std::memcpy(&v, value.data(), sizeof v);
                    row += std::to_string(v);
                } else {
                    // Types other than text and SMALLINT are read as 32-bit integers, so a table
                    // printed this way should hold just these three.
                    std::int32_t v = 0;
                    std::memcpy(&v, value.data(), sizeof v);
                    row += std::to_string(v);
                }
            }
            out.push_back(row);
        }
        return out;
    }
    // Whether the engine's verification finds the table sound: it writes
    // only its opening and closing lines.
    bool Verifies(std::string_view table) {
        auto cursor = std::make_unique<TDataCursor>(*Directory(false));
        cursor->SetTableName(table);
        // The table is wanted for this cursor alone, so a test closes its own cursors on it before
        // calling Verifies.
        cursor->SetExclusive(true);
        std::vector<std::string> lines;
        cursor->SetRepairLogHandler([&](std::string_view line) { lines.emplace_back(line); });
        cursor->RepairTable(true, true);
        if (lines.size() == 2) return true;
        // Each line is reported as a failure, so the findings of the engine appear in the test
        // output beside the plain false.
        for (const std::string& line : lines) ADD_FAILURE() << line;
        return false;
    }

    testing::SqlFixture fixture_;
    tablestore::TDataDirectory* disk_ = nullptr;
    tablestore::TDataDirectory* memory_ = nullptr;
};

TEST_F(EngineDefinitionTest, CreateTableMakesATableTheEngineOpensAndUses) {
    fixture_.Run(
        "CREATE TABLE People (ID INTEGER, NAME CHAR(20) NOT NULL, BORN DATE, NOTE BLOB(0,1), "
        "PRIMARY KEY (ID) DESCRIPTION 'People we know' USER MAJOR VERSION 2)");
    EXPECT_TRUE(FileExists("People.DAT"));
    auto cursor = Open("People");
    ASSERT_EQ(cursor->GetFieldCount(), 4);
    // Field numbers start at 1, so NAME, the second column, is field 2.
    EXPECT_EQ(cursor->GetFieldDef(2).field.name, "NAME");
    EXPECT_EQ(cursor->GetFieldDef(2).field.size, 20);
    EXPECT_TRUE(cursor->GetFieldDef(2).field.required);
    EXPECT_EQ(cursor->GetFieldDef(4).field.type, tablestore::FieldType::Blob);
    EXPECT_FALSE(cursor->GetNoPrimaryIndex());
    // The primary index is not part of this count. It has the number 0, and further indexes start
    // at 1.
    EXPECT_EQ(cursor->GetIndexCount(), 0);
    EXPECT_EQ(cursor->GetDescription(), "People we know");
    EXPECT_EQ(cursor->GetUserMajorVersion(), 2);

    // Inserted out of order, so that the sorted result below must come from the primary index.
    Insert(*cursor, {{30, "Carol"}, {10, "Alice"}, {20, "Bob"}});
    cursor->SetIndexNumber(0);
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{10, 20, 30}));
    // The primary key is unique.
    EXPECT_EQ(SqlErrorOf([&] { Insert(*cursor, {{20, "Bobby"}}); }).substr(0, 6), "9729: ");
}

TEST_F(EngineDefinitionTest, CreateTableWithoutAKeyAndInMemory) {
    fixture_.Run("CREATE TABLE MEMORY Scratch (N INT, S CHAR(5))");
    // A memory table leaves no file in the database folder.
    EXPECT_FALSE(FileExists("Scratch.DAT"));
    auto cursor = Open("Scratch", true);
    EXPECT_TRUE(cursor->GetNoPrimaryIndex());
    Insert(*cursor, {{2, "b"}, {1, "a"}});
    // Without a key the records come back in the order they were inserted, 2 before 1.
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{2, 1}));
    // The cursor lets go of the table before it is dropped.
    cursor->Close();
    fixture_.Run("DROP TABLE MEMORY Scratch");
}

TEST_F(EngineDefinitionTest, CreateTableOnAnExistingTableFails) {
    fixture_.Run("CREATE TABLE T (A INT)");
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("CREATE TABLE T (B CHAR(3))"); }),
              "13060: The table 'T.DAT' already exists");
    // The first table is still there with its column A; the refused statement would have made a B.
    EXPECT_EQ(Open("T")->GetFieldDef(1).field.name, "A");
}

TEST_F(EngineDefinitionTest, ADefinitionTheEngineRefusesLeavesNoTable) {
    // A BLOB cannot be a key field.
    EXPECT_NE(SqlErrorOf([&] { fixture_.Run("CREATE TABLE T (A BLOB(0,1), PRIMARY KEY (A))"); }),
              "no error");
    EXPECT_FALSE(FileExists("T.DAT"));
    EXPECT_FALSE(FileExists("T.IDX"));
    // The same name can be used again at once. Files left by the refused statement would make this
    // fail as an existing table.
    fixture_.Run("CREATE TABLE T (A INT)");
}

TEST_F(EngineDefinitionTest, AKeyColumnThatNamesNoColumnCreatesNothing) {
    // This message has no engine number in front, unlike the errors the engine itself raises, and
    // it names the clause at fault.
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("CREATE TABLE T (A INT, PRIMARY KEY (B))"); }),
              "Invalid column name 'B' specified in PRIMARY KEY");
    EXPECT_FALSE(FileExists("T.DAT"));
}

TEST_F(EngineDefinitionTest, CreateIndexBuildsKeysOfTheRecordsThere) {
    fixture_.Run("CREATE TABLE T (N INT, NAME CHAR(10), PRIMARY KEY (N))");
    {
        auto cursor = Open("T");
        // These rows exist before either index, so the orders below show that CREATE INDEX made
        // keys for them.
        Insert(*cursor, {{1, "pear"}, {2, "Apple"}, {3, "fig"}, {4, "banana"}});
    }
    fixture_.Run("CREATE NOCASE INDEX BYNAME ON T (NAME)");
    fixture_.Run("CREATE DESC INDEX BYNDESC ON T (N)");
    auto cursor = Open("T");
    EXPECT_EQ(cursor->GetIndexCount(), 2);
    // Index names match whatever their case: this one was created as BYNAME.
    cursor->SetIndexName("byname");
    // By name the order is Apple, banana, fig, pear, which are the numbers 2, 4, 3, 1.
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{2, 4, 3, 1}));
    cursor->SetIndexName("BYNDESC");
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{4, 3, 2, 1}));
    // New records get keys in the new index too.
    Insert(*cursor, {{5, "cherry"}});
    cursor->SetIndexName("BYNAME");
    // The new cherry takes its place between banana and fig.
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{2, 4, 5, 3, 1}));
}

TEST_F(EngineDefinitionTest, AUniqueIndexOverRepeatedValuesIsNotAdded) {
    fixture_.Run("CREATE TABLE T (N INT, NAME CHAR(10))");
    {
        auto cursor = Open("T");
        Insert(*cursor, {{1, "same"}, {2, "other"}, {3, "same"}});
    }
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("CREATE UNIQUE INDEX U ON T (NAME)"); }).substr(0, 6),
              "9729: ");
    auto cursor = Open("T");
    // The failure on the repeated "same" of rows 1 and 3 must leave no half-built index, and the
    // rows stay as they were.
    EXPECT_EQ(cursor->GetIndexCount(), 0);
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(EngineDefinitionTest, DropIndexAndDropPrimary) {
    fixture_.Run("CREATE TABLE T (N INT, NAME CHAR(10), PRIMARY KEY (N))");
    fixture_.Run("CREATE INDEX BYNAME ON T (NAME)");
    fixture_.Run("CREATE INDEX BYBOTH ON T (NAME, N)");
    {
        auto cursor = Open("T");
        Insert(*cursor, {{2, "b"}, {1, "a"}});
    }
    fixture_.Run("DROP INDEX T.ByName");
    {
        auto cursor = Open("T");
        EXPECT_EQ(cursor->GetIndexCount(), 1);
        // BYBOTH was the second index and moves up to number 1 once BYNAME is gone.
        EXPECT_EQ(cursor->Table().IndexFile().GetIndexDescriptor(1).name, "BYBOTH");
        cursor->SetIndexName("BYBOTH");
        EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{1, 2}));
    }
    // After the dot, "primary" stands for the primary index, here written in lower case.
    fixture_.Run("DROP INDEX T.primary");
    EXPECT_TRUE(Open("T")->GetNoPrimaryIndex());
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("DROP INDEX T.NOSUCH"); }).substr(0, 7), "10022: ");
}

TEST_F(EngineDefinitionTest, DropTableRemovesItsFiles) {
    // The BLOB column gives the table a third file, so the drop has .DAT, .IDX and .BLB to remove.
    fixture_.Run("CREATE TABLE T (N INT, NOTE BLOB(0,1), PRIMARY KEY (N))");
    EXPECT_TRUE(FileExists("T.DAT"));
    fixture_.Run("DROP TABLE T;");
    EXPECT_FALSE(FileExists("T.DAT"));
    EXPECT_FALSE(FileExists("T.IDX"));
    EXPECT_FALSE(FileExists("T.BLB"));
}

// Table names stay in the database folder: a name with a folder separator or
// ".." is refused with the engine's invalid-name error by every statement, and
// nothing is made or removed anywhere.
TEST_F(EngineDefinitionTest, TableNamesWithAFolderPartAreRefused) {
    namespace fs = std::filesystem;
    // Folder() ends with a separator, as names are appended to it directly. That is also why the
    // path above it takes parent_path twice: the first call strips the separator.
    fs::create_directory(fixture_.Folder() + "sub");
    fixture_.Run("CREATE TABLE Here (N INT, NOTE BLOB(0,1), PRIMARY KEY (N))");
    fixture_.Run("INSERT INTO Here (N) VALUES (1)");
    // A table one folder up, in a sub-folder and beside the current folder,
    // which no statement may reach.
    const fs::path up = fs::path(fixture_.Folder()).parent_path().parent_path();
    // The process id keeps this name apart from that of another run using the same parent folder.
    const std::string outside = (up / ("Outside" + std::to_string(::getpid()))).string();
    // Real table files are put there so that a statement getting through would find something to
    // open, change or drop.
    fs::copy_file(fixture_.Folder() + "Here.DAT", outside + ".DAT");
    fs::copy_file(fixture_.Folder() + "Here.IDX", outside + ".IDX");
    const std::string outsideName = fs::path(outside).filename().string();
    // Names relative to the current folder would land in the database folder.
    const fs::path wasCurrent = fs::current_path();
    fs::current_path(fixture_.Folder() + "sub");
    // The database folder is listed with its sub-folders. The folder above may hold unrelated
    // files, so just the names this test could cause are taken from it. Sorting is needed because
    // directory iteration has no fixed order.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(fixture_.Folder()))
            names.push_back(entry.path().string());
        for (const auto& entry : fs::directory_iterator(up)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(outsideName) || name.starts_with("New")) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    // The names cover both kinds of separator, absolute paths, one of which leads to a table that
    // exists in the folder itself, ".." alone and inside a name, and spaces around a path.
    for (const std::string& name : std::vector<std::string>{
             "../" + outsideName, "../New", outside, fixture_.Folder() + "Here", "sub/T", "sub\\T",
             "..\\New", "..", "a..b", " ../New "}) {
        // Quotes let a name hold characters that a plain identifier cannot.
        const std::string quoted = "\"" + name + "\"";
        const std::string refused = "11010: Invalid path or file name for table '";
        for (const std::string& statement : std::vector<std::string>{
                 "CREATE TABLE " + quoted + " (N INT)", "DROP TABLE " + quoted,
                 "ALTER TABLE " + quoted + " ADD M INT", "CREATE INDEX I ON " + quoted + " (N)",
                 "DROP INDEX " + quoted + ".I", "SELECT * FROM " + quoted,
                 "SELECT * INTO " + quoted + " FROM Here",
                 "INSERT INTO " + quoted + " (N) VALUES (2)",
                 "INSERT INTO " + quoted + " SELECT N, NOTE FROM Here",
                 "UPDATE " + quoted + " SET N = 3", "DELETE FROM " + quoted,
                 "SELECT * FROM MEMORY " + quoted}) {
            // The comparison stops at the quote before the name, so one expected text serves for
            // all names and statements.
            EXPECT_EQ(SqlErrorOf([&] { fixture_.Run(statement); }).substr(0, refused.size()),
                      refused)
                << statement;
        }
    }
    EXPECT_EQ(listing(), before);
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(wasCurrent);
    // The row still reads 1: no INSERT added a 2, no UPDATE made it 3 and no DELETE took it.
    EXPECT_EQ(fixture_.Select("SELECT N FROM Here"), std::vector<std::string>{"1"});
    // The copies lie outside the database folder, so the test removes them itself.
    fs::remove(outside + ".DAT");
    fs::remove(outside + ".IDX");
}

TEST_F(EngineDefinitionTest, AlterTableKeepsTheValuesOfEveryRow) {
    fixture_.Run("CREATE TABLE T (N INT, NAME CHAR(10), CODE CHAR(4), PRIMARY KEY (N))");
    fixture_.Run("CREATE INDEX BYNAME ON T (NAME)");
    {
        auto cursor = Open("T");
        Insert(*cursor, {{3, "pear"}, {1, "apple"}, {2, "fig"}});
    }
    // Add, drop, rename and widen, and retype a column to text.
    fixture_.Run(
        "ALTER TABLE T ADD NOTE CHAR(8) AT 1, DROP CODE, REDEFINE NAME FRUIT CHAR(20), "
        "ADD K SMALLINT");
    EXPECT_TRUE(FileExists("T.DBK"));  // the old files stay without NOBACKUP
    {
        auto cursor = Open("T");
        // Three columns, plus NOTE and K, less CODE, make four. NOTE comes first because of AT 1,
        // and K goes to the end.
        ASSERT_EQ(cursor->GetFieldCount(), 4);
        EXPECT_EQ(cursor->GetFieldDef(1).field.name, "NOTE");
        EXPECT_EQ(cursor->GetFieldDef(2).field.name, "N");
        EXPECT_EQ(cursor->GetFieldDef(3).field.name, "FRUIT");
        EXPECT_EQ(cursor->GetFieldDef(3).field.size, 20);
        EXPECT_EQ(cursor->GetFieldDef(4).field.name, "K");
        // The indexes follow their columns to the new positions.
        cursor->SetIndexNumber(0);
        // The new columns NOTE and K are NULL in the old rows, while the renamed and widened
        // column keeps its text.
        EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"NULL|1|apple|NULL", "NULL|2|fig|NULL",
                                                           "NULL|3|pear|NULL"}));
        // The index keeps its name although its column is now called FRUIT and has moved from
        // second to third place.
        cursor->SetIndexName("BYNAME");
        EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"NULL|1|apple|NULL", "NULL|2|fig|NULL",
                                                           "NULL|3|pear|NULL"}));
    }
    EXPECT_TRUE(Verifies("T"));

    fixture_.Run("ALTER TABLE T REDEFINE N CHAR(6), DROP NOTE, DROP K NOBACKUP");
    auto cursor = Open("T");
    EXPECT_EQ(cursor->GetFieldDef(1).field.type, tablestore::FieldType::String);
    cursor->SetIndexNumber(0);
    // The numbers were converted to text, and index 0 still orders the rows by that column.
    EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"1|apple", "2|fig", "3|pear"}));
    // The cursor has to let go of the table first, since Verifies asks for it exclusively.
    cursor->Close();
    EXPECT_TRUE(Verifies("T"));
}

TEST_F(EngineDefinitionTest, AlterTableChangesTheKeysAndOptionsTheEngineThenUses) {
    fixture_.Run("CREATE TABLE T (N INT, NAME CHAR(10))");
    {
        auto cursor = Open("T");
        Insert(*cursor, {{2, "b"}, {3, "c"}, {1, "a"}});
    }
    fixture_.Run("ALTER TABLE T ADD DESC PRIMARY KEY (N)");
    {
        auto cursor = Open("T");
        EXPECT_FALSE(cursor->GetNoPrimaryIndex());
        cursor->SetIndexNumber(0);
        // The key was added to a table that already had rows, and DESC puts the highest number
        // first.
        EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{3, 2, 1}));
    }
    EXPECT_TRUE(Verifies("T"));
    // Only the description changes: keys, rows and versions stay.
    fixture_.Run("ALTER TABLE T DESCRIPTION 'Letters'");
    {
        auto cursor = Open("T");
        EXPECT_EQ(cursor->GetDescription(), "Letters");
        EXPECT_FALSE(cursor->GetNoPrimaryIndex());
        // The table was created without a version, which gives 1, and changing the description
        // does not raise it.
        EXPECT_EQ(cursor->GetUserMajorVersion(), 1);
        cursor->SetIndexNumber(0);
        EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{3, 2, 1}));
    }
    fixture_.Run("ALTER TABLE T DROP PRIMARY KEY");
    EXPECT_TRUE(Open("T")->GetNoPrimaryIndex());
    // Dropping the key rewrites the indexes as well, so the table is verified once more.
    EXPECT_TRUE(Verifies("T"));
}

TEST_F(EngineDefinitionTest, AFailedAlterTableLeavesTheTableAsItWas) {
    fixture_.Run("CREATE TABLE T (N INT, NAME CHAR(10), NOTE CHAR(4), PRIMARY KEY (N))");
    fixture_.Run("CREATE INDEX BYNOTE ON T (NOTE)");
    {
        auto cursor = Open("T");
        // Both rows hold the same NAME, so a primary key on it cannot keep them both.
        Insert(*cursor, {{1, "same"}, {2, "same"}});
    }
    // A key column that names no column fails with its name.
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("ALTER TABLE T REDEFINE PRIMARY KEY (NAMES)"); }),
              "Invalid column name 'NAMES' specified in PRIMARY KEY");
    // A key the records repeat would leave a record out.
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("ALTER TABLE T REDEFINE PRIMARY KEY (NAME)"); }),
              "Table T.DAT not restructured: records repeat a key of the primary index");
    // The 36 characters compared end in "record", which leaves the rest of the message open.
    EXPECT_EQ(SqlErrorOf([&] {
                  fixture_.Run("ALTER TABLE T ADD M INT, REDEFINE PRIMARY KEY (NAME)");
              }).substr(0, 36),
              "Table T.DAT not restructured: record");
    // The engine refuses an index left without its only column.
    EXPECT_NE(SqlErrorOf([&] { fixture_.Run("ALTER TABLE T DROP NOTE"); }), "no error");
    {
        // Four statements have failed by now. The table must still have its three fields, without
        // the M of the third statement, its index on NOTE and its key on N.
        auto cursor = Open("T");
        EXPECT_EQ(cursor->GetFieldCount(), 3);
        EXPECT_EQ(cursor->GetIndexCount(), 1);
        cursor->SetIndexNumber(0);
        EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"1|same|NULL", "2|same|NULL"}));
    }
    EXPECT_TRUE(Verifies("T"));
    // A successful ALTER TABLE without NOBACKUP leaves this file behind; a failed one must not.
    EXPECT_FALSE(FileExists("T.DBK"));

    // Dropping the primary key's column takes the primary index with it.
    fixture_.Run("ALTER TABLE T DROP N");
    auto cursor = Open("T");
    EXPECT_TRUE(cursor->GetNoPrimaryIndex());
    // With the key gone the two rows are alike in the columns left, and both are kept.
    EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"same|NULL", "same|NULL"}));
    cursor->Close();
    EXPECT_TRUE(Verifies("T"));
}

TEST_F(EngineDefinitionTest, AlterTableOnAnInMemoryTable) {
    fixture_.Run("CREATE TABLE MEMORY M (N INT, S CHAR(5))");
    {
        auto cursor = Open("M", true);
        Insert(*cursor, {{7, "x"}});
    }
    fixture_.Run("ALTER TABLE MEMORY M ADD T CHAR(3), REDEFINE S CHAR(9)");
    auto cursor = Open("M", true);
    // The old row survives the restructuring in memory too, with NULL in the added third column.
    EXPECT_EQ(Rows(*cursor), (std::vector<std::string>{"7|x|NULL"}));
    EXPECT_EQ(cursor->GetFieldDef(2).field.size, 9);
}

TEST_F(EngineDefinitionTest, IndexesMadeByStatementsVerify) {
    fixture_.Run("CREATE TABLE T (N INT, NAME CHAR(10), PRIMARY KEY (N))");
    {
        auto cursor = Open("T");
        Insert(*cursor, {{1, "b"}, {2, "a"}, {3, "c"}});
    }
    fixture_.Run("CREATE INDEX BYNAME ON T (NAME)");
    fixture_.Run("CREATE UNIQUE INDEX BOTH ON T (NAME, N)");
    // Verified after building and again after dropping an index, since both change the index file.
    EXPECT_TRUE(Verifies("T"));
    fixture_.Run("DROP INDEX T.BYNAME");
    EXPECT_TRUE(Verifies("T"));
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("CREATE INDEX BAD ON T (NOPE)"); }),
              "Invalid column name 'NOPE' specified in index 'BAD'");
    // BOTH alone is left: BYNAME was dropped and the refused BAD added nothing.
    EXPECT_EQ(Open("T")->GetIndexCount(), 1);
}

}  // namespace
}  // namespace lks::sql
