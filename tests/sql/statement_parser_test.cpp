/*
 * Tests the SQL statement parser from two sides. Two tables drive the exact checks: an accepted
 * text is parsed and rendered as one string for comparison, and a rejected text must give a set
 * message at a set offset. The accepted texts also seed a random generator that damages them
 * slightly. Those variants, and strings of random bytes, need only parse or throw the engine's
 * error type, report an offset within the text and leave the count of tokens in use as it was. The
 * generator has a fixed seed, so adding a form to the first table also changes the generated
 * statements.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "sql_support.h"
#include "tablestore/engine_error.h"
#include "tablestore/exp_token.h"

namespace lks::sql {
namespace {

using testing::DumpStatement;
using testing::SqlErrorOf;

// Returns a string that owns its text, so the statement can end with this function. An error
// thrown by Prepare is not caught here, so a form that stops parsing fails its test through the
// exception, not through a mismatch.
std::string Parse(std::string_view text) {
    // The braces in QueryDatabase{} matter: with QueryDatabase() this line would declare a
    // function named statement, and the calls below would not compile.
    TQueryStatement statement(QueryDatabase{});
    // The start offset is a variable, not a literal, since its value is of interest after the
    // call, as PrepareSafely shows. Offsets count from zero, the first character.
    int position = 0;
    statement.Prepare(text, position);
    return DumpStatement(statement);
}

// A row pairs a text with its exact dump, spacing included, so a change to the dump format has to
// be carried into the rows that show it. StatementMutator draws from the same array, so the number
// and order of rows also decide which statements it generates.
struct FormCase {
    // Some rows depend on where a word stands. In FROM T FULL JOIN U the word FULL becomes the
    // correlation name of T and the join a plain one. NOJOINOPTIMIZE right after a table name is
    // taken as a name too, while after a WHERE condition it is an option. A table given as a path
    // gets a default correlation name without directory and extension, so data/cust.dat becomes
    // cust.
    const char* text;
    // Source numbers follow the text, but the listing order can differ: T RIGHT JOIN U prints U#2
    // before T#1. ON conditions land in WHERE, combined with AND when there are several. CHAR
    // comes out one above the declared length, so CHAR(20) gives CHAR/21, while BYTES(5) stays
    // BYTES/5. Column defaults and limits print as quoted strings, so DEFAULT 5 becomes DEFAULT
    // '5'. An INSERT without a column list shows (*).
    const char* dump;
};

// Every statement form of the dialect, with the tree it parses to: clauses in
// statement order, expressions as (operator operands...), sources as
// NAME AS CORRELATION#number, sub-selects as further queries #2, #3...
const FormCase kForms[] = {
    {"SELECT * FROM T", "SELECT [*] FROM T AS T#1"},
    {"SELECT ALL A, B FROM T", "SELECT [A, B] FROM T AS T#1"},
    {"SELECT DISTINCT A AS X, B Y, C \"Z\", D [W W] FROM T",
     "SELECT DISTINCT [A AS X, B AS Y, C AS Z, D AS W W] FROM T AS T#1"},
    {"SELECT A AS T.X FROM T", "SELECT [A AS X] FROM T AS T#1"},
    {"SELECT T.A, T.* FROM \"data/cust.dat\"", "SELECT [T.A, T.*] FROM data/cust.dat AS cust#1"},
    {"SELECT COUNT(*), SUM(N), AVG(T.N), MIN(N + 1), MAX(N) FROM T",
     "SELECT [(COUNT *), (SUM N), (AVG T.N), (MIN (+ N 1)), (MAX N)] FROM T AS T#1"},
    {"SELECT A || 'x', N * 2 + 1 FROM T", "SELECT [(|| A 'x'), (+ (* N 2) 1)] FROM T AS T#1"},
    {"SELECT A INTO R FROM T", "SELECT [A] INTO R FROM T AS T#1"},
    {"SELECT A INTO MEMORY \"R\" FROM MEMORY T", "SELECT [A] INTO MEMORY R FROM MEMORY T AS T#1"},
    {"SELECT A FROM T AS X, U Y, V", "SELECT [A] FROM T AS X#1, U AS Y#2, V AS V#3"},
    {"SELECT A FROM T JOIN U ON T.A = U.A",
     "SELECT [A] FROM T AS T#1, JOIN U AS U#2 WHERE (= T.A U.A)"},
    {"SELECT A FROM T INNER JOIN U ON T.A = U.A LEFT OUTER JOIN V ON U.B = V.B",
     "SELECT [A] FROM T AS T#1, JOIN U AS U#2, LEFT JOIN V AS V#3 WHERE (AND (= T.A U.A) (= U.B "
     "V.B))"},
    {"SELECT A FROM T LEFT JOIN U ON T.A = U.A AND U.B > 1",
     "SELECT [A] FROM T AS T#1, LEFT JOIN U AS U#2 WHERE (AND (= T.A U.A) (> U.B 1))"},
    {"SELECT A FROM T RIGHT JOIN U ON T.A = U.A",
     "SELECT [A] FROM RIGHT JOIN U AS U#2, T AS T#1 WHERE (= T.A U.A)"},
    {"SELECT A FROM T RIGHT OUTER JOIN U B ON T.A = B.A",
     "SELECT [A] FROM RIGHT JOIN U AS B#2, T AS T#1 WHERE (= T.A B.A)"},
    {"SELECT A FROM T WHERE A = 1 AND B LIKE 'x%' OR C IS NULL",
     "SELECT [A] FROM T AS T#1 WHERE (OR (AND (= A 1) (LIKE B 'x%')) (IS NULL C NULL))"},
    {"SELECT A FROM T WHERE A BETWEEN ? AND ? AND B IN (1, 2)",
     "SELECT [A] FROM T AS T#1 WHERE (AND (BETWEEN A ? ?) (IN B 1 2))"},
    {"SELECT A FROM T WHERE A IN (SELECT B FROM U WHERE C = ?)",
     "SELECT [A] FROM T AS T#1 WHERE (IN A (SELECT))\n#2 SELECT [B] FROM U AS U#1 WHERE (= C ?)"},
    {"SELECT A FROM T WHERE A NOT IN (SELECT B FROM U)",
     "SELECT [A] FROM T AS T#1 WHERE (IN A (SELECT))\n#2 SELECT [B] FROM U AS U#1"},
    {"SELECT A FROM T ORDER BY A, B ASC, T.C DESC, 2 DESCENDING NOCASE",
     "SELECT [A] FROM T AS T#1 ORDER BY A, B, T.C DESC, 2 DESC NOCASE"},
    {"SELECT A FROM T WITH LOCKS", "SELECT [A] FROM T AS T#1 WITH LOCKS"},
    {"SELECT A FROM T WHERE A = 1 NOJOINOPTIMIZE",
     "SELECT [A] FROM T AS T#1 WHERE (= A 1) NOJOINOPTIMIZE"},
    {"SELECT A FROM T NOJOINOPTIMIZE", "SELECT [A] FROM T AS NOJOINOPTIMIZE#1"},
    {"SELECT A FROM T;", "SELECT [A] FROM T AS T#1"},
    {"INSERT INTO T VALUES (1, 'a', NULL)", "INSERT INTO T AS T#1 (*) VALUES (1, 'a', NULL)"},
    {"INSERT INTO T X (A, \"B\", T.C) VALUES (?, ? + 1, 'x')",
     "INSERT INTO T AS X#1 (A, B, T.C) VALUES (?, (+ ? 1), 'x')"},
    {"INSERT INTO MEMORY T (A) SELECT B FROM U WHERE C = 1 NOAUTOINC COMMIT INTERVAL 100",
     "INSERT INTO MEMORY T AS T#1 (A) SELECT #2 NOAUTOINC COMMIT 100\n#2 SELECT [B] FROM U AS U#1 "
     "WHERE (= C 1)"},
    {"INSERT INTO T SELECT * FROM U COMMIT INTERVAL 5",
     "INSERT INTO T AS T#1 (*) SELECT #2 COMMIT 5\n#2 SELECT [*] FROM U AS U#1"},
    {"UPDATE T SET A = 1, \"B\" = B + 1 WHERE C = ?",
     "UPDATE T AS T#1 SET A = 1, B = (+ B 1) WHERE (= C ?)"},
    {"UPDATE MEMORY T AS X SET X.A = 'a' NOAUTOINC COMMIT INTERVAL +3",
     "UPDATE MEMORY T AS X#1 SET X.A = 'a' NOAUTOINC COMMIT 3"},
    {"UPDATE T X SET A = NULL", "UPDATE T AS X#1 SET A = NULL"},
    {"DELETE FROM T", "DELETE FROM T AS T#1"},
    {"DELETE FROM T AS X WHERE X.A = 1 COMMIT INTERVAL 10",
     "DELETE FROM T AS X#1 WHERE (= X.A 1) COMMIT 10"},
    {"DELETE FROM MEMORY T Y WHERE A IN (SELECT B FROM U)",
     "DELETE FROM MEMORY T AS Y#1 WHERE (IN A (SELECT))\n#2 SELECT [B] FROM U AS U#1"},
    {"CREATE TABLE T (A INTEGER, B CHAR(20), C DECIMAL(10,2), D FLOAT, E MONEY, F DATE, G TIME, H "
     "TIMESTAMP, I BOOLEAN, J SMALLINT, K WORD, L AUTOINC, M BYTES, N BYTES(5), O BLOB(0,1), P "
     "VARCHAR(3), Q NUMERIC(8,2), R INT, S CHARACTER(1))",
     "CREATE TABLE T (A INT/4, B CHAR/21, C BCD/8,2, D FLOAT/8, E FLOAT:21/8, F DATE/4, G TIME/4, "
     "H TIMESTAMP/8, I BOOLEAN/2, J SMALLINT/2, K WORD/2, L INT:29/4, M BYTES/10, N BYTES/5, O "
     "BLOB:22/0, P CHAR/4, Q FLOAT/8,2, R INT/4, S CHAR/2)"},
    {"CREATE TABLE MEMORY T (A INT, B CHAR(10) PRIMARY KEY (A, \"B\") COMPRESS FULL)",
     "CREATE TABLE MEMORY T (A INT/4, B CHAR/11, PRIMARY KEY (A, B) COMPRESS 3)"},
    {"CREATE TABLE T (A INT, ASC PRIMARY KEY (A) COMPRESS TRAILBYTE)",
     "CREATE TABLE T (A INT/4, PRIMARY KEY (A) COMPRESS 2)"},
    {"CREATE INDEX I ON T (A)", "CREATE INDEX I (A) ON T"},
    {"CREATE UNIQUE DESC NOCASE INDEX \"Idx 2\" ON MEMORY T (A, \"B\") COMPRESS NONE",
     "CREATE UNIQUE DESC NOCASE INDEX Idx 2 (A, B) ON MEMORY T"},
    {"CREATE ASCENDING INDEX I ON T (A)", "CREATE INDEX I (A) ON T"},
    {"ALTER TABLE T ADD C INT, ADD COLUMN D CHAR(5) AT 1 DESCRIPTION 'dd' NOT NULL DEFAULT 'x' MIN "
     "'a' MAX 'z' CHARCASE UPPER, DROP B, DROP COLUMN E",
     "ALTER TABLE T (ADD C INT/4, ADD D CHAR/6 AT 1 DESCRIPTION 'dd' NOT NULL DEFAULT 'x' MIN 'a' "
     "MAX 'z' CHARCASE 2, DROP B, DROP E)"},
    {"ALTER TABLE T REDEFINE A CHAR(10), REDEFINE COLUMN B NEWB, REDEFINE C NEWC INT AT 2",
     "ALTER TABLE T (REDEFINE A CHAR/11, REDEFINE B->NEWB, REDEFINE C->NEWC INT/4 AT 2)"},
    {"ALTER TABLE MEMORY T ADD PRIMARY KEY (A), REDEFINE UNIQUE PRIMARY KEY (B), DROP PRIMARY KEY, "
     "DROP CONSTRAINT X PRIMARY KEY",
     "ALTER TABLE MEMORY T (ADD PRIMARY KEY (A), REDEFINE UNIQUE PRIMARY KEY (B), DROP PRIMARY "
     "KEY, DROP PRIMARY KEY)"},
    {"ALTER TABLE T DESCRIPTION 'new' LAST AUTOINC 100 NOBACKUP",
     "ALTER TABLE T () DESCRIPTION 'new' LAST 100 NOBACKUP"},
    {"ALTER TABLE T REDEFINE A NOBACKUP", "ALTER TABLE T (REDEFINE A) NOBACKUP"},
    {"DROP TABLE T", "DROP TABLE T"},
    {"DROP TABLE MEMORY \"T.DAT\"", "DROP TABLE MEMORY T.DAT"},
    {"DROP INDEX T.I", "DROP INDEX T . I"},
    {"DROP INDEX MEMORY \"dir/T.DAT\".PRIMARY", "DROP INDEX MEMORY dir/T.DAT . PRIMARY"},
    {"SELECT A FROM T FULL JOIN U ON T.A = U.A",
     "SELECT [A] FROM T AS FULL#1, JOIN U AS U#2 WHERE (= T.A U.A)"},
    {"SELECT A, COUNT(*) FROM T GROUP BY A, T.B, 3 HAVING COUNT(*) > 1",
     "SELECT [A, (COUNT *)] FROM T AS T#1 GROUP BY A, T.B, 3 HAVING (> (COUNT *) 1)"},
    {"SELECT A INTO R FROM T X LANGUAGE 'German (Standard)' SORT 'German Phone Book Order' "
     "ENCRYPTED WITH 'pw'",
     "SELECT [A] INTO R FROM T AS X#1 LANGUAGE 1031 SORT 1 ENCRYPTED 'pw'"},
    {"CREATE TABLE \"x/T.dat\" (A INT DESCRIPTION 'the a' NOT NULL DEFAULT 5 MIN -1 MAXIMUM 10, B "
     "CHAR(5) CHARCASE UPPER, \"C\" CHAR(2) CHARCASE LOWER, D CHAR(2) MINIMUM 'a' MAX 'z' CHARCASE "
     "NOCHANGE)",
     "CREATE TABLE x/T.dat (A INT/4 DESCRIPTION 'the a' NOT NULL DEFAULT '5' MIN '-1' MAX '10', B "
     "CHAR/6 CHARCASE 2, C CHAR/3 CHARCASE 1, D CHAR/3 MIN 'a' MAX 'z' CHARCASE 0)"},
    {"CREATE TABLE T (A INT, CONSTRAINT PK UNIQUE DESC NOCASE PRIMARY KEY (A) COMPRESS DUPBYTE "
     "DESCRIPTION 'd' BLOB BLOCK SIZE 1024 LANGUAGE 'German (Standard)' SORT 'Default Order' "
     "ENCRYPTED WITH 'pw' USER MAJOR VERSION 2 USER MINOR VERSION 3)",
     "CREATE TABLE T (A INT/4, UNIQUE DESC NOCASE PRIMARY KEY (A) COMPRESS 1) DESCRIPTION 'd' "
     "BLOCK 1024 LANGUAGE 1031 SORT 0 ENCRYPTED 'pw' MAJOR 2 MINOR 3"},
    {"/* comment */ select a from t where a = 1 order by a",
     "SELECT [a] FROM t AS t#1 WHERE (= a 1) ORDER BY a"},
    {"SELECT A FROM T ; ", "SELECT [A] FROM T AS T#1"},
};

