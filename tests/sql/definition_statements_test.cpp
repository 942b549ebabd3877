/*
 * These tests feed SQL definition text through prepare and execute, then inspect what reached a
 * fake table definer, so no real table files are involved. One fake outlives the statements: each
 * run lends it to a fresh statement and takes it back, which lets a later statement in the same
 * test see the tables left by earlier ones. Checks read the stored definitions, the recorded calls
 * and the last restructure request, or compare the text of the error raised. The ALTER tests start
 * from one prepared table, and the last test checks name resolution directly, without a statement.
 */
#include <gtest/gtest.h>

#include "sql/definition_statements.h"
#include "sql_support.h"

namespace lks::sql {
namespace {

using tablestore::FieldType;
using testing::DescribeFields;
using testing::FakeTableDefiner;
using testing::SqlErrorOf;

// The trailing slash matters: Table() appends the file name directly, giving keys such as
// /db/T.DAT.
constexpr const char* kFolder = "/db/";

// Statements run against tables kept by a fake definer.
class DefinitionTest : public ::testing::Test {
  protected:
    // Moves the fake into a heap object the statement can own, and moves it back before returning,
    // on success and on failure alike.
    void Run(std::string_view text) {
        auto definer = std::make_unique<FakeTableDefiner>(std::move(fake_));
        FakeTableDefiner* kept = definer.get();
        QueryDatabase database;
        database.directory = kFolder;
        TQueryStatement statement(database, std::move(definer));
        // The raw pointer is used here because ownership has passed to the statement. This has to
        // run while the statement is still alive, hence the calls inside this function rather than
        // after it.
        const auto giveBack = [&] { fake_ = std::move(*kept); };
        int position = 0;
        try {
            statement.Prepare(text, position);
            statement.Execute();
        } catch (...) {
            // State is restored before rethrowing, so a test can still look at the tables after an
            // expected error.
            giveBack();
            throw;
        }
        giveBack();
    }
    std::string Error(std::string_view text) {
        return SqlErrorOf([&] { Run(text); });
    }
    // A missing table makes at() throw, which fails the test. The reference points into fake_,
    // which every Run moves out and back, so fetch it again after each statement.
    const TableDefinition& Table(const std::string& name = "T.DAT") {
        return fake_.tables.at(std::string(kFolder) + name);
    }

