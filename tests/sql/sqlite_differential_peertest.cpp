// The SQL engine beside SQLite: random tables with NULLs, duplicates and
// several types are loaded into both, and a generated corpus of queries in
// the subset both dialects share must give the same rows (as multisets, and
// in order where ORDER BY fixes it). LKS_SQL_DIFF_QUERIES sets how many
// queries run (3,000 by default).
//
// Where the dialect differs from SQLite the SQLite side spells out the
// dialect's meaning:
// - comparisons are two-valued: NULL = NULL holds and NULL <> 1 holds
//   ("IS" and "IS NOT"); an order comparison with a NULL fails, except that
//   a NULL string orders as the empty string;
// - LIKE, BETWEEN and IN lists fail for a NULL value, and their NOT forms hold;
// - x IN (SELECT ...) holds for a NULL x when the sub-select gives a NULL;
// - join conditions follow the same rules, so NULL keys join each other.
// A condition of a LEFT JOIN's ON clause that reads only the preserved table
// filters that table before the join; SQLite keeps its rows. The corpus does
// not write such conditions; select_query_test checks the dialect's rows.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sql_support.h"

namespace lks::sql {
namespace {

// Owns an in-memory SQLite database; copying is deleted because two owners would close the same
// handle. Rows must write values as FieldText does, since the test compares the row strings
// themselves.
class SqliteDatabase {
  public:
    SqliteDatabase() { sqlite3_open(":memory:", &db_); }
    ~SqliteDatabase() { sqlite3_close(db_); }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error != nullptr ? error : "?";
            // The message is copied first because SQLite allocated it and sqlite3_free releases
            // it.
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }
    std::vector<std::string> Rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
        std::vector<std::string> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i > 0) row += '|';
                char text[64];
                // SQLite types each value, not each column, so the type is asked anew for every
                // field of every row.
                switch (sqlite3_column_type(statement, i)) {
                    case SQLITE_NULL:
                        row += "NULL";
                        break;
                    case SQLITE_INTEGER:
                        row += std::to_string(sqlite3_column_int64(statement, i));
                        break;
                    case SQLITE_FLOAT:
                        std::snprintf(text, sizeof text, "%.6g",
                                      sqlite3_column_double(statement, i));
                        row += text;
                        break;
                    default:
                        row += reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                        break;
                }
            }
            rows.push_back(std::move(row));
        }
        // sqlite3_close refuses to close a database that still has an unfinalized statement.
        sqlite3_finalize(statement);
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
};

// One text in both dialects.
struct Both {
    std::string engine;
    std::string sqlite;
};

Both operator+(const Both& a, const Both& b) {
    return {a.engine + b.engine, a.sqlite + b.sqlite};
}
Both Same(const std::string& text) {
    return {text, text};
}

struct Table {
    std::string name;
    int rows;
};
// The small counts bound the joins: three tables without a condition give at most 30 x 20 x 12 =
// 7,200 rows.
const Table kTables[] = {{"T1", 30}, {"T2", 20}, {"T3", 12}};
// B is the start of BY, so order comparisons also meet strings that differ only in length. Pick(6)
// here and pick(6) in SetUp rely on the six entries.
const char* const kStrings[] = {"AX", "BY", "CZ", "DA", "EB", "B"};

class QueryGenerator {
  public:
    // A seed repeats the corpus only with the same toolchain: the distribution's results depend on
    // the standard library, and some expressions draw several times in an order C++ leaves open.
    // An added Pick shifts the queries after it.
    explicit QueryGenerator(std::uint32_t seed) : random_(seed) {}

    struct Query {
        Both text;
        bool ordered = false;
    };
    Query Next();