// The leading colons name GoogleTest's global namespace. Inside lks::sql a bare testing can
// resolve to a nested namespace of the same name, such as the one the using declarations above
// draw on.
class StatementForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(StatementForms, ParseToTheirTree) {
    // Parse returns a std::string, so EXPECT_EQ compares characters even though the expected side
    // is a const char*; two const char* operands would compare addresses. The text is added to the
    // message because the test name carries only a row index.
    EXPECT_EQ(Parse(GetParam().text), GetParam().dump) << GetParam().text;
}
// ValuesIn takes the row count from the array, so a new row needs no other registration. The
// zero-based row index ends the test name, and a row inserted in the middle renumbers those after
// it, which matters for filters that select tests by index.
INSTANTIATE_TEST_SUITE_P(Dialect, StatementForms, ::testing::ValuesIn(kForms));

// A row holds only if both message and offset match. Messages are compared whole, spacing
// included, so rewording one in the parser means changing each row that quotes it.
struct ErrorCase {
    // The token that fails is not always the one that was mistyped. In SELECT A FORM T the word
    // FORM is taken as the name of column A, so FROM is missed only at T, offset 14. In UPDATE T
    // AS SET A = 1 the word SET becomes the correlation name, and parsing stops at A, offset 16.
    const char* text;
    // Errors inside an expression or a column definition carry a suffix naming the clause. ON and
    // WHERE conditions share one label, so a sub-select in an ON condition is reported as being in
    // the WHERE or JOIN clause.
    const char* message;
    // Counted from zero. When the text runs out, the offset equals its length: SELECT A FROM T
    // WHERE has 21 characters and fails at 21. A value that is read first and checked afterwards
    // reports the place reached by then. In the row with COMMIT INTERVAL 0 the zero stands at 41
    // and the offset is 42; for CHAR(251) it is 27, one past the parenthesis that closes the type.
    // An unclosed quote is reported where it opens.
    int position;  // of the offending token
};

