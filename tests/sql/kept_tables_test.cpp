// A table closed after a statement keeps what it read from its files, and
// what its own committed changes wrote there, for the next statement (the
// session's shelf), with its files' descriptors but no lock. Another
// process that changes the table in between - its records, its indexes, its
// structure, or the files themselves - is seen by the next statement at once,
// and it can have the table to itself in between.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files_support.h"
#include "platform/file_identity.h"
#include "sql_support.h"
#include "tablestore/data_cursor.h"
#include "tablestore/data_directory.h"
#include "tablestore/data_table.h"

namespace lks::sql {
namespace {

using Rows = std::vector<std::string>;

// Runs statements in another process, with a session of its own on the folder.
int RunInOtherProcess(const std::string& folder, const std::vector<std::string>& statements) {
    return tablestore::testing::ExitStatusInChild([&] {
        tablestore::TDataSession session(tablestore::TDataTable::Factory());
        session.SetPrivateDirectory(folder);
        QueryDatabase database;
        database.session = &session;
        database.databaseName = "TEST";
        database.directory = folder;
        for (const std::string& text : statements) {
            TQueryStatement statement(database);
            int position = 0;
            statement.Prepare(text, position);
            statement.Execute();
        }
        return 0;
    });
}

void RunSql(tablestore::TDataDirectory& directory, const std::string& text) {
    QueryDatabase database;
    database.session = &directory.Session();
    database.databaseName = "TEST";
    database.directory = directory.Path();
    TQueryStatement statement(database);
    int position = 0;
    statement.Prepare(text, position);
    statement.Execute();
}

// Runs work on a session of its own in another process.
int RunInOtherProcess(const std::string& folder,
                      const std::function<void(tablestore::TDataDirectory&)>& work) {
    return tablestore::testing::ExitStatusInChild([&] {
        tablestore::TDataSession session(tablestore::TDataTable::Factory());
        session.SetPrivateDirectory(folder);
        work(*session.OpenDirectory("TEST", folder));
        return 0;
    });
}

// The files in the folder this process holds descriptors of, as the system
// names them (" (deleted)" after a file that is gone).
std::vector<std::string> DescriptorsIn(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(folder)) files.push_back(target.substr(folder.size()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

int IndexCount(testing::SqlFixture& sql, const std::string& table) {
    tablestore::TDataDirectory* directory = sql.Session().OpenDirectory("TEST", sql.Folder());
    int count = 0;
    {
        tablestore::TDataCursor cursor(*directory);
        cursor.SetTableName(table);
        cursor.Open();
        count = cursor.GetIndexCount();
        cursor.Close();
    }
    sql.Session().CloseDirectory(directory);
    return count;
}

class KeptTablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sql_.Run("CREATE TABLE T (ID INT, NAME CHAR(20), PRIMARY KEY (ID))");
        sql_.Run("INSERT INTO T VALUES (1, 'ann')");
        sql_.Run("INSERT INTO T VALUES (2, 'bob')");
        sql_.Run("INSERT INTO T VALUES (3, 'cy')");
        // A read closes the table with its state kept.
        ASSERT_EQ(sql_.Select("SELECT NAME FROM T WHERE ID = 2"), (Rows{"bob"}));
        ASSERT_EQ(sql_.Session().Shelf().Count(), 1u);
    }

    testing::SqlFixture sql_;
};

TEST_F(KeptTablesTest, AReadKeepsTheTableAndTheNextReadUsesIt) {
    EXPECT_EQ(sql_.Select("SELECT NAME FROM T WHERE ID >= 2 AND ID <= 3"), (Rows{"bob", "cy"}));
    EXPECT_EQ(sql_.Session().Shelf().Count(), 1u);
    // Nothing of it is open or locked in between.
    EXPECT_TRUE(tablestore::testing::SystemLocksOf(sql_.Folder() + "T.DAT").empty());
    EXPECT_TRUE(tablestore::testing::SystemLocksOf(sql_.Folder() + "T.IDX").empty());
}

// Each case changes the table in another process between two reads.
struct OtherProcessChange {
    const char* name;
    std::vector<std::string> statements;
    const char* query;
    Rows rows;
    int indexes;  // the secondary indexes the table has afterwards
};

TEST_F(KeptTablesTest, AChangeByAnotherProcessIsSeenAtOnce) {
    EXPECT_EQ(IndexCount(sql_, "T"), 0);
    const OtherProcessChange cases[] = {
        {"records changed",
         {"UPDATE T SET NAME = 'zed' WHERE ID = 2", "DELETE FROM T WHERE ID = 3"},
         "SELECT NAME FROM T WHERE ID >= 1 AND ID <= 3",
         {"ann", "zed"},
         0},
        {"records added",
         {"INSERT INTO T VALUES (4, 'dee')", "INSERT INTO T VALUES (5, 'eve')"},
         "SELECT NAME FROM T WHERE ID > 3",
         {"dee", "eve"},
         0},
        {"an index added",
         {"CREATE INDEX ByName ON T (NAME)"},
         "SELECT ID FROM T WHERE NAME = 'eve'",
         {"5"},
         1},
        {"an index dropped",
         {"DROP INDEX T.ByName"},
         "SELECT ID FROM T WHERE NAME = 'dee'",
         {"4"},
         0},
        {"the structure changed",
         {"ALTER TABLE T ADD CITY CHAR(10)", "UPDATE T SET CITY = 'Rome' WHERE ID = 1"},
         "SELECT CITY FROM T WHERE ID = 1",
         {"Rome"},
         0},
        {"the files made anew",
         {"DROP TABLE T", "CREATE TABLE T (ID INT, NAME CHAR(20), PRIMARY KEY (ID))",
          "INSERT INTO T VALUES (7, 'new')"},
         "SELECT ID, NAME FROM T WHERE ID > 0",
         {"7|new"},
         0},
    };
    for (const OtherProcessChange& change : cases) {
        SCOPED_TRACE(change.name);
        // The table is kept from a read just before.
        ASSERT_FALSE(sql_.Select("SELECT ID FROM T WHERE ID > 0").empty());
        ASSERT_EQ(sql_.Session().Shelf().Count(), 1u);
        ASSERT_EQ(RunInOtherProcess(sql_.Folder(), change.statements), 0);
        EXPECT_EQ(sql_.Select(change.query), change.rows);
        EXPECT_EQ(IndexCount(sql_, "T"), change.indexes);
    }
}

// Files copied over the table's files in place (same inodes, same sizes) are
// another table's all the same.
TEST_F(KeptTablesTest, FilesOverwrittenInPlaceAreReadAnew) {
    // A twin table made by the same steps.
    sql_.Run("CREATE TABLE U (ID INT, NAME CHAR(20), PRIMARY KEY (ID))");
    sql_.Run("INSERT INTO U VALUES (1, 'ann')");
    sql_.Run("INSERT INTO U VALUES (2, 'BOB')");
    sql_.Run("INSERT INTO U VALUES (3, 'cy')");
    ASSERT_EQ(sql_.Select("SELECT NAME FROM T WHERE ID = 2"), (Rows{"bob"}));
    const auto identity = platform::IdentityOf(sql_.Folder() + "T.DAT");
    for (const char* extension : {".DAT", ".IDX"}) {
        const std::string bytes =
            tablestore::testing::ReadDiskFile(sql_.Folder() + "U" + extension);
        tablestore::testing::WriteDiskFile(sql_.Folder() + "T" + extension, bytes);
    }
    ASSERT_EQ(platform::IdentityOf(sql_.Folder() + "T.DAT"), identity);
    EXPECT_EQ(sql_.Select("SELECT NAME FROM T WHERE ID = 2"), (Rows{"BOB"}));
}

TEST_F(KeptTablesTest, ATableThisProcessChangedIsKeptAsItsCommitLeftIt) {
    // Each statement changes the table in a transaction of its own.
    sql_.Run("UPDATE T SET NAME = 'bo' WHERE ID = 2");
    EXPECT_EQ(sql_.Session().Shelf().Count(), 1u);
    EXPECT_TRUE(tablestore::testing::SystemLocksOf(sql_.Folder() + "T.DAT").empty());
    EXPECT_TRUE(tablestore::testing::SystemLocksOf(sql_.Folder() + "T.IDX").empty());
    sql_.Run("DELETE FROM T WHERE ID = 3");
    EXPECT_EQ(sql_.Session().Shelf().Count(), 1u);
    EXPECT_EQ(sql_.Select("SELECT ID, NAME FROM T WHERE ID > 0"), (Rows{"1|ann", "2|bo"}));
    // A change by another process right after, which leaves the files' sizes
    // as they were, is seen at once.
    ASSERT_EQ(RunInOtherProcess(sql_.Folder(), {"UPDATE T SET NAME = 'al' WHERE ID = 1"}), 0);
    EXPECT_EQ(sql_.Select("SELECT ID, NAME FROM T WHERE ID > 0"), (Rows{"1|al", "2|bo"}));
    sql_.Run("INSERT INTO T VALUES (3, 'cy')");
    ASSERT_EQ(RunInOtherProcess(sql_.Folder(), {"DELETE FROM T WHERE ID = 2"}), 0);
    EXPECT_EQ(sql_.Select("SELECT ID, NAME FROM T WHERE ID > 0"), (Rows{"1|al", "3|cy"}));
}

TEST_F(KeptTablesTest, AnotherProcessCanHaveTheTableToItselfBetweenStatements) {
    // Restructuring and packing need the table exclusively.
    EXPECT_EQ(RunInOtherProcess(sql_.Folder(), {"ALTER TABLE T DROP NAME"}), 0);
    EXPECT_EQ(sql_.Select("SELECT ID FROM T WHERE ID = 2"), (Rows{"2"}));
    EXPECT_NE(testing::SqlErrorOf([&] { sql_.Select("SELECT NAME FROM T"); }), "no error");
}

// While the table is kept with its descriptors, another process can take it
// exclusively, restructure, pack, rename and delete it; the next statement
// drops what was kept, descriptors included, and finds what that process left.
TEST_F(KeptTablesTest, AnotherProcessCanDoAnythingWhileTheDescriptorsAreKept) {
    using Directory = tablestore::TDataDirectory;
    const auto cursor = [](Directory& directory, const char* table) {
        auto opened = std::make_unique<tablestore::TDataCursor>(directory);
        opened->SetTableName(table);
        opened->SetExclusive(true);
        return opened;
    };
    struct Case {
        const char* name;
        std::function<void(Directory&)> work;
        const char* query;
        Rows rows;
    };
    const Case cases[] = {
        {"held exclusively",
         [&](Directory& directory) { cursor(directory, "T")->Open(); },
         "SELECT NAME FROM T WHERE ID = 3",
         {"cy"}},
        {"restructured",
         [&](Directory& directory) {
             cursor(directory, "T")->Open();
             RunSql(directory, "ALTER TABLE T ADD CITY CHAR(10)");
             RunSql(directory, "UPDATE T SET CITY = 'Rome' WHERE ID = 1");
         },
         "SELECT CITY FROM T WHERE ID = 1",
         {"Rome"}},
        {"packed",
         [&](Directory& directory) {
             RunSql(directory, "DELETE FROM T WHERE ID = 1");
             cursor(directory, "T")->OptimizeTable("", true);
         },
         "SELECT NAME FROM T WHERE ID > 0",
         {"bob", "cy"}},
        {"renamed, and another made in its place",
         [&](Directory& directory) {
             cursor(directory, "T")->RenameTable("OLD");
             RunSql(directory, "CREATE TABLE T (ID INT, NAME CHAR(20), PRIMARY KEY (ID))");
             RunSql(directory, "INSERT INTO T VALUES (7, 'new')");
         },
         "SELECT ID, NAME FROM T WHERE ID > 0",
         {"7|new"}},
        {"deleted, and another made in its place",
         [&](Directory& directory) {
             cursor(directory, "T")->DeleteTable();
             RunSql(directory, "CREATE TABLE T (ID INT, NAME CHAR(20), PRIMARY KEY (ID))");
             RunSql(directory, "INSERT INTO T VALUES (8, 'newer')");
         },
         "SELECT ID, NAME FROM T WHERE ID > 0",
         {"8|newer"}},
    };
    const std::vector<std::string> kept{"T.DAT", "T.IDX"};
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        ASSERT_FALSE(sql_.Select("SELECT ID FROM T WHERE ID > 0").empty());
        ASSERT_EQ(sql_.Session().Shelf().Count(), 1u);
        ASSERT_EQ(DescriptorsIn(sql_.Folder()), kept);
        ASSERT_TRUE(tablestore::testing::SystemLocksOf(sql_.Folder() + "T.DAT").empty());
        ASSERT_EQ(RunInOtherProcess(sql_.Folder(), change.work), 0);
        EXPECT_EQ(sql_.Select(change.query), change.rows);
        // What was kept is gone; the table now kept is the one on disk.
        EXPECT_EQ(DescriptorsIn(sql_.Folder()), kept);
    }
    // Nothing of the renamed table was lost.
    EXPECT_EQ(sql_.Select("SELECT ID, NAME FROM OLD WHERE ID > 0"), (Rows{"2|bob", "3|cy"}));
    // A table deleted while kept leaves no descriptor behind once a statement looked for it.
    ASSERT_FALSE(sql_.Select("SELECT ID FROM T WHERE ID > 0").empty());
    ASSERT_EQ(RunInOtherProcess(sql_.Folder(), {"DROP TABLE T"}), 0);
    EXPECT_NE(testing::SqlErrorOf([&] { sql_.Select("SELECT ID FROM T WHERE ID > 0"); }),
              "no error");
    EXPECT_EQ(DescriptorsIn(sql_.Folder()), (std::vector<std::string>{"OLD.DAT", "OLD.IDX"}));
}

// Closing a kept descriptor gives back no lock that this process holds
// through another open of the same file (the locks belong to the open, not
// to the process).
TEST_F(KeptTablesTest, ClosingAKeptDescriptorLeavesTheLocksOfAnotherOpenAlone) {
    const std::pair<const char*, std::function<void()>> closings[] = {
        {"the shelf cleared", [&] { sql_.Session().Shelf().Clear(); }},
        {"the table used again",
         [&] { EXPECT_EQ(sql_.Select("SELECT NAME FROM T WHERE ID = 3"), (Rows{"cy"})); }},
    };
    for (const auto& [name, closing] : closings) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(sql_.Select("SELECT ID FROM T WHERE ID > 0").empty());
        ASSERT_EQ(DescriptorsIn(sql_.Folder()), (std::vector<std::string>{"T.DAT", "T.IDX"}));
        tablestore::TDataSession other(tablestore::TDataTable::Factory());
        tablestore::TDataDirectory* directory = other.OpenDirectory("TEST", sql_.Folder());
        tablestore::TDataCursor cursor(*directory);
        cursor.SetTableName("T");
        cursor.Open();
        cursor.LockRecord(2);
        const auto locks = tablestore::testing::SystemLocksOf(sql_.Folder() + "T.DAT");
        ASSERT_EQ(locks.size(), 2u);  // the share byte and record 2's byte
        closing();
        EXPECT_EQ(tablestore::testing::SystemLocksOf(sql_.Folder() + "T.DAT"), locks);
        cursor.UnlockRecord(2);
        cursor.Close();
        other.CloseDirectory(directory);
    }
}