  private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // Draws from the tables that From chose last, so From must have run; an empty list would give
    // Pick an invalid range.
    std::string Alias() {
        return aliases_[static_cast<std::size_t>(Pick(static_cast<int>(aliases_.size())))];
    }
    std::string NumericColumn(const std::string& alias) {
        static const char* const kColumns[] = {"K", "N", "F", "ID", "K"};
        return alias + "." + kColumns[Pick(5)];
    }
    // Fractions only for the float column: the table engine's filters
    // convert a constant to the type of the column it meets.
    std::string NumericConstant(const std::string& column) {
        static const char* const kConstants[] = {"0",  "1",  "2", "3",    "5",
                                                 "-1", "-3", "7", "0.25", "1.5"};
        // The first eight constants are whole numbers. A column ending in ".F" draws from all ten;
        // other text, including a sum in parentheses, gets whole numbers only.
        return kConstants[Pick(column.ends_with(".F") ? 10 : 8)];
    }
    std::string StringConstant() { return std::string("'") + kStrings[Pick(6)] + "'"; }
    // The SQLite side gives 0 or 1 and never NULL, so that an enclosing NOT turns a failed
    // comparison into a true one. a.K < 3 becomes coalesce(a.K < 3, 0); without it a NULL K would
    // stay NULL under NOT and SQLite would drop the row. The text flag makes an order comparison
    // read NULL as ''.
    static Both Compare(const std::string& op, const std::string& a, const std::string& b,
                        bool text) {
        const std::string engine = a + " " + op + " " + b;
        if (op == "=") return {engine, "(" + a + " IS " + b + ")"};
        if (op == "<>") return {engine, "(" + a + " IS NOT " + b + ")"};
        if (text) return {engine, "(coalesce(" + a + ",'') " + op + " coalesce(" + b + ",''))"};
        return {engine, "coalesce(" + a + " " + op + " " + b + ", 0)"};
    }
    std::string Operator() {
        static const char* const kOperators[] = {"=", "<>", "<", ">", "<=", ">="};
        return kOperators[Pick(6)];
    }
    // ON clauses take no sub-selects.
    Both Atom(const std::vector<std::string>& aliases, bool subSelects);
    Both Condition(const std::vector<std::string>& aliases, int depth, bool subSelects = true);
    Both SubSelect(const std::string& value);
    Both From();
    Both Aggregate(const std::string& alias);

    std::mt19937 random_;
    std::vector<std::string> aliases_;
    std::vector<std::string> whereAliases_;  // tables a WHERE may read
};

// Writes IN as EXISTS with IS, so a NULL value matches a NULL in the list, and NOT is exact
// because EXISTS gives 0 or 1. With value a.K, column s.K and limit 0 the SQLite side is EXISTS
// (SELECT 1 FROM T3 s WHERE coalesce(s.N > 0, 0) AND s.K IS a.K). The alias s must differ from a,
// b and c, or it would hide the outer table.
Both QueryGenerator::SubSelect(const std::string& value) {
    const std::string column = "s." + std::string(Pick(2) == 0 ? "K" : "N");
    const std::string limit = std::to_string(Pick(5) - 2);
    const bool negated = Pick(3) == 0;
    Both text;
    text.engine = value + (negated ? " NOT IN " : " IN ") + "(SELECT " + column +
                  " FROM T3 s WHERE s.N > " + limit + ")";
    text.sqlite = std::string(negated ? "NOT " : "") +
                  "EXISTS (SELECT 1 FROM T3 s WHERE coalesce(s.N > " + limit + ", 0) AND " +
                  column + " IS " + value + ")";
    return text;
}

Both QueryGenerator::Atom(const std::vector<std::string>& aliases, bool subSelects) {
    const auto alias = [&] {
        return aliases[static_cast<std::size_t>(Pick(static_cast<int>(aliases.size())))];
    };
    // Cases 9 and up are drawn only when sub-selects are allowed; an ON clause stays within 0 to
    // 8.
    switch (Pick(subSelects ? 11 : 9)) {
        case 0:
        case 1: {
            const std::string column = NumericColumn(alias());
            return Compare(Operator(), column, NumericConstant(column), false);
        }
        case 2:
            return Compare(Operator(), NumericColumn(alias()), NumericColumn(alias()), false);
        case 3:
            return Compare(Operator(), alias() + ".S",
                           Pick(2) == 0 ? StringConstant() : alias() + ".S", true);
        case 4: {
            // SQLite's LIKE ignores ASCII case by default; upper-case patterns and strings keep
            // that from showing.
            static const char* const kPatterns[] = {"'A%'", "'%Y'", "'_Z'", "'B%'", "'%'"};
            const std::string pattern = kPatterns[Pick(5)];
            const std::string column = alias() + ".S";
            // For a NULL string LIKE gives NULL, coalesce turns that into 0 and NOT into 1, so the
            // condition holds as it does in the dialect.
            if (Pick(3) == 0)
                return {column + " NOT LIKE " + pattern,
                        "NOT coalesce(" + column + " LIKE " + pattern + ", 0)"};
            return {column + " LIKE " + pattern,
                    "coalesce(" + column + " LIKE " + pattern + ", 0)"};
        }
        case 5: {
            const std::string column = NumericColumn(alias());
            // The low end runs from -2 to 3 and the high end lies 0 to 3 above it, so the range is
            // never reversed.
            const int low = Pick(6) - 2;
            const std::string range = std::to_string(low) + " AND " + std::to_string(low + Pick(4));
            return {column + " BETWEEN " + range,
                    "coalesce(" + column + " BETWEEN " + range + ", 0)"};
        }
        case 6: {
            const std::string column = NumericColumn(alias());
            const std::string list =
                "(" + std::to_string(Pick(5)) + ", " + std::to_string(Pick(5) - 3) + ", 6)";
            if (Pick(3) == 0)
                return {column + " NOT IN " + list,
                        "NOT coalesce(" + column + " IN " + list + ", 0)"};
            return {column + " IN " + list, "coalesce(" + column + " IN " + list + ", 0)"};
        }
        case 7: {
            const std::string column = Pick(2) == 0 ? alias() + ".S" : NumericColumn(alias());
            return Same(column + (Pick(2) == 0 ? " IS NULL" : " IS NOT NULL"));
        }
        case 8: {
            const std::string a = alias();
            const std::string sum = "(" + a + ".K + " + a + ".N)";
            return Compare(Operator(), sum, NumericConstant(sum), false);
        }
        case 9:
            return Compare(Operator(), alias() + ".N", alias() + ".K", false);
        default:
            return SubSelect(alias() + (Pick(2) == 0 ? ".K" : ".N"));
    }
}