// Every syntax message, raised at the token it names.
const ErrorCase kErrors[] = {
    {"GRANT ALL ON T",
     "SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, or DROP keyword expected, instead found "
     "'GRANT'",
     0},  // GRANT ALL ON T
    {"CREATE VIEW V", "TABLE or INDEX keyword expected, instead found 'VIEW'", 7},       // VIEW V
    {"DROP VIEW V", "TABLE or INDEX keyword expected, instead found 'VIEW'", 5},         // VIEW V
    {"ALTER INDEX I", "TABLE keyword expected, instead found 'INDEX'", 6},               // INDEX I
    {"SELECT A FROM T U V", "End of SELECT statement expected, instead found 'V'", 18},  // V
    {"INSERT INTO T VALUES (1) X", "End of INSERT statement expected, instead found 'X'", 25},  // X
    {"UPDATE T SET A = 1 X", "End of UPDATE statement expected, instead found 'X'", 19},        // X
    {"DELETE FROM T X Y", "End of DELETE statement expected, instead found 'Y'", 16},           // Y
    {"CREATE TABLE T (A INT) X", "End of CREATE TABLE statement expected, instead found 'X'",
     23},  // X
    {"CREATE INDEX I ON T (A) X", "End of CREATE INDEX statement expected, instead found 'X'",
     24},  // X
    {"ALTER TABLE T RENAME U", "End of ALTER TABLE statement expected, instead found 'RENAME'",
     14},                                                                               // RENAME U
    {"DROP TABLE T U", "End of DROP TABLE statement expected, instead found 'U'", 13},  // U
    {"DROP INDEX T.I X", "End of DROP INDEX statement expected, instead found 'X'", 15},  // X
    {"SELECT A AS , B FROM T", "Symbol or string expected after AS keyword, instead found ','",
     12},  // , B FROM T
    {"SELECT A X.(B) FROM T",
     "Symbol or string expected after table correlation name, instead found '('",
     11},  // (B) FROM T
    {"SELECT A INTO MEMORY 5 FROM T",
     "Result table name expected in INTO MEMORY clause, instead found '5'", 21},  // 5 FROM T
    {"SELECT A INTO (R) FROM T", "Result table name expected in INTO clause, instead found '('",
     14},                                                                 // (R) FROM T
    {"SELECT A FORM T", "FROM keyword expected, instead found 'T'", 14},  // T
    {"SELECT A FROM (T)", "Table name expected after FROM keyword, instead found '('", 14},  // (T)
    {"SELECT A FROM T, U, T", "Duplicate table correlation name 'T' found in source tables", 21},
    {"SELECT A FROM T AS 5", "Symbol or string expected after AS keyword, instead found '5'",
     19},  // 5
    {"SELECT A FROM T INNER U ON T.A = U.A",
     "JOIN keyword expected after INNER keyword, instead found 'U'", 22},  // U ON T.A = U.A
    {"SELECT A FROM T LEFT OUTER U ON T.A = U.A",
     "JOIN keyword expected after LEFT or OUTER keyword, instead found 'U'", 27},  // U ON T.A = U.A
    {"SELECT A FROM T RIGHT U ON T.A = U.A",
     "JOIN keyword expected after RIGHT or OUTER keyword, instead found 'U'",
     22},  // U ON T.A = U.A
    {"SELECT A FROM T JOIN U ON T.A = U.A FULL JOIN V ON T.A = V.A",
     "Full outer joins are currently not supported in SQL SELECT statements",
     36},  // FULL JOIN V ON T.A = V.A
    {"SELECT A FROM T JOIN 5 ON T.A = 5",
     "Table name expected after JOIN keyword, instead found '5'", 21},  // 5 ON T.A = 5
    {"SELECT A FROM T JOIN U WHERE T.A = U.A",
     "ON keyword expected in JOIN clause, instead found 'T'", 29},  // T.A = U.A
    {"SELECT A FROM T JOIN T ON T.A = T.A",
     "Duplicate table correlation name 'T' found in source tables", 23},  // ON T.A = T.A
    {"SELECT A FROM T GROUP A", "BY keyword expected after GROUP keyword, instead found 'A'",
     22},  // A
    {"SELECT A FROM T GROUP BY (A)",
     "Column name or column number expected in GROUP BY clause, instead found '('", 25},  // (A)
    {"SELECT A FROM T ORDER A", "BY keyword expected after ORDER keyword, instead found 'A'",
     22},  // A
    {"SELECT A FROM T ORDER BY 1.5",
     "Column name or column number expected in ORDER BY clause, instead found '1.5'", 25},  // 1.5
    {"SELECT A FROM T WITH NOLOCKS",
     "LOCKS keyword expected after WITH keyword, instead found 'NOLOCKS'", 21},  // NOLOCKS
    {"SELECT A INTO R FROM T X LANGUAGE 'Klingon'",
     "Invalid language constant 'Klingon' specified after LANGUAGE keyword", 34},  // 'Klingon'
    {"SELECT A INTO R FROM T X LANGUAGE 'English (USA)' SORT 'German Phone Book Order'",
     "Invalid sort constant 'German Phone Book Order' specified after SORT keyword",
     55},  // 'German Phone Book Order'
    {"SELECT A INTO R FROM T X ENCRYPTED 'pw'",
     "WITH keyword expected after ENCRYPTED keyword, instead found 'pw'", 35},  // 'pw'
    {"INSERT T VALUES (1)", "INTO keyword expected, instead found 'T'", 7},     // T VALUES (1)
    {"INSERT INTO (A) VALUES (1)", "Table name expected after INTO clause, instead found '('",
     12},  // (A) VALUES (1)
    {"INSERT INTO MEMORY (A) VALUES (1)",
     "Table name expected after INTO keyword, instead found '('", 19},  // (A) VALUES (1)
    {"INSERT INTO T (A B) VALUES (1)",
     "Right parentheses expected after list of table columns, instead found 'B'",
     17},  // B) VALUES (1)
    {"INSERT INTO T VALUES 1", "Left parentheses expected after VALUES keyword, instead found '1'",
     21},  // 1
    {"INSERT INTO T VALUES (1 2)",
     "Right parentheses expected after list of values, instead found '2'", 24},  // 2)
    {"INSERT INTO T (A) VALUE (1)", "VALUES or SELECT  keyword expected, instead found 'VALUE'",
     18},  // VALUE (1)
    {"INSERT INTO T VALUES (1) COMMIT 5",
     "INTERVAL keyword expected after COMMIT keyword, instead found '5'", 32},  // 5
    {"INSERT INTO T VALUES (1) COMMIT INTERVAL 0",
     "COMMIT INTERVAL specified (0) is invalid, it must be greater than 0", 42},
    {"DELETE FROM T COMMIT INTERVAL -5",
     "COMMIT INTERVAL specified (-5) is invalid, it must be greater than 0", 32},
    {"UPDATE (T) SET A = 1", "Table name expected, instead found '('", 7},          // (T) SET A = 1
    {"UPDATE MEMORY (T) SET A = 1", "Table name expected, instead found '('", 14},  // (T) SET A = 1
    {"UPDATE T AS SET A = 1", "SET keyword expected, instead found 'A'", 16},       // A = 1
    {"UPDATE T X A = 1", "SET keyword expected, instead found 'A'", 11},            // A = 1
    {"UPDATE T SET A 1", "Assignment (=) operator expected after column name, instead found '1'",
     15},                                                               // 1
    {"DELETE T", "FROM keyword expected, instead found 'T'", 7},        // T
    {"DELETE FROM (T)", "Table name expected, instead found '('", 12},  // (T)
    {"CREATE TABLE (A INT)", "Table name expected after CREATE TABLE keywords, instead found '('",
     13},                                                                           // (A INT)
    {"CREATE TABLE MEMORY (A INT)", "Table name expected, instead found '('", 20},  // (A INT)
    {"CREATE TABLE T A INT",
     "Left parentheses expected before list of table columns, instead found 'A'", 15},  // A INT
    {"CREATE TABLE T (A INT NOT EMPTY)",
     "NULL keyword expected after NOT keyword, instead found 'EMPTY'", 26},  // EMPTY)
    {"CREATE TABLE T (A CHAR(5) CHARCASE TITLE)",
     "UPPER, LOWER, or NOCHANGE keyword expected after CHARCASE keyword, instead found 'TITLE'",
     35},  // TITLE)
    {"CREATE TABLE T (A INT, UNIQUE KEY (A))", "PRIMARY keyword expected, instead found 'KEY'",
     30},  // KEY (A))
    {"CREATE TABLE T (A INT, PRIMARY (A))",
     "KEY keyword expected after PRIMARY keyword, instead found '('", 31},  // (A))
    {"CREATE TABLE T (A INT, PRIMARY KEY A)",
     "Left parentheses expected after KEY keyword, instead found 'A'", 35},  // A)
    {"CREATE TABLE T (A INT, PRIMARY KEY (A B))",
     "Right parentheses expected after primary key clause, instead found 'B'", 38},  // B))
    {"CREATE TABLE T (A INT, PRIMARY KEY (A) COMPRESS MAX)",
     "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead found "
     "'MAX'",
     48},  // MAX)
    {"CREATE TABLE T (A INT B INT)",
     "Right parentheses expected after CREATE TABLE statement, instead found 'B'", 22},  // B INT)
    {"CREATE TABLE T (A INT BLOB SIZE 512)",
     "BLOCK keyword expected after BLOB keyword, instead found 'SIZE'", 27},  // SIZE 512)
    {"CREATE TABLE T (A INT BLOB BLOCK 512)",
     "SIZE keyword expected after BLOCK keyword, instead found '512'", 33},  // 512)
    {"CREATE TABLE T (A INT USER VERSION 2)",
     "MAJOR keyword expected after USER keyword, instead found 'VERSION'", 27},  // VERSION 2)
    {"CREATE TABLE T (A INT USER MAJOR 2)",
     "VERSION keyword expected after MAJOR keyword, instead found '2'", 33},  // 2)
    {"CREATE TABLE T (A INT USER MAJOR VERSION 2 USER VERSION 3)",
     "MINOR keyword expected after USER keyword, instead found 'VERSION'", 48},  // VERSION 3)
    {"CREATE TABLE T (A INT USER MAJOR VERSION 2 USER MINOR 3)",
     "VERSION keyword expected after MINOR keyword, instead found '3'", 54},  // 3)
    {"CREATE TABLE T (A STRING)",
     "SQL data type keyword expected, instead found 'STRING' in table column", 18},  // STRING)
    {"CREATE TABLE T (A CHAR(251))",
     "Length argument must be an integer greater than 0 and less than or equal to 250 in table "
     "column",
     27},  // )
    {"CREATE TABLE T (A CHAR(0))",
     "Length argument must be an integer greater than 0 and less than or equal to 250 in table "
     "column",
     25},  // )
    {"CREATE TABLE T (A BLOB(0, 4))",
     "BLOB type argument must be an integer equal to 1,2,3,5, or 7 in table column", 28},  // )
    {"CREATE TABLE T (A DECIMAL(10, 5))",
     "Scale argument must be an integer less than or equal to 4 for the BCD data type table column",
     32},  // )
    {"CREATE TABLE T (A CHAR)",
     "Left parentheses expected after CHARACTER or CHAR data type, instead found ')' in table "
     "column",
     22},  // )
    {"CREATE UNIQUE KEY I ON T (A)", "INDEX keyword expected, instead found 'KEY'",
     14},  // KEY I ON T (A)
    {"CREATE INDEX (A) ON T", "Index name expected after INDEX keyword, instead found '('",
     13},  // (A) ON T
    {"CREATE INDEX I T (A)", "ON keyword expected after index name, instead found 'T'",
     15},  // T (A)
    {"CREATE INDEX I ON (A)", "Table name expected after ON keyword, instead found '('",
     18},                                                                            // (A)
    {"CREATE INDEX I ON MEMORY (A)", "Table name expected, instead found '('", 25},  // (A)
    {"CREATE INDEX I ON T A", "Left parentheses expected after KEY keyword, instead found 'A'",
     20},  // A
    {"CREATE INDEX I ON T (A B)",
     "Right parentheses expected after primary key clause, instead found 'B'", 23},  // B)
    {"CREATE INDEX I ON T (A) COMPRESS SOME",
     "FULL, DUPBYTE, TRAILBYTE, or NONE keyword expected after COMPRESS keyword, instead found "
     "'SOME'",
     33},  // SOME
    {"ALTER TABLE (T) ADD A INT",
     "Table name expected after ALTER TABLE keywords, instead found '('", 12},  // (T) ADD A INT
    {"ALTER TABLE MEMORY (T) ADD A INT", "Table name expected, instead found '('",
     19},  // (T) ADD A INT
    {"ALTER TABLE T ADD A", "SQL data type keyword expected, instead found '' in table column", 19},
    {"ALTER TABLE T DROP CONSTRAINT X KEY", "PRIMARY keyword expected, instead found 'KEY'",
     32},  // KEY
    {"ALTER TABLE T DROP PRIMARY (A)",
     "KEY keyword expected after PRIMARY keyword, instead found '('", 27},  // (A)
    {"ALTER TABLE T LAST VALUE 5",
     "AUTOINC keyword expected after LAST keyword, instead found 'VALUE'", 19},  // VALUE 5
    {"DROP TABLE (T)", "Table name expected after TABLE keyword, instead found '('", 11},  // (T)
    {"DROP TABLE MEMORY (T)", "Table name expected, instead found '('", 18},               // (T)
    {"DROP INDEX (T).I", "Table name expected after INDEX keyword, instead found '('",
     11},                                                                   // (T).I
    {"DROP INDEX MEMORY 5", "Table name expected, instead found '5'", 18},  // 5
    {"DROP INDEX T", "Index name expected after table name in 'T'", 12},
    {"SELECT , A FROM T", "Source column expression is empty", 7},         // , A FROM T
    {"INSERT INTO T (, A) VALUES (1)", "Table column name is empty", 15},  // , A) VALUES (1)
    {"INSERT INTO T VALUES ()", "Value expression is empty", 22},          // )
    {"ALTER TABLE T ADD A INT AT", "column position is empty", 26},
    {"CREATE INDEX I ON T ()", "Index column name is empty", 21},                // )
    {"CREATE TABLE T (A INT BLOB BLOCK SIZE)", "BLOB block size is empty", 37},  // )
    {"ALTER TABLE T LAST AUTOINC", "Next auto-increment number is empty", 26},
    {"DELETE FROM T COMMIT INTERVAL", "Commit interval is empty", 29},
    {"CREATE TABLE T (A INT USER MAJOR VERSION)", "User version number is empty", 40},  // )
    {"SELECT A FROM T WHERE", "WHERE or JOIN clause is empty", 21},
    {"SELECT A FROM T GROUP BY A HAVING", "HAVING clause is empty", 33},
    {"SELECT A FROM T JOIN U ON", "WHERE or JOIN clause is empty", 25},
    {"SELECT SUM(MAX(A)) FROM T", "Aggregate functions cannot be nested", 19},  // FROM T
    {"SELECT SUM(A) + 1 FROM T", "Aggregate functions cannot be used within expressions",
     18},  // FROM T
    {"SELECT A FROM T WHERE A = 'x", "Missing single quote after 'x' in WHERE or JOIN clause",
     26},  // 'x
    {"SELECT A FROM T WHERE [A = 1", "Missing right bracket after 'A = 1' in SQL statement",
     22},  // [A = 1
    {"SELECT A FROM T /* open", "Missing ending comment slash and asterisk in SQL statement",
     14},  // T /* open
    {"SELECT A FROM T WHERE A IN (SELECT B FROM U X Y)",
     "Expected right parentheses after IN operator, instead found 'Y' in WHERE or JOIN clause",
     46},  // Y)
    {"SELECT A, ? FROM T", "Parameters are not allowed in source column expression",
     10},  // ? FROM T
    {"SELECT A FROM T JOIN U ON T.A IN (SELECT B FROM V)",
     "Sub-select queries are not allowed in WHERE or JOIN clause", 34},  // SELECT B FROM V)
    {"SELECT A FROM T WHERE A =", "Unknown or unexpected symbol '' found in WHERE or JOIN clause",
     25},
    {"UPDATE T SET A = (SELECT B FROM U)",
     "Right parentheses expected, instead found 'B' in value expression", 25},  // B FROM U)
};

