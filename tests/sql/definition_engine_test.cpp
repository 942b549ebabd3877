#include <gtest/gtest.h>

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
    std::unique_ptr<TDataCursor> Open(std::string_view table, bool inMemory = false) {
        tablestore::TDataDirectory*& directory = inMemory ? memory_ : disk_;
        if (directory == nullptr)
            directory =
                fixture_.Session().OpenDirectory(inMemory ? "MEMORY" : "", fixture_.Folder());
        auto cursor = std::make_unique<TDataCursor>(*directory);
        cursor->SetTableName(table);
        cursor->SetInMemory(inMemory);
        cursor->Open();
        return cursor;
    }
    void TearDown() override {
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
        while (cursor.GetNextRecord(record) == 0) {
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
    EXPECT_EQ(cursor->GetFieldDef(2).field.name, "NAME");
    EXPECT_EQ(cursor->GetFieldDef(2).field.size, 20);
    EXPECT_TRUE(cursor->GetFieldDef(2).field.required);
    EXPECT_EQ(cursor->GetFieldDef(4).field.type, tablestore::FieldType::Blob);
    EXPECT_FALSE(cursor->GetNoPrimaryIndex());
    EXPECT_EQ(cursor->GetIndexCount(), 0);
    EXPECT_EQ(cursor->GetDescription(), "People we know");
    EXPECT_EQ(cursor->GetUserMajorVersion(), 2);

    Insert(*cursor, {{30, "Carol"}, {10, "Alice"}, {20, "Bob"}});
    cursor->SetIndexNumber(0);
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{10, 20, 30}));
    // The primary key is unique.
    EXPECT_EQ(SqlErrorOf([&] { Insert(*cursor, {{20, "Bobby"}}); }).substr(0, 6), "9729: ");
}

TEST_F(EngineDefinitionTest, CreateTableWithoutAKeyAndInMemory) {
    fixture_.Run("CREATE TABLE MEMORY Scratch (N INT, S CHAR(5))");
    EXPECT_FALSE(FileExists("Scratch.DAT"));
    auto cursor = Open("Scratch", true);
    EXPECT_TRUE(cursor->GetNoPrimaryIndex());
    Insert(*cursor, {{2, "b"}, {1, "a"}});
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{2, 1}));
    cursor->Close();
    fixture_.Run("DROP TABLE MEMORY Scratch");
}

TEST_F(EngineDefinitionTest, CreateTableOnAnExistingTableFails) {
    fixture_.Run("CREATE TABLE T (A INT)");
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("CREATE TABLE T (B CHAR(3))"); }),
              "13060: The table 'T.DAT' already exists");
    EXPECT_EQ(Open("T")->GetFieldDef(1).field.name, "A");
}

TEST_F(EngineDefinitionTest, ADefinitionTheEngineRefusesLeavesNoTable) {
    // A BLOB cannot be a key field.
    EXPECT_NE(SqlErrorOf([&] { fixture_.Run("CREATE TABLE T (A BLOB(0,1), PRIMARY KEY (A))"); }),
              "no error");
    EXPECT_FALSE(FileExists("T.DAT"));
    EXPECT_FALSE(FileExists("T.IDX"));
    fixture_.Run("CREATE TABLE T (A INT)");
}

TEST_F(EngineDefinitionTest, AKeyColumnThatNamesNoColumnCreatesNothing) {
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("CREATE TABLE T (A INT, PRIMARY KEY (B))"); }),
              "Invalid column name 'B' specified in PRIMARY KEY");
    EXPECT_FALSE(FileExists("T.DAT"));
}

TEST_F(EngineDefinitionTest, CreateIndexBuildsKeysOfTheRecordsThere) {
    fixture_.Run("CREATE TABLE T (N INT, NAME CHAR(10), PRIMARY KEY (N))");
    {
        auto cursor = Open("T");
        Insert(*cursor, {{1, "pear"}, {2, "Apple"}, {3, "fig"}, {4, "banana"}});
    }
    fixture_.Run("CREATE NOCASE INDEX BYNAME ON T (NAME)");
    fixture_.Run("CREATE DESC INDEX BYNDESC ON T (N)");
    auto cursor = Open("T");
    EXPECT_EQ(cursor->GetIndexCount(), 2);
    cursor->SetIndexName("byname");
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{2, 4, 3, 1}));
    cursor->SetIndexName("BYNDESC");
    EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{4, 3, 2, 1}));
    // New records get keys in the new index too.
    Insert(*cursor, {{5, "cherry"}});
    cursor->SetIndexName("BYNAME");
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
        EXPECT_EQ(cursor->Table().IndexFile().GetIndexDescriptor(1).name, "BYBOTH");
        cursor->SetIndexName("BYBOTH");
        EXPECT_EQ(Numbers(*cursor), (std::vector<std::int32_t>{1, 2}));
    }
    fixture_.Run("DROP INDEX T.primary");
    EXPECT_TRUE(Open("T")->GetNoPrimaryIndex());
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("DROP INDEX T.NOSUCH"); }).substr(0, 7), "10022: ");
}

TEST_F(EngineDefinitionTest, DropTableRemovesItsFiles) {
    fixture_.Run("CREATE TABLE T (N INT, NOTE BLOB(0,1), PRIMARY KEY (N))");
    EXPECT_TRUE(FileExists("T.DAT"));
    fixture_.Run("DROP TABLE T;");
    EXPECT_FALSE(FileExists("T.DAT"));
    EXPECT_FALSE(FileExists("T.IDX"));
    EXPECT_FALSE(FileExists("T.BLB"));
}

TEST_F(EngineDefinitionTest, ATableNamedWithAFolderGoesThere) {
    std::filesystem::create_directory(fixture_.Folder() + "sub");
    fixture_.Run("CREATE TABLE '" + fixture_.Folder() + "sub/Inner.dat' (N INT)");
    EXPECT_TRUE(FileExists("sub/Inner.dat"));
}

TEST_F(EngineDefinitionTest, RestructureIsNotAvailableOnTheEngineYet) {
    fixture_.Run("CREATE TABLE T (N INT)");
    EXPECT_EQ(SqlErrorOf([&] { fixture_.Run("ALTER TABLE T ADD M INT"); }),
              "Restructuring table T.DAT is not available");
    EXPECT_EQ(Open("T")->GetFieldCount(), 1);
}

}  // namespace
}  // namespace lks::sql