// Builds a random tree: depth 0 always yields an atom, so depth 2 gives at most four. Each AND and
// OR is wrapped in parentheses, so neither parser's precedence comes into play. The plain NOT
// works only because the SQLite text of every atom is 0 or 1.
Both QueryGenerator::Condition(const std::vector<std::string>& aliases, int depth,
                               bool subSelects) {
    if (depth == 0 || Pick(3) == 0) return Atom(aliases, subSelects);
    switch (Pick(5)) {
        case 0:
        case 1:
            return Same("(") + Condition(aliases, depth - 1, subSelects) + Same(" AND ") +
                   Condition(aliases, depth - 1, subSelects) + Same(")");
        case 2:
        case 3:
            return Same("(") + Condition(aliases, depth - 1, subSelects) + Same(" OR ") +
                   Condition(aliases, depth - 1, subSelects) + Same(")");
        default:
            return Same("NOT (") + Condition(aliases, depth - 1, subSelects) + Same(")");
    }
}

// Chooses the tables and sets both alias lists, which Next and its helpers read afterwards. The
// text ends in " WHERE " or " AND " where a condition has to follow; only the single table T1
// leaves that open.
Both QueryGenerator::From() {
    const auto join = [this](const std::string& a, const std::string& b) {
        const std::string column = Pick(3) == 0 ? "N" : "K";
        const std::string op = Pick(4) == 0 ? "<" : "=";
        return Compare(op, a + "." + column, b + "." + column, false);
    };
    switch (Pick(9)) {
        case 0:
        case 1:
            aliases_ = whereAliases_ = {"a"};
            return Same("T1 a");
        case 2:
            aliases_ = whereAliases_ = {"a", "b"};
            return Same("T1 a, T2 b WHERE ") + join("a", "b") + Same(" AND ");
        case 3: {
            aliases_ = whereAliases_ = {"a", "b"};
            Both on = join("a", "b");
            if (Pick(2) == 0) on = on + Same(" AND ") + Condition({"a", "b"}, 1, false);
            return Same("T1 a JOIN T2 b ON ") + on + Same(" WHERE ");
        }
        case 4: {
            aliases_ = whereAliases_ = {"a", "b"};
            Both on = join("a", "b");
            // The extra condition reads b only, because a is the preserved table here; the RIGHT
            // JOIN below swaps the roles and reads a.
            if (Pick(2) == 0) on = on + Same(" AND ") + Condition({"b"}, 1, false);
            // b.N = 1 can stay the same in both dialects: for a NULL b.N SQLite gets NULL, which
            // an ON clause treats as failed, and no NOT encloses it.
            if (Pick(4) == 0) on = Same("(") + on + Same(" OR b.N = 1)");
            return Same("T1 a LEFT JOIN T2 b ON ") + on + Same(" WHERE ");
        }
        case 5: {
            aliases_ = whereAliases_ = {"a", "b"};
            Both on = join("a", "b");
            if (Pick(2) == 0) on = on + Same(" AND ") + Condition({"a"}, 1, false);
            return Same("T1 a RIGHT JOIN T2 b ON ") + on + Same(" WHERE ");
        }
        case 6:
            aliases_ = whereAliases_ = {"a", "b", "c"};
            return Same("T1 a, T2 b, T3 c WHERE ") + join("a", "b") + Same(" AND ") +
                   join(Pick(2) == 0 ? "a" : "b", "c") + Same(" AND ");
        case 7:
            aliases_ = whereAliases_ = {"b", "c"};
            return Same("T2 b, T3 c WHERE ");
        default:
            // The second join may meet a b row filled with NULLs by the first. Compare writes = as
            // IS, so on the SQLite side such a row joins the c rows whose key is NULL.
            aliases_ = whereAliases_ = {"a", "b", "c"};
            return Same("T1 a LEFT JOIN T2 b ON ") + join("a", "b") + Same(" LEFT JOIN T3 c ON ") +
                   join("b", "c") + Same(" WHERE ");
    }
}

