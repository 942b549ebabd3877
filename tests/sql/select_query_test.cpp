#include <gtest/gtest.h>

#include "sql_support.h"

namespace lks::sql {
namespace {

using testing::SqlErrorOf;
using Rows = std::vector<std::string>;

class SelectQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture_.Run("CREATE TABLE Cust (ID INT, NAME CHAR(10), CITY CHAR(10), PRIMARY KEY (ID))");
        fixture_.Run("CREATE TABLE Ord (NO INT, CUST INT, AMOUNT SMALLINT)");
        for (const char* row : {"(1, 'Ann', 'Oslo')", "(2, 'Bob', 'Rome')", "(3, 'Cid', NULL)"})
            fixture_.Run(std::string("INSERT INTO Cust VALUES ") + row);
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
    EXPECT_EQ(Select("SELECT c.NAME, o.NO FROM Cust c, Ord o WHERE c.ID = o.CUST ORDER BY 2"),
              (Rows{"Ann|10", "Ann|11", "Bob|12"}));
    EXPECT_EQ(Select("SELECT c.NAME, o.NO FROM Cust c LEFT JOIN Ord o ON c.ID = o.CUST ORDER BY 1, 2"),
              (Rows{"Ann|10", "Ann|11", "Bob|12", "Cid|NULL"}));
    EXPECT_EQ(Select("SELECT c.NAME, o.NO FROM Cust c RIGHT JOIN Ord o ON c.ID = o.CUST ORDER BY 2"),
              (Rows{"Ann|10", "Ann|11", "Bob|12", "NULL|13"}));
}

TEST_F(SelectQueryTest, AggregatesAndGroups) {
    EXPECT_EQ(Select("SELECT COUNT(*), SUM(AMOUNT), MIN(AMOUNT), MAX(AMOUNT), AVG(AMOUNT) FROM Ord"),
              (Rows{"4|11|-2|7|2.75"}));
    EXPECT_EQ(Select("SELECT CUST, COUNT(*), SUM(AMOUNT) FROM Ord GROUP BY CUST"),
              (Rows{"1|2|12", "2|1|-2", "9|1|1"}));
    EXPECT_EQ(Select("SELECT CUST, SUM(AMOUNT) FROM Ord GROUP BY CUST HAVING SUM(AMOUNT) > 0"),
              (Rows{"1|12", "9|1"}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Ord WHERE NO > 100"), (Rows{"0"}));
    EXPECT_EQ(Select("SELECT DISTINCT CUST FROM Ord"), (Rows{"1", "2", "9"}));
}

TEST_F(SelectQueryTest, SubSelects) {
    EXPECT_EQ(Select("SELECT NAME FROM Cust WHERE ID IN (SELECT CUST FROM Ord) ORDER BY NAME"),
              (Rows{"Ann", "Bob"}));
    EXPECT_EQ(Select("SELECT NAME FROM Cust WHERE ID NOT IN (SELECT CUST FROM Ord WHERE AMOUNT > 0)"),
              (Rows{"Bob", "Cid"}));
}

TEST_F(SelectQueryTest, ChangesCountTheirRows) {
    EXPECT_EQ(fixture_.Change("UPDATE Ord SET AMOUNT = AMOUNT + 1 WHERE CUST = 1"), 2);
    EXPECT_EQ(Select("SELECT AMOUNT FROM Ord WHERE CUST = 1"), (Rows{"6", "8"}));
    EXPECT_EQ(fixture_.Change("DELETE FROM Ord WHERE AMOUNT < 0"), 1);
    EXPECT_EQ(fixture_.Change("DELETE FROM Ord WHERE AMOUNT > 1000"), 0);
    EXPECT_EQ(fixture_.Change("INSERT INTO Ord SELECT NO + 100, CUST, AMOUNT FROM Ord"), 3);
    EXPECT_EQ(Select("SELECT COUNT(*) FROM Ord"), (Rows{"6"}));
}

}  // namespace
}  // namespace lks::sql