class SyntaxMessages : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SyntaxMessages, NameTheOffendingToken) {
    // The statement lives outside the lambda, which captures it by reference, because
    // FailurePosition is read from the same object after the error has been thrown and handled.
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    // This has to come before the position check, since it is the failing Prepare that gives
    // FailurePosition its meaning. EXPECT lets the test go on after a wrong message, so one run
    // shows both mismatches.
    EXPECT_EQ(SqlErrorOf([&] { statement.Prepare(GetParam().text, position); }), GetParam().message)
        << GetParam().text;
    EXPECT_EQ(statement.FailurePosition(), GetParam().position) << GetParam().text;
}
// The row index ends the test name here too: the GRANT row runs as
// Dialect/SyntaxMessages.NameTheOffendingToken/0.
INSTANTIATE_TEST_SUITE_P(Dialect, SyntaxMessages, ::testing::ValuesIn(kErrors));

// ---- Generated statements ----

// The tokens of a statement text, roughly as the scanner splits them.
std::vector<std::string> SplitTokens(const std::string& text) {
    // Alternatives are tried from left to right. Quoted and bracketed forms come first and keep
    // their inner spaces, so 'German (Standard)' stays one token. A quote or bracket that is not
    // closed matches none of them and falls through to \S as a single character. \S also takes
    // operators one character at a time, so || yields two tokens. Being static, the regex is built
    // once, not on each call.
    static const std::regex kToken(
        R"('[^']*'|"[^"]*"|\[[^\]]*\]|[A-Za-z_][A-Za-z0-9_]*|[0-9]+(\.[0-9]+)?|\S)");
    std::vector<std::string> tokens;
    // White space outside quotes and brackets matches no alternative and is skipped, so T.A = 1
    // gives the five tokens T . A = 1. The iterator refers to both text and kToken, which outlive
    // the loop; a default-constructed iterator marks the end.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kToken);
         it != std::sregex_iterator(); ++it)
        tokens.push_back(it->str());
    return tokens;
}