Both QueryGenerator::Aggregate(const std::string& alias) {
    switch (Pick(9)) {
        case 0:
            return Same("COUNT(*)");
        case 1:
            return Same("COUNT(" + alias + ".S)");
        case 2:
            return Same("COUNT(" + alias + ".K)");
        case 3:
            return Same("SUM(" + alias + ".N)");
        case 4:
            // The F values are multiples of 0.25, which a double holds exactly, so the sum does
            // not depend on the order in which an engine reads the rows.
            return Same("SUM(" + alias + ".F)");
        case 5:
            return Same("MIN(" + alias + ".F)");
        case 6:
            return Same("MAX(" + alias + ".N)");
        case 7:
            return Same("AVG(" + alias + ".N)");
        default:
            return Same("AVG(" + alias + ".F)");
    }
}

// From runs first because it sets the alias lists that everything after it draws from.
QueryGenerator::Query QueryGenerator::Next() {
    Both from = From();
    const bool whereOpen = from.engine.ends_with(" WHERE ") || from.engine.ends_with(" AND ");
    Both where = Condition(whereAliases_, 2);
    // A single table gets its WHERE half the time; the other forms need the condition to complete
    // their text.
    Both tail = whereOpen ? where : (Pick(2) == 0 ? Same(" WHERE ") + where : Same(""));
    Query query;
    switch (Pick(4)) {
        case 0:
        case 1: {
            std::vector<std::string> columns;
            const int count = 1 + Pick(3);
            for (int i = 0; i < count; ++i) {
                const std::string alias = Alias();
                static const char* const kColumns[] = {"K", "N", "F", "S", "ID"};
                columns.push_back(Pick(6) == 0 ? "(" + alias + ".K + " + alias + ".N)"
                                               : alias + "." + kColumns[Pick(5)]);
            }
            std::string list;
            for (std::size_t i = 0; i < columns.size(); ++i)
                list += (i > 0 ? ", " : "") + columns[i];
            const bool distinct = Pick(3) == 0;
            query.text =
                Same(std::string("SELECT ") + (distinct ? "DISTINCT " : "") + list + " FROM ") +
                from + tail;
            // Sorting on all the selected columns by position leaves only identical rows tied, so
            // the order of the texts is fixed. Two columns may give ORDER BY 1, 2 DESC.
            if (Pick(2) == 0) {
                std::string order = " ORDER BY ";
                for (std::size_t i = 0; i < columns.size(); ++i)
                    order +=
                        (i > 0 ? ", " : "") + std::to_string(i + 1) + (Pick(3) == 0 ? " DESC" : "");
                query.text = query.text + Same(order);
                query.ordered = true;
            }
            return query;
        }
        case 2: {
            const std::string alias = Alias();
            static const char* const kGroups[] = {"K", "N", "S"};
            const std::string group = alias + "." + kGroups[Pick(3)];
            std::vector<Both> aggregates;
            const int count = 1 + Pick(3);
            for (int i = 0; i < count; ++i) aggregates.push_back(Aggregate(Alias()));
            Both list = Same("SELECT " + group);
            for (const Both& aggregate : aggregates) list = list + Same(", ") + aggregate;
            query.text = list + Same(" FROM ") + from + tail + Same(" GROUP BY " + group);
            if (Pick(3) == 0) {
                // HAVING repeats an aggregate from the select list. A group with only NULLs has a
                // NULL SUM, which coalesce turns into a failed condition.
                const Both& having = aggregates[static_cast<std::size_t>(Pick(count))];
                const std::string limit = std::to_string(Pick(4));
                query.text =
                    query.text + Both{" HAVING " + having.engine + " > " + limit,
                                      " HAVING coalesce(" + having.sqlite + " > " + limit + ", 0)"};
            }
            // Column 1 is the group key, which occurs once per group, so sorting on it alone fixes
            // the order.
            if (Pick(2) == 0) {
                query.text = query.text + Same(" ORDER BY 1");
                query.ordered = true;
            }
            return query;
        }
        default: {
            Both list = Same("SELECT ") + Aggregate(Alias());
            for (int i = Pick(3); i > 0; --i) list = list + Same(", ") + Aggregate(Alias());
            query.text = list + Same(" FROM ") + from + tail;
            return query;
        }
    }
}