// The folder itself replaced between statements, by a new folder or by a
// link to another folder, each holding another table T: the next statement
// reads that table.
TEST_F(KeptTablesTest, AFolderReplacedBetweenStatementsIsReadAnew) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(sql_.Folder()).parent_path();
    const fs::path moved = folder.string() + ".moved";
    const fs::path other = folder.string() + ".other";
    const std::pair<const char*, std::function<void()>> replacements[] = {
        {"a new folder", [&] { fs::create_directory(folder); }},
        {"a link to another folder",
         [&] {
             fs::create_directory(other);
             fs::create_directory_symlink(other, folder);
         }},
    };
    int id = 10;
    for (const auto& [name, replace] : replacements) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(sql_.Select("SELECT ID FROM T WHERE ID > 0").empty());
        ASSERT_EQ(sql_.Session().Shelf().Count(), 1u);
        fs::rename(folder, moved);
        replace();
        ++id;
        const std::string row = std::to_string(id);
        ASSERT_EQ(RunInOtherProcess(sql_.Folder(),
                                    {"CREATE TABLE T (ID INT, NAME CHAR(20), PRIMARY KEY (ID))",
                                     "INSERT INTO T VALUES (" + row + ", 'new')"}),
                  0);
        EXPECT_EQ(sql_.Select("SELECT ID, NAME FROM T WHERE ID > 0"), (Rows{row + "|new"}));
        // The first folder comes back for the next case.
        sql_.Session().Shelf().Clear();
        fs::remove_all(folder);
        fs::remove_all(other);
        fs::rename(moved, folder);
    }
}