// Near-valid statements: the dialect's forms with tokens dropped, doubled,
// swapped, replaced or added, or the text cut short.
class StatementMutator {
  public:
    // With the same seed and unchanged tables, two mutators produce the same statements in the
    // same order.
    explicit StatementMutator(unsigned seed) : random_(seed) {}

    // Picks a form, splits it, changes the token list and joins it again. Each call moves the
    // random engine on, so a statement depends on the calls before it. To replay a failure, use
    // the text printed with it or run the sequence from its start.
    std::string Next() {
        const FormCase& seed = kForms[Pick(std::size(kForms))];
        std::vector<std::string> tokens = SplitTokens(seed.text);
        // Pick(3) gives 0, 1 or 2, hence one to three changes. A change can turn out to have no
        // effect, so some results are still the seed form with different spacing.
        const int changes = 1 + static_cast<int>(Pick(3));
        // The shortest forms, such as DELETE FROM T, have three tokens, so three drops can empty
        // the list. Mutate needs at least one token, which is why emptiness is tested before each
        // round.
        for (int i = 0; i < changes && !tokens.empty(); ++i) Mutate(tokens);
        std::string text;
        // The space after each token keeps neighbours from merging: without it SELECT and A would
        // read as SELECTA. It also pulls apart what the seed wrote together, so T.A becomes T . A
        // and || becomes two separate bars.
        for (const std::string& token : tokens) text += token + " ";
        // About one text in eight is cut. Pick returns at most size - 1, so at least the last
        // character goes, and a result of 0 leaves an empty statement. The cut can fall inside a
        // word or a quoted string. The emptiness test is needed because Pick must not be given 0.
        if (Pick(8) == 0 && !text.empty()) text.resize(Pick(text.size()));
        return text;
    }