// The leading :: is needed, since inside lks::sql the plain name testing means lks::sql::testing,
// where SqlFixture lives. SetUp gives both databases the same rows by sending each the same VALUES
// text.
class SqliteDifferentialTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::mt19937 random(20261212);
        const auto pick = [&random](int n) {
            return std::uniform_int_distribution<int>(0, n - 1)(random);
        };
        for (const Table& table : kTables) {
            fixture_.Run("CREATE TABLE " + table.name +
                         " (ID INT, K INT, N SMALLINT, F FLOAT, S CHAR(6), PRIMARY KEY (ID))");
            sqlite_.Exec("CREATE TABLE " + table.name + " (ID INT, K INT, N INT, F REAL, S TEXT)");
            for (int id = 1; id <= table.rows; ++id) {
                // One value in five becomes NULL. The caller has drawn the value beforehand, so a
                // NULL uses up as many draws as a value does.
                const auto orNull = [&](const std::string& value) {
                    return pick(5) == 0 ? std::string("NULL") : value;
                };
                // K runs from 0 to 7, N from -4 to 4 and F from -2 to 2 in steps of 0.25; such
                // small ranges give duplicates and join matches.
                const std::string values = "(" + std::to_string(id) + ", " +
                                           orNull(std::to_string(pick(8))) + ", " +
                                           orNull(std::to_string(pick(9) - 4)) + ", " +
                                           orNull(std::to_string((pick(17) - 8) * 0.25)) + ", " +
                                           orNull(std::string("'") + kStrings[pick(6)] + "'") + ")";
                fixture_.Run("INSERT INTO " + table.name + " VALUES " + values);
                sqlite_.Exec("INSERT INTO " + table.name + " VALUES " + values);
            }
        }
        // Joins through an index and through none.
        fixture_.Run("CREATE INDEX BYK ON T2 (K)");
        fixture_.Run("CREATE INDEX BYN ON T3 (N)");
    }

    testing::SqlFixture fixture_;
    SqliteDatabase sqlite_;
};

TEST_F(SqliteDifferentialTest, QueriesGiveTheSameRowsAsSqlite) {
    const char* setting = std::getenv("LKS_SQL_DIFF_QUERIES");
    // atoi gives 0 for text that is not a number, and max raises that to 1, so at least one query
    // runs.
    const int count = setting != nullptr ? std::max(1, std::atoi(setting)) : 3000;
    QueryGenerator generator(12345);
    int failures = 0;
    for (int i = 0; i < count && failures < 10; ++i) {
        const QueryGenerator::Query query = generator.Next();
        // This call stands outside the try block: an exception from SQLite ends the test, while
        // one from the engine counts as a failure and the loop goes on.
        std::vector<std::string> expected = sqlite_.Rows(query.text.sqlite);
        std::vector<std::string> actual;
        try {
            actual = fixture_.Select(query.text.engine);
        } catch (const std::exception& e) {
            ADD_FAILURE() << query.text.engine << "\n  raised " << e.what();
            ++failures;
            continue;
        }
        if (!query.ordered) {
            std::sort(expected.begin(), expected.end());
            std::sort(actual.begin(), actual.end());
        }
        if (actual != expected) {
            ++failures;
            std::string message = query.text.engine + "\n  sqlite: " + query.text.sqlite + "\n";
            message += "  engine " + std::to_string(actual.size()) + " rows, sqlite " +
                       std::to_string(expected.size()) + "\n";
            // Shows at most 12 row pairs. With 2 engine rows against 3 from SQLite, the third line
            // has "-" on the engine side.
            for (std::size_t r = 0; r < std::max(actual.size(), expected.size()) && r < 12; ++r)
                message += "  " + (r < actual.size() ? actual[r] : "-") + "   |   " +
                           (r < expected.size() ? expected[r] : "-") + "\n";
            ADD_FAILURE() << message;
        }
    }
}

}  // namespace
}  // namespace lks::sql
