/*
 * Runs SQL against small tables through SqlFixture and compares the rows, messages and result
 * tables that come out. Rows are compared as text, with a bar between columns and NULL spelled
 * out. The two fixture classes fill the same customers and orders before each test: customer 3 has
 * no order and order 13 names a customer who does not exist, so inner and outer joins give
 * different rows. Other tests keep one TQueryStatement open, to run it again with new parameters
 * while the tables change, or to see where its result is stored and what remains once it is freed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <set>

#include "sql_support.h"
#include "tablestore/data_directory.h"
#include "tablestore/file_list.h"

namespace lks::sql {
namespace {

using testing::SqlErrorOf;
using Rows = std::vector<std::string>;

// gtest builds a new object for each test and calls SetUp on it, so the tests may change rows and
// add indexes without regard to each other.
class SelectQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture_.Run("CREATE TABLE Cust (ID INT, NAME CHAR(10), CITY CHAR(10), PRIMARY KEY (ID))");
        fixture_.Run("CREATE TABLE Ord (NO INT, CUST INT, AMOUNT SMALLINT)");
        for (const char* row : {"(1, 'Ann', 'Oslo')", "(2, 'Bob', 'Rome')", "(3, 'Cid', NULL)"})
            fixture_.Run(std::string("INSERT INTO Cust VALUES ") + row);
        // Ord has no key and no index here; tests that want a join or a range through one create
        // ByCust themselves.
        for (const char* row : {"(10, 1, 5)", "(11, 1, 7)", "(12, 2, -2)", "(13, 9, 1)"})
            fixture_.Run(std::string("INSERT INTO Ord VALUES ") + row);
    }
    Rows Select(std::string_view text) { return fixture_.Select(text); }
    testing::SqlFixture fixture_;
};

TEST_F(SelectQueryTest, PlainColumnsAndWhere) {
    EXPECT_EQ(Select("SELECT NAME, ID FROM Cust WHERE ID > 1"), (Rows{"Bob|2", "Cid|3"}));
    EXPECT_EQ(Select("SELECT * FROM Cust WHERE CITY = 'Oslo'"), (Rows{"1|Ann|Oslo"}));
}

TEST_F(SelectQueryTest, InnerAndLeftJoins) {
    // ORDER BY 2 means the second result column. Without it the expected rows would depend on
    // which table the join reads first.
    EXPECT_EQ(Select("SELECT c.NAME, o.NO FROM Cust c, Ord o WHERE c.ID = o.CUST ORDER BY 2"),
              (Rows{"Ann|10", "Ann|11", "Bob|12"}));
    EXPECT_EQ(
        Select("SELECT c.NAME, o.NO FROM Cust c LEFT JOIN Ord o ON c.ID = o.CUST ORDER BY 1, 2"),
        (Rows{"Ann|10", "Ann|11", "Bob|12", "Cid|NULL"}));
    EXPECT_EQ(
        Select("SELECT c.NAME, o.NO FROM Cust c RIGHT JOIN Ord o ON c.ID = o.CUST ORDER BY 2"),
        (Rows{"Ann|10", "Ann|11", "Bob|12", "NULL|13"}));
}

TEST_F(SelectQueryTest, AggregatesAndGroups) {
    // The amounts 5, 7, -2 and 1 add up to 11. AVG keeps its fraction, 11 / 4 = 2.75, although the
    // column holds whole numbers.
    EXPECT_EQ(
        Select("SELECT COUNT(*), SUM(AMOUNT), MIN(AMOUNT), MAX(AMOUNT), AVG(AMOUNT) FROM Ord"),
        (Rows{"4|11|-2|7|2.75"}));
    // No ORDER BY is given: the test relies on groups coming out in the order of the grouping
    // column.
    EXPECT_EQ(Select("SELECT CUST, COUNT(*), SUM(AMOUNT) FROM Ord GROUP BY CUST"),
              (Rows{"1|2|12", "2|1|-2", "9|1|1"}));
    EXPECT_EQ(Select("SELECT CUST, SUM(AMOUNT) FROM Ord GROUP BY CUST HAVING SUM(AMOUNT) > 0"),
              (Rows{"1|12", "9|1"}));
    // Without GROUP BY there is one row even when no record passes the condition.
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Ord WHERE NO > 100"), (Rows{"0"}));
    EXPECT_EQ(Select("SELECT DISTINCT CUST FROM Ord"), (Rows{"1", "2", "9"}));
}

TEST_F(SelectQueryTest, EqualitiesOnAUniqueKeyFindAtMostOneRecord) {
    EXPECT_EQ(Select("SELECT NAME FROM Cust WHERE ID = 2"), (Rows{"Bob"}));
    EXPECT_EQ(Select("SELECT NAME FROM Cust WHERE ID = 7"), (Rows{}));
    // The key finds Bob, but the rest of the condition must still be tested on that record: his
    // city is Rome.
    EXPECT_EQ(Select("SELECT NAME FROM Cust WHERE ID = 2 AND CITY = 'Oslo'"), (Rows{}));
    EXPECT_EQ(Select("SELECT NAME FROM Cust WHERE 1 = ID AND CITY = 'Oslo'"), (Rows{"Ann"}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Cust WHERE ID = 3"), (Rows{"1"}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Cust WHERE ID = 4"), (Rows{"0"}));
    // Through the key from each row before it, an empty row where none has it.
    EXPECT_EQ(Select("SELECT o.NO, c.NAME FROM Ord o LEFT JOIN Cust c ON c.ID = o.CUST ORDER BY 1"),
              (Rows{"10|Ann", "11|Ann", "12|Bob", "13|NULL"}));
    // The city is part of the ON clause, so a customer who fails it leaves the order in place with
    // an empty name. Orders 10 and 11 find Ann through the key and lose her again because she
    // lives in Oslo.
    EXPECT_EQ(Select("SELECT o.NO, c.NAME FROM Ord o LEFT JOIN Cust c ON c.ID = o.CUST "
                     "AND c.CITY = 'Rome' ORDER BY 1"),
              (Rows{"10|NULL", "11|NULL", "12|Bob", "13|NULL"}));
}

TEST_F(SelectQueryTest, JoinsThroughAnIndexTestTheirOtherConditionsOnTheRecordsFound) {
    // The index holds several records for one customer, so a match on the key is a run of records,
    // each of which needs the remaining conditions tested.
    fixture_.Run("CREATE INDEX ByCust ON Ord (CUST)");
    for (const char* row : {"(14, 1, 9)", "(15, NULL, 3)", "(16, NULL, 0)"})
        fixture_.Run(std::string("INSERT INTO Ord VALUES ") + row);
    // In the second case c.ID * 6 is 6 for Ann, so her amounts 7 and 9 pass and 5 does not. In the
    // fifth, orders 11 and 14 have amounts above 6, but c.ID * 12 is 12 and only 14 exceeds it. In
    // the last, orders 15 and 16 pair up although both customers are NULL, which standard SQL
    // would not do; o.NO < p.NO keeps each pair once.
    const struct {
        const char* text;
        Rows rows;
    } cases[] = {
        // Several records of each value, one comparison more.
        {"SELECT c.NAME, o.NO FROM Cust c, Ord o WHERE c.ID = o.CUST AND o.AMOUNT > c.ID "
         "ORDER BY 2",
         {"Ann|10", "Ann|11", "Ann|14"}},
        // An outer join gives its empty row when no record passes.
        {"SELECT c.NAME, o.NO FROM Cust c LEFT JOIN Ord o ON c.ID = o.CUST "
         "AND o.AMOUNT > c.ID * 6 ORDER BY 1, 2",
         {"Ann|11", "Ann|14", "Bob|NULL", "Cid|NULL"}},
        // A filter on the joined table as well.
        {"SELECT c.NAME, o.NO FROM Cust c LEFT JOIN Ord o ON c.ID = o.CUST "
         "AND o.AMOUNT > 6 ORDER BY 1, 2",
         {"Ann|11", "Ann|14", "Bob|NULL", "Cid|NULL"}},
        // Through the unique key.
        {"SELECT o.NO, c.NAME FROM Ord o LEFT JOIN Cust c ON c.ID = o.CUST AND c.ID < o.AMOUNT "
         "ORDER BY 1",
         {"10|Ann", "11|Ann", "12|NULL", "13|NULL", "14|Ann", "15|NULL", "16|NULL"}},
        {"SELECT o.NO, c.NAME FROM Ord o, Cust c WHERE o.AMOUNT > 6 AND c.ID = o.CUST "
         "AND o.NO > c.ID * 12 ORDER BY 1",
         {"14|Ann"}},
        // NULL keys join each other.
        {"SELECT o.NO, p.NO FROM Ord o, Ord p WHERE o.CUST = p.CUST AND o.NO < p.NO ORDER BY 1, 2",
         {"10|11", "10|14", "11|14", "15|16"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Select(c.text), c.rows) << c.text;
}

TEST_F(SelectQueryTest, TwoBoundsOfOneIndexKeepTheRowsBetweenThem) {
    fixture_.Run("CREATE INDEX ByCust ON Ord (CUST)");
    // Order 15 has no customer. A range read from the low end of the index without its lower bound
    // would bring it in.
    for (const char* row : {"(14, 1, 9)", "(15, NULL, 3)", "(16, 3, 0)"})
        fixture_.Run(std::string("INSERT INTO Ord VALUES ") + row);
    // The cases vary which bound comes first, whether each end is included, and what stands beside
    // them. ID > 2 AND ID < 2 must give no rows at all, and ID >= 1 AND ID = 3 must narrow to the
    // equality.
    const struct {
        const char* text;
        Rows rows;
    } cases[] = {
        {"SELECT NAME FROM Cust WHERE ID >= 2 AND ID < 3", {"Bob"}},
        {"SELECT NAME FROM Cust WHERE ID > 1 AND ID <= 3 ORDER BY 1", {"Bob", "Cid"}},
        {"SELECT NAME FROM Cust WHERE ID < 3 AND ID > 1", {"Bob"}},
        {"SELECT NAME FROM Cust WHERE ID > 2 AND ID < 2", {}},
        {"SELECT NAME FROM Cust WHERE ID >= 1 AND ID = 3", {"Cid"}},
        {"SELECT NAME FROM Cust WHERE ID > 0 AND ID <> 2 ORDER BY 1", {"Ann", "Cid"}},
        // NULL keys lie below every bound.
        {"SELECT NO FROM Ord WHERE CUST < 3 AND CUST >= 1 ORDER BY 1", {"10", "11", "12", "14"}},
        {"SELECT NO FROM Ord WHERE CUST <= 9 AND CUST > 1 ORDER BY 1", {"12", "13", "16"}},
        // Bounds on two indexes, and a bound beside a column without one.
        {"SELECT NO FROM Ord WHERE CUST >= 1 AND NO < 12 ORDER BY 1", {"10", "11"}},
        {"SELECT c.NAME FROM Cust c WHERE c.ID >= 1 AND c.CITY > 'P'", {"Bob"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Select(c.text), c.rows) << c.text;
}

TEST_F(SelectQueryTest, ATemporaryResultLeavesNoFileInThePrivateFolder) {
    std::string resultName;
    {
        TQueryStatement statement(fixture_.Database());
        int position = 0;
        statement.Prepare("SELECT CITY, COUNT(*) FROM Cust GROUP BY CITY", position);
        const Rows rows{"NULL|1", "Oslo|1", "Rome|1"};
        EXPECT_EQ(testing::ResultRows(*statement.Execute(), 2), rows);
        // Running it again must fill the result afresh; rows added to those of the first run would
        // show as duplicates.
        EXPECT_EQ(testing::ResultRows(*statement.Execute(), 2), rows);
        // The name is copied into a string outside the block because the cursor does not outlast
        // its statement.
        resultName = statement.Execute()->TableName();
        EXPECT_TRUE(tablestore::EngineFileExists(resultName, tablestore::FileKind::Memory));
    }
    // Freeing the statement drops its rows; the emptied table waits on the
    // session's shelf for the next result like it, and goes with the shelf.
    EXPECT_EQ(fixture_.Session().Spares().Count(), 1U);
    fixture_.Session().Spares().Clear();
    EXPECT_FALSE(tablestore::EngineFileExists(resultName, tablestore::FileKind::Memory));
    // The private folder holds the fixture's own tables as well, so these are left out by name.
    // Any other file with .DAT in its name counts as a leftover.
    const auto isTable = [](const std::filesystem::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        return name != "Cust.DAT" && name != "Cust.IDX" && name != "Ord.DAT" && name != "Ord.IDX" &&
               name.find(".DAT") != std::string::npos;
    };
    // The iterator can be walked only once. The begin and end used on it are the free functions of
    // std::filesystem, found through the argument's type.
    const std::filesystem::directory_iterator files(fixture_.Session().GetPrivateDirectory());
    EXPECT_EQ(std::count_if(begin(files), end(files), isTable), 0);
}

// A freed statement's result in memory waits, emptied, for the next result
// of the same columns: that one holds only its own rows, with nothing of what
// the first statement's user set on its cursor. Other columns make a table of
// their own, and the largest results make theirs too (MoveToDisk covers the
// rest).
TEST_F(SelectQueryTest, ANewStatementFillsAnEarlierStatementsEmptiedResult) {
    // The return type auto& hands out the statement's own cursor; plain auto would try to copy it.
    // The reference is good only as long as the statement lives.
    const auto run = [&](TQueryStatement & statement, std::string_view text) -> auto& {
        int position = 0;
        statement.Prepare(text, position);
        return *statement.Execute();
    };
    std::string firstName;
    {
        TQueryStatement statement(fixture_.Database());
        tablestore::TDataCursor& result =
            run(statement, "SELECT NAME, CITY FROM Cust WHERE ID > 0");
        EXPECT_EQ(testing::ResultRows(result, 2), (Rows{"Ann|Oslo", "Bob|Rome", "Cid|NULL"}));
        tablestore::TDataCursor::FilterOptions options;
        // This filter hides Bob, and the next statement selects Bob alone. If the filter stayed on
        // the reused table, that result would come out empty.
        options.text = "NAME <> 'Bob'";
        result.ActivateFilter(result.AddFilter(std::move(options)));
        firstName = result.TableName();
    }
    EXPECT_EQ(fixture_.Session().Spares().Count(), 1U);
    {
        TQueryStatement statement(fixture_.Database());
        tablestore::TDataCursor& result =
            run(statement, "SELECT NAME, CITY FROM Cust WHERE ID = 2");
        // The same name shows that the table was taken from the shelf and not made anew.
        EXPECT_EQ(result.TableName(), firstName);
        EXPECT_EQ(result.FilterCount(), 0);
        EXPECT_EQ(testing::ResultRows(result, 2), Rows{"Bob|Rome"});
        EXPECT_EQ(result.GetRecordCount(), 1);
        // Opened while the first table is in use again. Its single column does not match that
        // table, so it gets one of its own.
        TQueryStatement other(fixture_.Database());
        tablestore::TDataCursor& names = run(other, "SELECT NAME FROM Cust WHERE ID > 1");
        EXPECT_NE(names.TableName(), firstName);
        EXPECT_EQ(testing::ResultRows(names, 1), (Rows{"Bob", "Cid"}));
    }
    // Both statements are gone by now, so the shelf holds the table of two columns and the table
    // of one.
    EXPECT_EQ(fixture_.Session().Spares().Count(), 2U);
}

// Two tables of 300 wide rows: each fits in memory, their cross product
// (90,000 rows of about 250 bytes) does not.
TEST(JoinResult, StartsInMemoryAndMovesToAFileOnlyWhenItOutgrowsItsRoom) {
    testing::SqlFixture fixture;
    fixture.Run("CREATE TABLE A (N INT, TXT CHAR(240), PRIMARY KEY (N))");
    fixture.Run("CREATE TABLE B (N INT, M INT)");
    // Row n of B points to row n of A, and the text repeats the number, so each joined row can be
    // checked without looking at another.
    for (int n = 0; n < 300; ++n) {
        fixture.Run("INSERT INTO A VALUES (" + std::to_string(n) + ", 'a" + std::to_string(n) +
                    "')");
        fixture.Run("INSERT INTO B VALUES (" + std::to_string(n) + ", " + std::to_string(n) + ")");
    }
    const std::string privateFolder = fixture.Session().GetPrivateDirectory();
    // Lists the folder anew at each call and leaves out the two source tables, so whatever it
    // counts is a result written to disk.
    const auto resultFiles = [&] {
        const std::filesystem::directory_iterator files(privateFolder);
        return std::count_if(begin(files), end(files), [](const auto& entry) {
            const std::string name = entry.path().filename().string();
            return name.find(".DAT") != std::string::npos && name != "A.DAT" && name != "B.DAT";
        });
    };
    // The first case gives 300 rows, about 75 KB, and stays in memory. The second has no WHERE and
    // gives 300 * 300 = 90,000 rows, over 22 MB.
    const struct {
        const char* text;
        std::size_t rows;
        bool inMemory;
    } cases[] = {
        {"SELECT a.N, b.M, a.TXT FROM B b, A a WHERE a.N = b.M", 300, true},
        {"SELECT a.N, b.M, a.TXT FROM B b, A a", 90000, false},
    };
    for (const auto& c : cases) {
        std::string resultName;
        {
            TQueryStatement statement(fixture.Database());
            int position = 0;
            statement.Prepare(c.text, position);
            // A second run of a result that moved starts in its file.
            for (int run = 0; run < 2; ++run) {
                tablestore::TDataCursor& result = *statement.Execute();
                const Rows rows = testing::ResultRows(result, 3);
                std::set<std::string> distinct;
                for (const std::string& row : rows) {
                    // The position of the second bar. In 7|12|a7 it is 4: the text behind it, a7,
                    // must match the first column, and 7|12 goes into the set.
                    const std::size_t bar = row.find('|', row.find('|') + 1);
                    const std::string a = row.substr(0, row.find('|'));
                    EXPECT_EQ(row.substr(bar + 1), "a" + a) << c.text;
                    distinct.insert(row.substr(0, bar));
                }
                EXPECT_EQ(rows.size(), c.rows) << c.text;
                // The right number of rows could still hide a lost row and a doubled one. Only
                // when the distinct pairs reach the same number has each row arrived once.
                EXPECT_EQ(distinct.size(), c.rows) << c.text;
                resultName = result.TableName();
                // Asked while the statement is open: a result that has moved must no longer be
                // found among the memory tables.
                EXPECT_EQ(tablestore::EngineFileExists(resultName, tablestore::FileKind::Memory),
                          c.inMemory)
                    << c.text;
            }
        }
        // The statement is freed by now, but an emptied memory table may still wait on the shelf.
        // Clearing the shelf first lets both checks below expect nothing at all.
        fixture.Session().Spares().Clear();
        EXPECT_FALSE(tablestore::EngineFileExists(resultName, tablestore::FileKind::Memory));
        EXPECT_EQ(resultFiles(), 0) << c.text;
    }
}

// The new rows go to customers 1, 2, 3, 1, 2, 3 and so on, so no group's rows lie together.
// Customer 1 gets the amounts 0, 3, ... 27, which add up to 135; with the earlier 5 and 7 this
// makes 147 over 12 rows.
TEST_F(SelectQueryTest, GroupsOfScatteredRows) {
    for (int i = 0; i < 30; ++i)
        fixture_.Run("INSERT INTO Ord VALUES (" + std::to_string(100 + i) + ", " +
                     std::to_string(i % 3 + 1) + ", " + std::to_string(i) + ")");
    EXPECT_EQ(Select("SELECT CUST, COUNT(*), SUM(AMOUNT), MIN(AMOUNT), MAX(AMOUNT) FROM Ord "
                     "GROUP BY CUST"),
              (Rows{"1|12|147|0|27", "2|11|143|-2|28", "3|10|155|2|29", "9|1|1|1|1"}));
    // Cid has no city, so the orders of customer 3 form the NULL group, which comes first. Order
    // 13 drops out of the join.
    const std::string joined = " FROM Cust c, Ord o WHERE c.ID = o.CUST GROUP BY c.CITY";
    EXPECT_EQ(Select("SELECT c.CITY, COUNT(*), SUM(o.AMOUNT)" + joined),
              (Rows{"NULL|10|155", "Oslo|12|147", "Rome|11|143"}));
    // HAVING removes the NULL group, whose count is exactly 10. Sorting by the count then puts
    // Rome with 11 before Oslo with 12.
    EXPECT_EQ(Select("SELECT c.CITY, COUNT(*)" + joined + " HAVING COUNT(*) > 10 ORDER BY 2"),
              (Rows{"Rome|11", "Oslo|12"}));
    // The averages are 155 / 10, 147 / 12 and 143 / 11.
    EXPECT_EQ(Select("SELECT c.CITY, AVG(o.AMOUNT)" + joined),
              (Rows{"NULL|15.5", "Oslo|12.25", "Rome|13"}));
}

// Cid has only the empty row of the outer join. COUNT(o.NO) skips its NULL and gives 0, where
// COUNT(*) would count the row and give 1.
TEST_F(SelectQueryTest, SumMinAndMaxOfColumnsOverEmptyRows) {
    // Each of a group's rows gives its column's value as it stands, NULL on
    // the empty row of an outer join.
    EXPECT_EQ(Select("SELECT c.NAME, SUM(o.NO), MIN(o.NO), MAX(o.AMOUNT), COUNT(o.NO) FROM Cust c "
                     "LEFT JOIN Ord o ON c.ID = o.CUST GROUP BY c.NAME"),
              (Rows{"Ann|21|10|7|2", "Bob|12|12|-2|1", "Cid|NULL|NULL|NULL|0"}));
}

// CUST + 1 yields 2, 2, 3 and 10, hence Bob and Cid. In the nested case the inner select finds
// customer 2, whose only amount is -2, and only order 12 has that amount.
TEST_F(SelectQueryTest, SubSelects) {
    EXPECT_EQ(Select("SELECT NAME FROM Cust WHERE ID IN (SELECT CUST FROM Ord) ORDER BY NAME"),
              (Rows{"Ann", "Bob"}));
    // Positive amounts belong to customers 1 and 9, so 2 and 3 remain.
    EXPECT_EQ(
        Select("SELECT NAME FROM Cust WHERE ID NOT IN (SELECT CUST FROM Ord WHERE AMOUNT > 0)"),
        (Rows{"Bob", "Cid"}));
    // A computed column: the sub-select builds a result table.
    EXPECT_EQ(Select("SELECT NAME FROM Cust WHERE ID IN (SELECT CUST + 1 FROM Ord) ORDER BY 1"),
              (Rows{"Bob", "Cid"}));
    // Nested, and beside a join.
    EXPECT_EQ(
        Select("SELECT c.NAME, o.NO FROM Cust c, Ord o WHERE c.ID = o.CUST AND o.AMOUNT IN "
               "(SELECT AMOUNT FROM Ord WHERE CUST IN (SELECT ID FROM Cust WHERE NAME = 'Bob'))"),
        (Rows{"Bob|12"}));
}

// The steps build on each other. After the update Ann's amounts are 6 and 8, and deleting the
// negative one removes order 12, which leaves three orders to copy.
TEST_F(SelectQueryTest, ChangesCountTheirRows) {
    EXPECT_EQ(fixture_.Change("UPDATE Ord SET AMOUNT = AMOUNT + 1 WHERE CUST = 1"), 2);
    EXPECT_EQ(Select("SELECT AMOUNT FROM Ord WHERE CUST = 1"), (Rows{"6", "8"}));
    EXPECT_EQ(fixture_.Change("DELETE FROM Ord WHERE AMOUNT < 0"), 1);
    EXPECT_EQ(fixture_.Change("DELETE FROM Ord WHERE AMOUNT > 1000"), 0);
    // The insert reads the table it writes to. A count of 3 shows that it does not go on to select
    // the rows it has just added.
    EXPECT_EQ(fixture_.Change("INSERT INTO Ord SELECT NO + 100, CUST, AMOUNT FROM Ord"), 3);
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Ord"), (Rows{"6"}));
}

}  // namespace
}  // namespace lks::sql

namespace lks::sql {
namespace {

using testing::SqlErrorOf;
using Rows = std::vector<std::string>;

// Statements kept open so a test can look at their queries and results.
class SelectDetailTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture_.Run("CREATE TABLE Cust (ID INT, NAME CHAR(10), CITY CHAR(10), PRIMARY KEY (ID))");
        fixture_.Run("CREATE TABLE Ord (NO INT, CUST INT, AMOUNT SMALLINT)");
        // Inserted out of key order, so rows that come back ordered by ID did not simply keep the
        // order of insertion.
        for (const char* row : {"(3, 'Cid', NULL)", "(1, 'Ann', 'Oslo')", "(2, 'Bob', 'Rome')"})
            fixture_.Run(std::string("INSERT INTO Cust VALUES ") + row);
        for (const char* row : {"(10, 1, 5)", "(11, 1, 7)", "(12, 2, -2)", "(13, 9, 1)"})
            fixture_.Run(std::string("INSERT INTO Ord VALUES ") + row);
    }
    // Replaces the statement kept from the last call, which frees it; references and cursors taken
    // from it are invalid afterwards. By default the result is not live, and -1 sets no limit on
    // the rows.
    TQueryStatement& Prepare(std::string_view text, bool live = false, int maxRows = -1) {
        statement_ = std::make_unique<TQueryStatement>(fixture_.Database());
        statement_->SetRequestLive(live);
        statement_->SetMaxRowCount(maxRows);
        int position = 0;
        statement_->Prepare(text, position);
        return *statement_;
    }
    // Unlike Select, this leaves the statement open after reading the rows, so a test can go on to
    // ask about its columns or whether its result was live.
    Rows Run(std::string_view text, bool live = false, int maxRows = -1) {
        TQueryStatement& statement = Prepare(text, live, maxRows);
        tablestore::TDataCursor* result = statement.Execute();
        return testing::ResultRows(*result,
                                   static_cast<int>(statement.Query(0).ResultColumns().size()));
    }
    // Reads the statement kept last, so Prepare or Run must come first: the pointer starts out
    // null.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const TResultField& column : statement_->Query(0).ResultColumns())
            names.push_back(column.name);
        return names;
    }
    Rows Select(std::string_view text) { return fixture_.Select(text); }

    testing::SqlFixture fixture_;
    // Declared after the fixture and so destroyed before it: the statement goes while the tables
    // it reads still exist.
    std::unique_ptr<TQueryStatement> statement_;
};

TEST_F(SelectDetailTest, ResultColumnsAreNamedUniquely) {
    // A repeated name gets a suffix, here ID_1. The alias of 40 characters is cut to its last 30,
    // so it loses its start and not its end.
    Run("SELECT ID, ID, SUM(ID + 1), CITY AS A123456789B123456789C123456789D123456789 "
        "FROM Cust GROUP BY ID, CITY");
    EXPECT_EQ(Names(), (std::vector<std::string>{"ID", "ID_1", "Sum Of Expr",
                                                 "B123456789C123456789D123456789"}));
    Run("SELECT COUNT(*), COUNT(NAME), AVG(ID), NAME || 'x' FROM Cust GROUP BY 4");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Count Of *", "Count Of NAME", "Average Of ID",
                                                 "Expression"}));
}

TEST_F(SelectDetailTest, MaximumRowCountLimitsTheRowsBuilt) {
    // A limit of 0 means no rows, as opposed to the default of -1.
    EXPECT_EQ(Run("SELECT NO FROM Ord", false, 0), Rows{});
    // Only the number of rows is checked, as the query does not say which two should come.
    EXPECT_EQ(Run("SELECT NO FROM Ord", false, 2).size(), 2u);
}

TEST_F(SelectDetailTest, ALiveResultIsTheSourceCursorInIndexOrder) {
    EXPECT_EQ(Run("SELECT NAME, ID FROM Cust WHERE ID > 1 ORDER BY ID", true),
              (Rows{"Bob|2", "Cid|3"}));
    // Live is a request that the statement may turn down, so the test asks after running whether
    // it was met. ID is the primary key, whose index can supply the order.
    EXPECT_TRUE(statement_->Query(0).LiveResult());
    // Ordered by a computed column it is built as a result table.
    EXPECT_EQ(Run("SELECT NAME, ID * 2 FROM Cust ORDER BY 2 DESC", true),
              (Rows{"Cid|6", "Bob|4", "Ann|2"}));
    EXPECT_FALSE(statement_->Query(0).LiveResult());
}

TEST_F(SelectDetailTest, IntoWithoutAFolderGoesToThePrivateFolder) {
    Run("SELECT NAME INTO Names FROM Cust");
    // Frees the statement before its target is read by another one. The table must survive this,
    // unlike a temporary result.
    statement_.reset();
    EXPECT_TRUE(std::filesystem::exists(fixture_.Folder() + "Names.DAT"));
    EXPECT_EQ(Select("SELECT * FROM Names ORDER BY 1"), (Rows{"Ann", "Bob", "Cid"}));
}

TEST_F(SelectDetailTest, MemoColumnsAreCopiedWhole) {
    fixture_.Run("CREATE TABLE Notes (ID INT, NOTE BLOB(0,1))");
    const std::string text(700, 'n');
    fixture_.Run("INSERT INTO Notes VALUES (1, '" + text + "')");
    fixture_.Run("INSERT INTO Notes VALUES (2, NULL)");
    TQueryStatement& statement = Prepare("SELECT ID, NOTE FROM Notes WHERE ID = 1 OR ID = 2");
    tablestore::TDataCursor& result = *statement.Execute();
    std::vector<std::uint8_t> record(result.GetRecordSize());
    std::vector<std::string> notes;
    result.First();
    // GetNextRecord gives 0 for as long as it finds a record, so First only has to place the
    // cursor before the loop.
    while (result.GetNextRecord(record) == 0) {
        // A new token for each row, so that nothing from the first note can pass for the second,
        // which is NULL. Fields count from 1, which makes NOTE number 2.
        tablestore::TExpToken column;
        column.fieldNumber = 2;
        result.FetchColumnValue(record, column);
        notes.push_back(column.isNull ? "NULL" : std::string(column.StringValue()));
    }
    EXPECT_EQ(notes, (std::vector<std::string>{text, "NULL"}));
}

TEST_F(SelectDetailTest, IntoMemoryAndWithLocks) {
    Run("SELECT ID, NAME INTO MEMORY Names FROM Cust WHERE ID < 3 WITH LOCKS");
    // The memory table outlives the statement that filled it. The next SELECT finds it only by
    // writing MEMORY before the name.
    statement_.reset();
    EXPECT_EQ(Select("SELECT NAME FROM MEMORY Names ORDER BY 1"), (Rows{"Ann", "Bob"}));
    EXPECT_FALSE(std::filesystem::exists(fixture_.Folder() + "Names.DAT"));
}

TEST_F(SelectDetailTest, StarListsTablesInFromOrderAlsoWithRightJoin) {
    // The right join keeps the rows of Ord, but the star follows the FROM clause, so the three
    // columns of Cust come first. They are NULL because order 13 has no customer.
    EXPECT_EQ(Select("SELECT * FROM Cust c RIGHT JOIN Ord o ON c.ID = o.CUST WHERE o.NO = 13"),
              (Rows{"NULL|NULL|NULL|13|9|1"}));
    EXPECT_EQ(Select("SELECT * FROM Ord o, Cust c WHERE c.ID = o.CUST AND o.NO = 12"),
              (Rows{"12|2|-2|2|Bob|Rome"}));
}

TEST_F(SelectDetailTest, AggregatesOverNullsAndEmptyTables) {
    fixture_.Run("CREATE TABLE Vals (N SMALLINT, W WORD)");
    // Over no rows COUNT gives 0, while the other functions have no value to give and return NULL.
    EXPECT_EQ(Select("SELECT COUNT(*), SUM(N), AVG(N), MAX(N) FROM Vals"),
              (Rows{"0|NULL|NULL|NULL"}));
    fixture_.Run("INSERT INTO Vals VALUES (NULL, NULL)");
    fixture_.Run("INSERT INTO Vals VALUES (-5, 2)");
    // The row of NULLs counts for COUNT(*) only. MIN and MAX must both pass over it, which leaves
    // -5 for each.
    EXPECT_EQ(Select("SELECT MAX(N), MIN(N), COUNT(N), COUNT(*) FROM Vals"), (Rows{"-5|-5|1|2"}));
    EXPECT_EQ(Select("SELECT AVG(N) FROM Vals WHERE N IS NULL"), (Rows{"NULL"}));
    // Sums and counts of small types do not wrap past 65,535.
    for (int i = 0; i < 3; ++i) fixture_.Run("INSERT INTO Vals VALUES (30000, 60000)");
    // Three rows of 30000 and 60000 add up to 90000 and 180000, more than their column types can
    // hold. The condition leaves out the -5 and the NULL.
    EXPECT_EQ(Select("SELECT SUM(N), SUM(W) FROM Vals WHERE N > 0"), (Rows{"90000|180000"}));
    EXPECT_EQ(Select("SELECT N, COUNT(*) FROM Vals GROUP BY N"),
              (Rows{"NULL|1", "-5|1", "30000|3"}));
}

TEST_F(SelectDetailTest, HavingComparesTheFunctionItNames) {
    // Ann's MAX is 7 and her SUM is 12, so only the sum passes the limit of 10. Testing the first
    // function in the list by mistake would return no rows.
    EXPECT_EQ(Select("SELECT CUST, MAX(AMOUNT), SUM(AMOUNT) FROM Ord GROUP BY CUST "
                     "HAVING SUM(AMOUNT) > 10"),
              (Rows{"1|7|12"}));
    // HAVING can test only a function that is also selected: SUM(AMOUNT) is missing from this
    // list, though MAX(AMOUNT) of the same column is there.
    EXPECT_EQ(SqlErrorOf([&] {
                  Select("SELECT CUST, MAX(AMOUNT) FROM Ord GROUP BY CUST HAVING SUM(AMOUNT) > 1");
              }),
              "Expression in HAVING clause not found in source columns");
    EXPECT_EQ(SqlErrorOf([&] { Select("SELECT COUNT(*) FROM Ord HAVING COUNT(*) > 1"); }),
              "A GROUP BY clause must exist in order to use the HAVING clause");
}

TEST_F(SelectDetailTest, ClauseErrorsNameTheColumn) {
    // The empty quotes in the message stand for a column written without a table name in front.
    EXPECT_EQ(
        SqlErrorOf([&] { Select("SELECT NOPE FROM Cust"); }),
        "Invalid column name 'NOPE' or table correlation name '' specified in source columns");
    EXPECT_EQ(SqlErrorOf([&] { Select("SELECT CUST, COUNT(*) FROM Ord"); }),
              "Invalid use of aggregate function(s), the necessary GROUP BY clause is missing");
    EXPECT_EQ(SqlErrorOf([&] { Select("SELECT NO FROM Ord ORDER BY 2"); }),
              "Invalid column number '2' specified in ORDER BY clause");
    EXPECT_EQ(SqlErrorOf([&] { Select("SELECT NO FROM Ord WHERE NO + 1"); }),
              "WHERE or JOIN clause must be a boolean expression");
    fixture_.Run("CREATE TABLE Notes (ID INT, NOTE BLOB(0,1))");
    EXPECT_EQ(SqlErrorOf([&] { Select("SELECT NOTE FROM Notes GROUP BY NOTE"); }),
              "Invalid BLOB column 'NOTE' specified in GROUP BY clause");
}

// Statements refused when they run, each with its message, for a live result and a built one.
TEST_F(SelectDetailTest, RefusedStatementsSayWhy) {
    fixture_.Run("CREATE TABLE Notes (ID INT, NOTE BLOB(0,1))");
    // The two blanks before "specified" belong to the message, which is compared in full.
    const std::string severalColumns =
        "More than 1 column for sub-select  specified in WHERE or JOIN clause";
    // Expected where one side of a comparison draws on two tables, as in c.ID + o.NO = o.CUST.
    // Neither table alone can then supply that side's value for a join.
    const std::string twoTablesInAnOperand =
        "The join condition cannot contain multiple table correlation names in either the left "
        "or right operand in WHERE or JOIN clause";
    const auto notInFrom = [](std::string_view name) {
        return "Table correlation name '" + std::string(name) + "'" +
               " referenced in WHERE clause is not defined in the FROM clause";
    };
    // The last case names Cust, a table that exists but is not part of the UPDATE, so being known
    // to the database is not enough.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"SELECT NAME FROM Cust WHERE ID IN (SELECT CUST, NO FROM Ord)", severalColumns},
        {"SELECT NAME FROM Cust WHERE ID NOT IN (SELECT * FROM Ord)", severalColumns},
        {"DELETE FROM Cust WHERE ID IN (SELECT CUST, AMOUNT FROM Ord)", severalColumns},
        {"SELECT NAME FROM Cust WHERE NAME IN (SELECT CUST FROM Ord)",
         "Type mismatch between IN operator and expression 'SELECT' in WHERE or JOIN clause"},
        {"SELECT ID, NOTE FROM Notes ORDER BY NOTE",
         "Invalid column name 'NOTE' or table correlation name '' specified in ORDER BY clause"},
        {"SELECT n.ID, n.NOTE FROM Notes n ORDER BY n.NOTE DESC",
         "Invalid column name 'NOTE' or table correlation name 'n' specified in ORDER BY clause"},
        {"SELECT ID, NOTE FROM Notes ORDER BY ID, 2",
         "Invalid column number '2' specified in ORDER BY clause"},
        {"SELECT c.NAME FROM Cust c, Ord o WHERE c.ID + o.NO = o.CUST", twoTablesInAnOperand},
        {"SELECT c.NAME FROM Cust c, Ord o WHERE o.AMOUNT > 0 AND o.CUST = c.ID * o.NO",
         twoTablesInAnOperand},
        {"SELECT c.NAME FROM Cust c LEFT JOIN Ord o ON c.ID = o.CUST OR o.NO = c.ID - o.CUST",
         twoTablesInAnOperand},
        {"SELECT c.NAME FROM Cust c, Ord o WHERE x.ID = o.CUST", notInFrom("x")},
        {"SELECT NAME FROM Cust WHERE NAME = 'Ann' OR z.NAME IN ('Bob', 'Cid')", notInFrom("z")},
        {"SELECT c.NAME FROM Cust c JOIN Ord o ON c.ID = p.CUST", notInFrom("p")},
        {"UPDATE Ord SET AMOUNT = 0 WHERE Cust.ID = 1", notInFrom("Cust")},
    };
    // Each text is prepared anew for both modes, so an error in one run cannot affect the other.
    for (const auto& c : cases)
        for (const bool live : {false, true})
            EXPECT_EQ(SqlErrorOf([&] { Prepare(c.text, live).Execute(); }), c.message)
                << c.text << (live ? " (live)" : "");
    // An operand over two tables is tested on each row where it cannot make a join.
    EXPECT_EQ(Select("SELECT c.NAME, o.NO FROM Cust c, Ord o WHERE c.ID + o.NO = 11 OR c.ID = 9"),
              (Rows{"Ann|10"}));
    // The condition inside NOT amounts to o.CUST = 2 * c.ID, which holds only for customer 1 with
    // order 12. That leaves 11 of the 12 pairs.
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Cust c, Ord o WHERE NOT (c.ID = o.CUST - c.ID)"),
              (Rows{"11"}));
}

// Of the 12 pairs, NOT removes the 4 with customer 1 and 2 more with order 12, leaving 6. In the
// join with OR, order 13 has amount 1 and so matches each customer, which is why Cid gets a real
// order there. Where c.ID > 1 stands in the ON clause, Ann disappears altogether and is not kept
// with a NULL order.
TEST_F(SelectDetailTest, ConditionsAcrossTablesKeepTheirMeaning) {
    // NOT over an OR that spans two tables is tested whole on each row.
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Cust c, Ord o WHERE NOT (c.ID = 1 OR o.NO = 12)"),
              (Rows{"6"}));
    // An OR mixing the outer join's comparison with another term stays in the join.
    EXPECT_EQ(Select("SELECT c.NAME, o.NO FROM Cust c LEFT JOIN Ord o "
                     "ON (c.ID = o.CUST OR o.AMOUNT = 1) ORDER BY 1, 2"),
              (Rows{"Ann|10", "Ann|11", "Ann|13", "Bob|12", "Bob|13", "Cid|13"}));
    // A WHERE condition on the outer table removes the rows where it is NULL.
    EXPECT_EQ(Select("SELECT c.NAME, o.NO FROM Cust c LEFT JOIN Ord o ON c.ID = o.CUST "
                     "WHERE o.AMOUNT > 0 ORDER BY 2"),
              (Rows{"Ann|10", "Ann|11"}));
    // In the ON clause a condition on the preserved table filters that table.
    EXPECT_EQ(Select("SELECT c.NAME, o.NO FROM Cust c LEFT JOIN Ord o "
                     "ON c.ID = o.CUST AND c.ID > 1 ORDER BY 1"),
              (Rows{"Bob|12", "Cid|NULL"}));
    // Two joins from one table.
    EXPECT_EQ(Select("SELECT c.ID, o.NO, p.NO FROM Cust c, Ord o, Ord p "
                     "WHERE c.ID = o.CUST AND c.ID = p.CUST ORDER BY 1, 2, 3 NOJOINOPTIMIZE"),
              (Rows{"1|10|10", "1|10|11", "1|11|10", "1|11|11", "2|12|12"}));
    // A LEFT JOIN to an empty table keeps every row once.
    fixture_.Run("CREATE TABLE Empty (CUST INT)");
    EXPECT_EQ(
        Select("SELECT c.ID, e.CUST FROM Cust c LEFT JOIN Empty e ON c.ID = e.CUST ORDER BY 1"),
        (Rows{"1|NULL", "2|NULL", "3|NULL"}));
}

TEST_F(SelectDetailTest, AConstantFirstComparisonAndATableWithItsExtension) {
    // The condition must be turned round with its operator: 2 < ID means ID > 2, which Cid alone
    // meets. The extension is not part of the table's name, so plain Cust still qualifies the
    // column.
    EXPECT_EQ(Select("SELECT NAME FROM 'Cust.DAT' WHERE 2 < Cust.ID"), (Rows{"Cid"}));
}

// Expressions nest up to a bound, in parentheses and in chains of operators
// alike: deeper ones fail with a message rather than exhausting the stack.
TEST_F(SelectDetailTest, ExpressionsNestUpToABound) {
    const auto repeat = [](std::string_view piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    };
    const std::string tooDeep = "SQL error - Expression nested more than 1000 levels deep in ";
    // The last text has only 600 levels of parentheses but an addition on either side within each,
    // so it passes the bound only if parentheses and operators are counted together.
    for (const std::string& text :
         {"SELECT ID FROM Cust WHERE " + repeat("(", 7000) + "ID = 1" + repeat(")", 7000),
          "SELECT 1" + repeat(" + 1", 15000) + " FROM Cust",
          "SELECT ID FROM Cust WHERE ID = 0" + repeat(" OR ID = 0", 15000),
          "SELECT ID FROM Cust WHERE ID = 1" + repeat(" AND ID = 1", 15000),
          "SELECT 2" + repeat(" * 1", 15000) + " FROM Cust",
          "SELECT UPPER(" + repeat("UPPER(", 3000) + "NAME" + repeat(")", 3001) + " FROM Cust",
          "SELECT ID FROM Cust WHERE " + repeat("(1 + ", 600) + "ID" + repeat(" + 1)", 600) +
              " > 0"}) {
        // Only Prepare is called: the depth must be refused while the text is being parsed, before
        // there is anything to execute.
        const std::string message = testing::SqlErrorOf([&] { Prepare(text); });
        // Cutting 12 characters removes "SQL error - ", which the message from SqlErrorOf does not
        // carry. Only the start is compared, because the end varies with the text.
        EXPECT_TRUE(message.starts_with(tooDeep.substr(12)))
            << text.substr(0, 40) << ": " << message.substr(0, 200);
    }
    // Within the bound they run.
    EXPECT_EQ(Run("SELECT ID FROM Cust WHERE " + repeat("(", 300) + "ID = 2" + repeat(")", 300)),
              (Rows{"2"}));
    // 900 additions stay within the bound, and starting from ID 1 they give 901, so none is lost
    // on the way.
    EXPECT_EQ(Run("SELECT ID" + repeat(" + 1", 900) + " FROM Cust WHERE ID = 1"), (Rows{"901"}));
    EXPECT_EQ(Run("SELECT ID FROM Cust WHERE ID = 0" + repeat(" OR ID = 3", 900)), (Rows{"3"}));
}

TEST_F(SelectDetailTest, ProgressCountsTheDrivingRows) {
    TQueryStatement& statement = Prepare("SELECT NO FROM Ord");
    std::vector<std::pair<int, int>> calls;
    // Progress belongs to the execution, so setting the handler after Prepare is early enough. It
    // captures calls by reference, and with four orders each row adds 25 percent.
    statement.SetProgressHandler(
        [&](std::int32_t row, int percent, bool&) { calls.emplace_back(row, percent); });
    statement.Execute();
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 25}, {2, 50}, {3, 75}, {4, 100}}));
}

}  // namespace
}  // namespace lks::sql

namespace lks::sql {
namespace {

TEST(PreparedSelect, RunsAgainWithNewParameterValues) {
    testing::SqlFixture fixture;
    fixture.Run("CREATE TABLE Cust (ID INT, NAME CHAR(10), PRIMARY KEY (ID))");
    fixture.Run("CREATE TABLE Ord (NO INT, CUST INT)");
    fixture.Run("CREATE INDEX ByCust ON Ord (CUST)");
    for (const char* row : {"(1, 'Ann')", "(2, 'Bob')"})
        fixture.Run(std::string("INSERT INTO Cust VALUES ") + row);
    for (const char* row : {"(10, 1)", "(11, 1)", "(12, 2)"})
        fixture.Run(std::string("INSERT INTO Ord VALUES ") + row);
    TQueryStatement statement(fixture.Database());
    int position = 0;
    statement.Prepare("SELECT c.NAME, o.NO FROM Cust c, Ord o WHERE c.ID = ? AND o.CUST = c.ID",
                      position);
    // Binds one integer and runs the statement without preparing it again. The buffer is a
    // presence byte of 1 followed by the 4 bytes of the value.
    const auto run = [&](std::int32_t id) {
        ParamDescriptor descriptor;
        descriptor.number = 1;
        descriptor.type = tablestore::exptype::Integer;
        descriptor.size = 4;
        std::uint8_t buffer[5] = {1};
        std::memcpy(buffer + 1, &id, sizeof id);
        statement.SetParamValues(std::span<const ParamDescriptor>(&descriptor, 1), buffer);
        std::vector<std::string> rows = testing::ResultRows(*statement.Execute(), 2);
        // The query has no ORDER BY, so the rows are sorted here to keep the test independent of
        // the order of the join.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    EXPECT_EQ(run(1), (std::vector<std::string>{"Ann|10", "Ann|11"}));
    EXPECT_EQ(run(2), (std::vector<std::string>{"Bob|12"}));
    // A value that finds nothing must not spoil the plan: the next run gives both of Ann's orders
    // again.
    EXPECT_EQ(run(3), (std::vector<std::string>{}));
    EXPECT_EQ(run(1), (std::vector<std::string>{"Ann|10", "Ann|11"}));
}

// One parameter of SetParamValues: an integer, a float, or NULL.
struct Parameter {
    // Decides which of the two numbers is sent: real for Float, whole for any other type.
    std::uint8_t type = tablestore::exptype::Integer;
    std::int32_t whole = 0;
    double real = 0;
    // Clears only the presence byte; RunWith still lays out the value and its size.
    bool null = false;
};

// Binds the parameter, runs the prepared statement and returns the rows sorted as text, so callers
// cannot use it to check the order in which rows come.
std::vector<std::string> RunWith(TQueryStatement& statement, const Parameter& parameter,
                                 int columns) {
    ParamDescriptor descriptor;
    descriptor.number = 1;
    descriptor.type = parameter.type;
    // Room for the larger value, a double; an integer uses only the first 5 of the 9 bytes. The
    // cast is needed because braces do not allow an int to be narrowed to a byte.
    std::uint8_t buffer[1 + sizeof(double)] = {static_cast<std::uint8_t>(parameter.null ? 0 : 1)};
    if (parameter.type == tablestore::exptype::Float) {
        descriptor.size = sizeof parameter.real;
        std::memcpy(buffer + 1, &parameter.real, sizeof parameter.real);
    } else {
        descriptor.size = sizeof parameter.whole;
        std::memcpy(buffer + 1, &parameter.whole, sizeof parameter.whole);
    }
    statement.SetParamValues(std::span<const ParamDescriptor>(&descriptor, 1), buffer);
    std::vector<std::string> rows = testing::ResultRows(*statement.Execute(), columns);
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(PreparedSelect, AKeyPlanServesNewValuesTypesAndData) {
    testing::SqlFixture fixture;
    fixture.Run("CREATE TABLE Cust (ID INT, NAME CHAR(10), PRIMARY KEY (ID))");
    for (const char* row : {"(1, 'Ann')", "(2, 'Bob')"})
        fixture.Run(std::string("INSERT INTO Cust VALUES ") + row);
    TQueryStatement statement(fixture.Database());
    int position = 0;
    // Prepared once for the whole test. Everything after this changes only the value, its type or
    // the table's rows.
    statement.Prepare("SELECT NAME FROM Cust WHERE ID = ?", position);
    using Rows = std::vector<std::string>;
    const auto whole = [](std::int32_t n) { return Parameter{.whole = n}; };
    EXPECT_EQ(RunWith(statement, whole(1), 1), (Rows{"Ann"}));
    EXPECT_EQ(RunWith(statement, whole(2), 1), (Rows{"Bob"}));
    EXPECT_EQ(RunWith(statement, whole(7), 1), (Rows{}));
    EXPECT_EQ(RunWith(statement, Parameter{.null = true}, 1), (Rows{}));
    // A float is no key value: the plan filters, and a whole number keys again.
    EXPECT_EQ(RunWith(statement, Parameter{.type = tablestore::exptype::Float, .real = 2.0}, 1),
              (Rows{"Bob"}));
    // 2.5 must not be cut to 2 to fit the key, or this would find Bob.
    EXPECT_EQ(RunWith(statement, Parameter{.type = tablestore::exptype::Float, .real = 2.5}, 1),
              (Rows{}));
    EXPECT_EQ(RunWith(statement, whole(1), 1), (Rows{"Ann"}));
    // Changes by other statements between executions are read.
    fixture.Run("INSERT INTO Cust VALUES (3, 'Cid')");
    fixture.Run("UPDATE Cust SET NAME = 'Bea' WHERE ID = 2");
    EXPECT_EQ(RunWith(statement, whole(3), 1), (Rows{"Cid"}));
    // The new name shows that the row is read from the table again and not kept from the earlier
    // run with the same value.
    EXPECT_EQ(RunWith(statement, whole(2), 1), (Rows{"Bea"}));
    fixture.Run("DELETE FROM Cust WHERE ID = 3");
    EXPECT_EQ(RunWith(statement, whole(3), 1), (Rows{}));
}

TEST(PreparedSelect, ARangePlanServesNewValuesAndRows) {
    testing::SqlFixture fixture;
    fixture.Run("CREATE TABLE Ord (NO INT, CUST INT)");
    fixture.Run("CREATE INDEX ByCust ON Ord (CUST)");
    for (const char* row : {"(10, 1)", "(11, 1)", "(12, 2)"})
        fixture.Run(std::string("INSERT INTO Ord VALUES ") + row);
    TQueryStatement statement(fixture.Database());
    int position = 0;
    // ByCust is not unique, so one value stands for a range of index entries, in contrast to the
    // primary key in the test before.
    statement.Prepare("SELECT NO FROM Ord WHERE CUST = ?", position);
    using Rows = std::vector<std::string>;
    EXPECT_EQ(RunWith(statement, Parameter{.whole = 1}, 1), (Rows{"10", "11"}));
    EXPECT_EQ(RunWith(statement, Parameter{.whole = 2}, 1), (Rows{"12"}));
    fixture.Run("INSERT INTO Ord VALUES (13, 2)");
    fixture.Run("UPDATE Ord SET CUST = 2 WHERE NO = 10");
    // Order 10 has left the range of customer 1 and joined that of customer 2, so both the added
    // row and the changed one are seen.
    EXPECT_EQ(RunWith(statement, Parameter{.whole = 2}, 1), (Rows{"10", "12", "13"}));
    EXPECT_EQ(RunWith(statement, Parameter{.whole = 1}, 1), (Rows{"11"}));
    // The index the plan reads stays while the statement holds its table.
    EXPECT_NE(SqlErrorOf([&] { fixture.Run("DROP INDEX Ord.ByCust"); }), "no error");
    // The refused DROP INDEX must leave the open statement usable.
    EXPECT_EQ(RunWith(statement, Parameter{.whole = 1}, 1), (Rows{"11"}));
}

TEST(PreparedSelect, RowsComeInTableOrderWhateverTheRowsBefore) {
    testing::SqlFixture fixture;
    fixture.Run("CREATE TABLE Ord (NO INT, CUST INT)");
    fixture.Run("CREATE INDEX ByCust ON Ord (CUST)");
    // Natural order within each customer: 31, 11, 21 for customer 1.
    for (const char* row : {"(31, 1)", "(40, 4)", "(11, 1)", "(12, 2)", "(21, 1)", "(22, 2)"})
        fixture.Run(std::string("INSERT INTO Ord VALUES ") + row);
    TQueryStatement statement(fixture.Database());
    int position = 0;
    statement.Prepare("SELECT NO, CUST FROM Ord WHERE CUST = ?", position);
    // Returns the rows as they come, without sorting, because their order is what this test
    // checks.
    const auto run = [&](std::int32_t customer) {
        ParamDescriptor descriptor;
        descriptor.number = 1;
        descriptor.type = tablestore::exptype::Integer;
        descriptor.size = 4;
        std::uint8_t buffer[5] = {1};
        std::memcpy(buffer + 1, &customer, sizeof customer);
        statement.SetParamValues(std::span<const ParamDescriptor>(&descriptor, 1), buffer);
        return testing::ResultRows(*statement.Execute(), 2);
    };
    using Rows = std::vector<std::string>;
    const Rows one{"31|1", "11|1", "21|1"};
    const Rows two{"12|2", "22|2"};
    const Rows four{"40|4"};
    // The results go from three rows to two, none, one and three again. Rows left over from a
    // longer result would show in the shorter one after it, and further rounds repeat this on a
    // result already used.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(run(1), one);
        EXPECT_EQ(run(2), two);
        EXPECT_EQ(run(9), Rows{});
        EXPECT_EQ(run(4), four);
        EXPECT_EQ(run(1), one);
        EXPECT_EQ(run(4), four);
        EXPECT_EQ(run(2), two);
    }
    // Rows the caller deleted or added in the result do not come back.
    tablestore::TDataCursor& result = *statement.Execute();
    // The value bound last is 2, so this result holds orders 12 and 22, and the first of them is
    // deleted.
    std::vector<std::uint8_t> record(result.GetRecordSize());
    result.First();
    ASSERT_EQ(result.GetNextRecord(record), 0);
    result.DeleteRecord(record);
    EXPECT_EQ(run(1), one);
    tablestore::TDataCursor& again = *statement.Execute();
    again.ClearRecordBuffer(record);
    // Adds an empty row to the result for customer 1. The next run must give just the one row of
    // customer 4.
    again.InsertRecord(record, false);
    EXPECT_EQ(run(4), four);
    EXPECT_EQ(run(1), one);
}

// The stored bytes of field n of a record.
std::vector<std::uint8_t> StoredField(const tablestore::TDataCursor& cursor, int n,
                                      std::span<const std::uint8_t> record) {
    // Takes the bytes as they lie in the record, not the decoded value, so that leftovers behind a
    // short string or a NULL show as differences.
    const tablestore::FieldDescriptor& field = cursor.GetTableFieldDef(n);
    const auto at = record.begin() + field.offset;
    return {at, at + field.RecordWidth()};
}

TEST(SelectRows, PlainColumnsHoldWhatWritingTheirValuesWouldStore) {
    testing::SqlFixture fixture;
    fixture.Run(
        "CREATE TABLE T (S CHAR(6), I INT, H SMALLINT, W WORD, F FLOAT, M MONEY, D DATE, "
        "TM TIME, B BOOLEAN, A AUTOINC, N INT)");
    fixture.Run(
        "INSERT INTO T (S, I, H, W, F, M, D, TM, B, N) VALUES ('ab', -5, -7, 9, 1.5, 2.25, "
        "'2001-02-03', '10:11:12', TRUE, 1)");
    // "abcdef" fills CHAR(6) to the last character, which leaves no unused room behind it. The row
    // after it gives a value to N alone.
    fixture.Run("INSERT INTO T (S, I, N) VALUES ('abcdef', 0, 2)");
    fixture.Run("INSERT INTO T (N) VALUES (3)");
    // Rows with bytes no value writes: blanks and bytes after the string's
    // end, an empty string marked present, a NULL with bytes behind it.
    tablestore::TDataDirectory* directory = fixture.Session().OpenDirectory("", fixture.Folder());
    {
        tablestore::TDataCursor source(*directory);
        source.SetTableName("T");
        source.Open();
        std::vector<std::uint8_t> record(source.GetRecordSize());
        // Writes straight into the record at the field's offset, past the function that sets
        // values, since that is the only way to get such leftovers. The first byte written is the
        // field's presence mark.
        const auto poke = [&](int n, std::string_view bytes) {
            const int offset = source.GetTableFieldDef(n).offset;
            std::copy(bytes.begin(), bytes.end(), record.begin() + offset);
        };
        using namespace std::string_literals;
        // The s suffix keeps the zero bytes within these strings; an ordinary literal passed on as
        // a C string would end at the first one.
        for (const std::string& text : {"\1ab  \0zz"s, "\1\0xyz"s, "\1 \0"s}) {
            source.ClearRecordBuffer(record);
            poke(1, text);
            // The mark is 0, so the field is NULL, yet a 7 is left behind it. The copy in the
            // result must not carry that 7 along.
            poke(2, "\0\7\0\0\0"s);
            source.InsertRecord(record, false);
        }
    }
    TQueryStatement statement(fixture.Database());
    int position = 0;
    // The columns are listed in the table's own order, so field n of the result is field n of the
    // source in the loop below.
    statement.Prepare("SELECT S, I, H, W, F, M, D, TM, B, A, N FROM T", position);
    tablestore::TDataCursor& result = *statement.Execute();
    tablestore::TDataCursor source(*directory);
    source.SetTableName("T");
    source.Open();
    std::vector<std::uint8_t> row(result.GetRecordSize());
    std::vector<std::uint8_t> record(source.GetRecordSize());
    std::vector<std::uint8_t> expected(result.GetRecordSize());
    std::array<std::uint8_t, 512> value{};
    result.First();
    source.First();
    int rows = 0;
    while (result.GetNextRecord(row) == 0) {
        // Both cursors are read in step, which relies on a SELECT without ORDER BY keeping the
        // order of the table.
        ASSERT_EQ(source.GetNextRecord(record), 0);
        ++rows;
        result.ClearRecordBuffer(expected);
        for (int n = 1; n <= source.GetFieldCount(); ++n) {
            // Builds the expected record by reading each value and writing it again. Where the
            // read returns true nothing is written, so the field keeps its cleared bytes.
            if (!source.GetTableFieldValue(n, record, value))
                result.SetTableFieldValue(n, expected, std::span<const std::uint8_t>(value));
            EXPECT_EQ(StoredField(result, n, row), StoredField(result, n, expected))
                << "row " << rows << " field " << n;
        }
    }
    // Three rows came from SQL and three were written by hand. Without this check an empty result
    // would pass, as the loop would compare nothing.
    EXPECT_EQ(rows, 6);
    // Index 3 is the first row written by hand: its string ends at ab, without the blanks and the
    // zz, and its integer reads as NULL despite the 7.
    EXPECT_EQ(testing::ResultRows(result, 2)[3], "ab|NULL");
    fixture.Session().CloseDirectory(directory);
}

}  // namespace
}  // namespace lks::sql