  private:
    // Returns an index from 0 to n - 1, all equally likely; the distribution includes both of its
    // bounds. n must be at least 1: for 0 the unsigned n - 1 wraps to the largest size_t, and the
    // result would be useless as an index.
    std::size_t Pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }

    // Applies one change in place and needs a non-empty list. Dropping shortens the list by one,
    // doubling and adding lengthen it by one, and swapping and replacing keep its length.
    void Mutate(std::vector<std::string>& tokens) {
        static const char* const kWords[] = {"SELECT",   "FROM",
                                             "WHERE",    "JOIN",
                                             "LEFT",     "RIGHT",
                                             "FULL",     "ON",
                                             "AS",       "INTO",
                                             "MEMORY",   "GROUP",
                                             "ORDER",    "BY",
                                             "HAVING",   "INSERT",
                                             "VALUES",   "UPDATE",
                                             "SET",      "DELETE",
                                             "CREATE",   "ALTER",
                                             "DROP",     "TABLE",
                                             "INDEX",    "PRIMARY",
                                             "KEY",      "UNIQUE",
                                             "ADD",      "REDEFINE",
                                             "COLUMN",   "AT",
                                             "NOT",      "NULL",
                                             "DEFAULT",  "CHAR",
                                             "INT",      "BLOB",
                                             "DECIMAL",  "COMMIT",
                                             "INTERVAL", "LAST",
                                             "AUTOINC",  "USER",
                                             "MAJOR",    "MINOR",
                                             "VERSION",  "LANGUAGE",
                                             "SORT",     "ENCRYPTED",
                                             "WITH",     "COMPRESS",
                                             "IN",       "BETWEEN",
                                             "LIKE",     "IS",
                                             "AND",      "OR",
                                             "COUNT",    "SUM",
                                             "(",        ")",
                                             ",",        ".",
                                             ";",        "=",
                                             "?",        "*",
                                             "-",        "+",
                                             "'",        "\"",
                                             "[",        "]",
                                             "/*",       "*/",
                                             "0",        "-1",
                                             "251",      "99999999999",
                                             "1.5",      "'x'",
                                             "#300",     "||",
                                             "<>",       "'German (Standard)'"};
        const std::size_t at = Pick(tokens.size());
        // Five outcomes with equal chance: 0 to 3 have their own case, and default stands for 4.
        switch (Pick(5)) {
            case 0:
                tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case 1:
                // The value inserted is an element of the same vector. Inserting a single element
                // this way is allowed by the standard library even when the vector has to
                // reallocate.
                tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), tokens[at]);
                break;
            case 2:
                // The last token has no right neighbour, so when it is picked the change does
                // nothing. Without the test, at + 1 would index past the end.
                if (at + 1 < tokens.size()) std::swap(tokens[at], tokens[at + 1]);
                break;
            case 3:
                // The draw can hit the word that is already there, which also leaves the statement
                // as it was.
                tokens[at] = kWords[Pick(std::size(kWords))];
                break;
            default:
                // The new word goes in front of the chosen token. Since at is at most size - 1, an
                // addition does not land behind the last token.
                tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at),
                              kWords[Pick(std::size(kWords))]);
                break;
        }
    }

    // One engine serves every choice, so an added, removed or reordered Pick call shifts all the
    // statements that follow. The engine's output is fixed by the C++ standard but the
    // distribution's algorithm is not, so another standard library may generate different
    // statements from the same seed.
    std::mt19937 random_;
};