// A table kept after its own change keeps its journal file open and in
// place, for other writers too, until the shelf lets the table go: then the
// journal goes with it, unless another user holds the table's write lock,
// who then looks after it.
TEST_F(KeptTablesTest, AKeptTableKeepsItsJournalUntilItIsLetGo) {
    namespace fs = std::filesystem;
    const std::string journal = sql_.Folder() + "T.JNL";
    sql_.Run("UPDATE T SET NAME = 'bo' WHERE ID = 2");
    ASSERT_EQ(sql_.Session().Shelf().Count(), 1u);
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_EQ(DescriptorsIn(sql_.Folder()), (std::vector<std::string>{"T.DAT", "T.IDX", "T.JNL"}));
    EXPECT_TRUE(tablestore::testing::SystemLocksOf(sql_.Folder() + "T.DAT").empty());
    ASSERT_EQ(RunInOtherProcess(sql_.Folder(), {"UPDATE T SET NAME = 'al' WHERE ID = 1"}), 0);
    EXPECT_EQ(sql_.Select("SELECT ID, NAME FROM T WHERE ID > 0"), (Rows{"1|al", "2|bo", "3|cy"}));
    sql_.Run("UPDATE T SET NAME = 'b' WHERE ID = 2");
    sql_.Session().Shelf().Clear();
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(DescriptorsIn(sql_.Folder()).empty());
    EXPECT_EQ(sql_.Select("SELECT ID, NAME FROM T WHERE ID > 0"), (Rows{"1|al", "2|b", "3|cy"}));

    // Let go while another session of this process is in a transaction on
    // the table, the journal stays; that session's own let-go removes it.
    sql_.Run("UPDATE T SET NAME = 'c' WHERE ID = 3");
    ASSERT_TRUE(fs::exists(journal));
    tablestore::TDataSession other(tablestore::TDataTable::Factory());
    other.SetPrivateDirectory(sql_.Folder());
    tablestore::TDataDirectory* directory = other.OpenDirectory("TEST", sql_.Folder());
    {
        tablestore::TDataCursor cursor(*directory);
        cursor.SetTableName("T");
        cursor.Open();
        directory->StartTransaction();
        sql_.Session().Shelf().Clear();
        EXPECT_TRUE(fs::exists(journal));
        directory->Commit(true);
    }
    other.CloseDirectory(directory);
    other.Shelf().Clear();
    EXPECT_FALSE(fs::exists(journal));
}

TEST_F(KeptTablesTest, ChangesByThisProcessDropTheKeptTable) {
    sql_.Run("DROP TABLE T");
    EXPECT_EQ(sql_.Session().Shelf().Count(), 0u);
    sql_.Run("CREATE TABLE T (ID INT, CODE CHAR(5), PRIMARY KEY (ID))");
    sql_.Run("INSERT INTO T VALUES (9, 'x')");
    EXPECT_EQ(sql_.Select("SELECT ID, CODE FROM T WHERE ID > 0"), (Rows{"9|x"}));
    sql_.Run("UPDATE T SET CODE = 'y' WHERE ID = 9");
    EXPECT_EQ(sql_.Select("SELECT CODE FROM T WHERE ID = 9"), (Rows{"y"}));
}

}  // namespace
}  // namespace lks::sql