    FakeTableDefiner fake_;
};

TEST_F(DefinitionTest, CreateTableNumbersColumnsAndBuildsThePrimaryKey) {
    Run("CREATE TABLE T (ID AUTOINC, NAME CHAR(20) NOT NULL CHARCASE UPPER, "
        "PRICE DECIMAL(10,2) DEFAULT 0 MIN -5, NOTE BLOB(0,1), RAW BYTES(4), "
        "PRIMARY KEY (name, \"ID\") COMPRESS FULL "
        "DESCRIPTION 'Prices' BLOB BLOCK SIZE 1024 USER MAJOR VERSION 3 USER MINOR VERSION 4)");
    const TableDefinition& table = Table();
    // The text gives columns in position order as name#number:type. Position and number agree in a
    // new table but drift apart once columns are moved, inserted or dropped.
    EXPECT_EQ(DescribeFields(table),
              "ID#1:INT NAME#2:CHAR(20) PRICE#3:BCD NOTE#4:BLOB RAW#5:BYTES(4)");
    EXPECT_EQ(table.fields[0].subtype, tablestore::FieldSubtype::AutoIncrement);
    EXPECT_TRUE(table.fields[1].required);
    EXPECT_EQ(table.fields[1].charCase, tablestore::CharCase::Upper);
    EXPECT_EQ(table.fields[2].scale, 2);
    EXPECT_EQ(table.fields[2].defaultValue, "0");
    EXPECT_EQ(table.fields[2].minValue, "-5");
    EXPECT_EQ(table.fields[3].subtype, tablestore::FieldSubtype::Memo);
    ASSERT_TRUE(table.primary);
    // Key order is kept, not column order: name is column 2 and ID column 1, giving {2, 1}. The
    // lower-case and the quoted spelling both match.
    EXPECT_EQ(table.primary->fieldNumbers, (std::vector<int>{2, 1}));
    EXPECT_TRUE(table.primary->unique);
    EXPECT_EQ(table.primary->compression, 3);
    EXPECT_EQ(table.description, "Prices");
    EXPECT_EQ(table.blobBlockSize, 1024);
    EXPECT_EQ(table.userMajorVersion, 3);
    EXPECT_EQ(table.userMinorVersion, 4);
    EXPECT_EQ(table.languageId, 0);
}

TEST_F(DefinitionTest, CreateTableDefaultsAndTargets) {
    Run("CREATE TABLE T (A INT)");
    EXPECT_FALSE(Table().primary);
    EXPECT_EQ(Table().blobBlockSize, 512);
    EXPECT_EQ(Table().userMajorVersion, 1);
    EXPECT_EQ(Table().userMinorVersion, 0);
    EXPECT_FALSE(Table().encrypted);

    Run("CREATE TABLE MEMORY 'M' (A INT)");
    Run("CREATE TABLE 'P.dat' (A INT) ");
    // An in-memory table is keyed by a MEMORY: prefix instead of the folder, and still gets the
    // .DAT extension.
    EXPECT_TRUE(fake_.tables.contains("MEMORY:M.DAT"));
    EXPECT_EQ(fake_.tables.size(), 3u);
}

TEST_F(DefinitionTest, CreateTableOnAnExistingTableFails) {
    Run("CREATE TABLE T (A INT)");
    // The clash is found although the case differs, while the message repeats the name as typed,
    // with the extension added.
    EXPECT_EQ(Error("CREATE TABLE t (B INT)"), "13060: The table 't.DAT' already exists");
}

TEST_F(DefinitionTest, AKeyColumnThatNamesNoColumnFailsNamingIt) {
    EXPECT_EQ(Error("CREATE TABLE T (A INT, B INT, PRIMARY KEY (A, Z))"),
              "Invalid column name 'Z' specified in PRIMARY KEY");
    // The key is checked before anything is created, so the failed statement leaves no table
    // behind.
    EXPECT_TRUE(fake_.tables.empty());
    Run("CREATE TABLE T (A INT, B INT)");
    EXPECT_EQ(Error("CREATE INDEX BYX ON T (B, X)"),
              "Invalid column name 'X' specified in index 'BYX'");
    EXPECT_TRUE(Table().secondary.empty());
    EXPECT_EQ(Error("ALTER TABLE T ADD PRIMARY KEY (C)"),
              "Invalid column name 'C' specified in PRIMARY KEY");
}

TEST_F(DefinitionTest, CreateIndexMatchesColumnsWithoutRegardToCase) {
    Run("CREATE TABLE T (A INT, NAME CHAR(10), CITY CHAR(10))");
    Run("CREATE UNIQUE DESC NOCASE INDEX BYCITY ON T (city, 'Name') COMPRESS DUPBYTE");
    ASSERT_EQ(Table().secondary.size(), 1u);
    const IndexDefinition& index = Table().secondary[0];
    EXPECT_EQ(index.name, "BYCITY");
    EXPECT_EQ(index.fieldNumbers, (std::vector<int>{3, 2}));
    EXPECT_TRUE(index.unique);
    EXPECT_TRUE(index.descending);
    EXPECT_TRUE(index.caseInsensitive);
    EXPECT_EQ(index.compression, 1);
}

TEST_F(DefinitionTest, DropIndexOfPrimaryInAnyCaseDropsThePrimaryIndex) {
    Run("CREATE TABLE T (A INT, B INT, PRIMARY KEY (A))");
    Run("CREATE INDEX BYB ON T (B)");
    Run("DROP INDEX T.byb");
    EXPECT_TRUE(Table().secondary.empty());
    // PRIMARY, in any case, addresses the primary key instead of being looked up among the
    // secondary indexes.
    Run("DROP INDEX t.Primary");
    EXPECT_FALSE(Table().primary);
    EXPECT_EQ(fake_.calls.back(), "delete index '' /db/T.DAT");
}

TEST_F(DefinitionTest, DropTableDeletesIt) {
    Run("CREATE TABLE T (A INT)");
    Run("DROP TABLE T");
    EXPECT_TRUE(fake_.tables.empty());
}

// Starts each test from columns numbered 1 to 3, a key on A, an index on B, and options set away
// from their defaults, so an ALTER that resets one of them is noticed.
class AlterTest : public DefinitionTest {
  protected:
    void SetUp() override {
        Run("CREATE TABLE T (A INT, B CHAR(10) DESCRIPTION 'bee', C DATE, PRIMARY KEY (A) "
            "DESCRIPTION 'old' LANGUAGE 'German (Standard)' SORT 'German Phone Book Order' "
            "ENCRYPTED WITH 'secret' USER MAJOR VERSION 2 USER MINOR VERSION 5)");
        Run("CREATE INDEX BYB ON T (B)");
    }
};

TEST_F(AlterTest, OnlyADescriptionKeepsEverythingElse) {
    // This must be a copy, since the next Run changes the stored definition.
    const TableDefinition before = Table();
    Run("ALTER TABLE T DESCRIPTION 'new'");
    TableDefinition after = Table();
    EXPECT_EQ(after.description, "new");
    after.description = before.description;
    EXPECT_EQ(DescribeFields(after), DescribeFields(before));
    EXPECT_EQ(after.fields, before.fields);
    EXPECT_EQ(after.primary->fieldNumbers, before.primary->fieldNumbers);
    EXPECT_EQ(after.secondary.size(), 1u);
    EXPECT_EQ(after.languageId, before.languageId);
    EXPECT_EQ(after.sortId, before.sortId);
    // Without this check, the equality above would also hold if the SORT clause had been ignored
    // from the start.
    EXPECT_NE(after.sortId, 0);
    EXPECT_TRUE(after.encrypted);
    EXPECT_EQ(after.password, "secret");
    EXPECT_EQ(after.userMajorVersion, 2);
    EXPECT_EQ(after.userMinorVersion, 5);
    // -1 is what the request carries when no LAST AUTOINC is given.
    EXPECT_EQ(fake_.lastRestructure.lastAutoInc, -1);
    EXPECT_FALSE(fake_.lastRestructure.noBackup);
}

TEST_F(AlterTest, AnAddedColumnNumbersAboveTheHighestEvenBesideADrop) {
    Run("ALTER TABLE T DROP C, ADD D INT");
    // Dropping C does not free its number for D: the highest number before the change is 3, so D
    // gets 4.
    EXPECT_EQ(DescribeFields(Table()), "A#1:INT B#2:CHAR(10) D#4:INT");
}

TEST_F(AlterTest, AddAtOneTogetherWithADrop) {
    Run("ALTER TABLE T ADD Z CHAR(3) AT 1 NOT NULL, DROP B");
    EXPECT_EQ(DescribeFields(Table()), "Z#4:CHAR(3) A#1:INT C#3:DATE");
    EXPECT_TRUE(Table().fields[0].required);
}

TEST_F(AlterTest, RedefineWithANewNameKeepsTypeSizeAndNumber) {
    Run("ALTER TABLE T REDEFINE B BEE");
    // The number stays 2 through a rename, and keys and indexes refer to columns by number.
    EXPECT_EQ(DescribeFields(Table()), "A#1:INT BEE#2:CHAR(10) C#3:DATE");
    EXPECT_EQ(Table().fields[1].description, "bee");
}

TEST_F(AlterTest, RedefineChangesOnlyWhatItGives) {
    Run("ALTER TABLE T REDEFINE COLUMN b CHAR(30) AT 3 DEFAULT 'x' CHARCASE LOWER, "
        "REDEFINE C TIMESTAMP");
    // AT 3 moves B behind C, yet B keeps number 2; position and number are independent.
    EXPECT_EQ(DescribeFields(Table()), "A#1:INT C#3:TIMESTAMP B#2:CHAR(30)");
    const tablestore::FieldDescriptor& b = Table().fields[2];
    EXPECT_EQ(b.description, "bee");
    EXPECT_EQ(b.defaultValue, "x");
    EXPECT_EQ(b.charCase, tablestore::CharCase::Lower);
    EXPECT_FALSE(b.required);
}

TEST_F(AlterTest, AtPositions) {
    // The upper bound is the current column count, so with three columns AT 4 is refused even for
    // an append.
    EXPECT_EQ(Error("ALTER TABLE T ADD D INT AT 4"), "AT column position must be between 1 and 3");
    Run("ALTER TABLE T ADD D INT AT 0");  // no position: appended
    EXPECT_EQ(DescribeFields(Table()), "A#1:INT B#2:CHAR(10) C#3:DATE D#4:INT");
    // With four columns, 4 is now valid. E goes in before D, which moves to fifth place.
    Run("ALTER TABLE T ADD E INT AT 4");
    EXPECT_EQ(DescribeFields(Table()), "A#1:INT B#2:CHAR(10) C#3:DATE E#5:INT D#4:INT");
    EXPECT_EQ(Error("ALTER TABLE T REDEFINE A AT -1"),
              "AT column position must be between 1 and 5");
}

TEST_F(AlterTest, ChangesOfUnknownColumnsFail) {
    EXPECT_EQ(Error("ALTER TABLE T DROP Q"), "Column Q not found");
    EXPECT_EQ(Error("ALTER TABLE T REDEFINE Q INT"), "Column Q not found");
}

TEST_F(AlterTest, PrimaryKeyChanges) {
    // SetUp already made a key on A, so ADD is refused and REDEFINE is needed to replace it.
    EXPECT_EQ(Error("ALTER TABLE T ADD PRIMARY KEY (B)"),
              "Cannot REDEFINE the primary key using the ADD keyword");
    Run("ALTER TABLE T REDEFINE DESC PRIMARY KEY (B, A)");
    EXPECT_EQ(Table().primary->fieldNumbers, (std::vector<int>{2, 1}));
    EXPECT_TRUE(Table().primary->descending);
    // Only the first change applies.
    Run("ALTER TABLE T DROP PRIMARY KEY, ADD PRIMARY KEY (C)");
    EXPECT_FALSE(Table().primary);
    Run("ALTER TABLE T ADD PRIMARY KEY (C)");
    EXPECT_EQ(Table().primary->fieldNumbers, (std::vector<int>{3}));
    // A key over a column added in the same statement takes its new number.
    Run("ALTER TABLE T ADD K INT AT 1, DROP CONSTRAINT PK PRIMARY KEY");
    Run("ALTER TABLE T ADD PRIMARY KEY (K), DROP A");
    // K stands first in the table but has number 4, one above the old highest of 3, and the key
    // stores the number.
    EXPECT_EQ(Table().primary->fieldNumbers, (std::vector<int>{4}));
}

TEST_F(AlterTest, OptionsReplaceOnlyWhatTheyGive) {
    Run("ALTER TABLE T LANGUAGE 'English (USA)' ENCRYPTED WITH '' USER MAJOR VERSION 9 "
        "LAST AUTOINC 1000 NOBACKUP");
    EXPECT_EQ(Table().languageId, 1033);
    EXPECT_FALSE(Table().encrypted);
    EXPECT_EQ(Table().userMajorVersion, 9);
    // Only the major version was given, so the minor one keeps its value from SetUp.
    EXPECT_EQ(Table().userMinorVersion, 5);
    EXPECT_EQ(Table().description, "old");
    // These two settings are read from the restructure request, not from the table definition.
    EXPECT_EQ(fake_.lastRestructure.lastAutoInc, 1000);
    EXPECT_TRUE(fake_.lastRestructure.noBackup);
}

TEST(ResolveTarget, MemoryOrDatabaseFolderOnly) {
    const TableTarget memory = ResolveTarget("T", true, "/db");
    EXPECT_TRUE(memory.inMemory);
    // The folder passed in is ignored for an in-memory table.
    EXPECT_EQ(memory.folder, "");
    EXPECT_EQ(memory.tableName, "T.DAT");
    const TableTarget plain = ResolveTarget(" Cust.dat ", false, "/db");
    // A slash is added to the folder, the blanks around the name are trimmed, and an extension
    // already present keeps its case.
    EXPECT_EQ(plain.folder, "/db/");
    EXPECT_EQ(plain.tableName, "Cust.dat");
    // A name with a folder part names a file outside the database's folder.
    for (const char* name : {"/data/x/Cust.dat", "a/b/T", "..", "..\\T", "x..y"})
        EXPECT_EQ(SqlErrorOf([&] { ResolveTarget(name, false, "/db"); }),
                  std::string("11010: Invalid path or file name for table '") + name + "'")
            << name;
}

}  // namespace
}  // namespace lks::sql