// Reads the count from the shared token stack. PrepareSafely compares two readings instead of
// expecting zero, so tokens already in use elsewhere do not disturb the check.
std::size_t TokensInUse() {
    return tablestore::TExpTokenStack::Instance().InUseCount();
}

// Prepares the text: it parses or fails with an engine error, and gives
// every token back. True when it parsed.
bool PrepareSafely(std::string_view text) {
    // Taken before the statement exists, so whatever its constructor or Prepare takes from the
    // stack shows up in the difference.
    const std::size_t before = TokensInUse();
    bool parsed = false;
    {
        // The enclosing block ends the statement's life before the tokens are counted again; in
        // the same scope as the last check, tokens it still held would count as lost. The try
        // block sits inside that scope so that the handler can still ask the statement for its
        // failure position.
        TQueryStatement statement(QueryDatabase{});
        int position = 0;
        try {
            statement.Prepare(text, position);
            // Reached only if Prepare did not throw, so a failed parse leaves the flag false.
            parsed = true;
            EXPECT_GE(position, 0) << text;
            // Equality is allowed because a statement may use up the whole text, which leaves the
            // offset one past the last character. The cast avoids comparing a signed with an
            // unsigned number.
            EXPECT_LE(position, static_cast<int>(text.size())) << text;
        } catch (const tablestore::ELksEngineError&) {
            // Only the engine's error type is handled here. An exception of another type leaves
            // the function and fails the test, so the parser cannot pass by throwing something
            // else.
            EXPECT_GE(statement.FailurePosition(), 0) << text;
            EXPECT_LE(statement.FailurePosition(), static_cast<int>(text.size())) << text;
        }
    }
    // Runs after both a successful and a failed parse. Failure is the harder case, since tokens
    // taken before the throw have to be given back as well.
    EXPECT_EQ(TokensInUse(), before) << text;
    return parsed;
}

// Checks no particular tree or message, only the conditions in PrepareSafely, so a change to the
// dialect does not upset this test as long as the share of valid statements stays within the
// bounds at the end.
TEST(GeneratedStatements, NearValidStatementsParseOrFailCleanly) {
    StatementMutator mutator(20261212);
    int parsed = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = mutator.Next();
        if (PrepareSafely(text)) ++parsed;
        // PrepareSafely records failures without throwing, so the loop has to ask for them.
        // Stopping at the first bad statement keeps one fault from printing thousands of texts.
        if (HasFailure()) break;
    }
    // The mutations keep some statements valid, so both paths are walked.
    EXPECT_GT(parsed, 100);
    // With the line above, this asks for at least 101 parsed and at least 101 rejected statements
    // out of 4000. If the loop stopped early, the lower bound can fail too, so the first message
    // reported is the one to follow.
    EXPECT_LT(parsed, 3900);
}

// Random bytes rarely look like SQL, so this mainly exercises the scanner and the first steps of
// the parser, while the mutated forms reach further in.
TEST(GeneratedStatements, ArbitraryBytesFailCleanly) {
    std::mt19937 random(7);
    // The distribution works on int because the standard does not allow uniform_int_distribution
    // with char types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 80);
    for (int i = 0; i < 2000; ++i) {
        // Both bounds are included, so lengths run from 0 to 80 and the empty text can occur. The
        // spaces are placeholders that the next line overwrites.
        std::string text(static_cast<std::size_t>(length(random)), ' ');
        // Covers all 256 byte values. Those above 127 become negative where char is signed, and
        // zero bytes do not end the text, because string and string_view carry their length.
        for (char& c : text) c = static_cast<char>(byte(random));
        // The result is ignored on purpose: either outcome is acceptable, and unlike the test
        // above this one sets no bounds on how many texts parse.
        PrepareSafely(text);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace lks::sql
