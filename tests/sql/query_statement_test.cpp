/*
 * Parses SQL text with TQueryStatement and inspects what it builds: queries, expression trees,
 * result columns and parameter tokens. No statement here has a session, so no table is read.
 * Prepare takes the text and a position that it moves on by what it consumed; the tests then look
 * up queries by number, where 0 is the main statement and later numbers are its sub-selects or
 * insert source. The parameter tests lay values out in a ParamBuffer, bind them with
 * SetParamValues and read them back from the same tokens that stand in the tree.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "sql_support.h"
#include "tablestore/bcd_value.h"
#include "tablestore/exp_token.h"
#include "tests/doubles/platform/fake_clock.h"

namespace lks::sql {
namespace {

using tablestore::ExpKind;
using tablestore::ExpOp;
using testing::SqlErrorOf;
namespace exptype = tablestore::exptype;

// Reads the count of one shared stack, so callers compare it before and after a step instead of
// expecting zero.
std::size_t TokensInUse() {
    return tablestore::TExpTokenStack::Instance().InUseCount();
}

TEST(QueryStatement, PrepareStopsAtTheStatementAfterTheSemicolon) {
    const std::string text = "SELECT A FROM T;  DELETE FROM U";
    TQueryStatement statement(QueryDatabase{});
    // Starting at 100 shows that Prepare adds to the caller's position: DELETE stands at index 18
    // of the text, so the position ends at 118.
    int position = 100;
    statement.Prepare(text, position);
    EXPECT_EQ(position, 100 + static_cast<int>(text.find("DELETE")));
    EXPECT_EQ(statement.Query(0).Kind(), StatementKind::Select);

    // The caller then prepares the rest.
    TQueryStatement second(QueryDatabase{});
    int next = 0;
    // Subtracting the start turns the position back into an index into text. No semicolon follows,
    // so next ends at the length of the rest, 13.
    second.Prepare(std::string_view(text).substr(position - 100), next);
    EXPECT_EQ(second.Query(0).Kind(), StatementKind::Delete);
    EXPECT_EQ(next, static_cast<int>(text.size() - text.find("DELETE")));
}

TEST(QueryStatement, SubSelectsBecomeQueriesInTheOrderMet) {
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    statement.Prepare(
        "SELECT A FROM T WHERE A IN (SELECT B FROM U WHERE B IN (SELECT C FROM V)) "
        "AND D NOT IN (SELECT E FROM W)",
        position);
    // A sub-select takes its number when the parser meets it: the one on U is 1, the one nested in
    // it on V is 2, and W comes last with 3.
    ASSERT_EQ(statement.QueryCount(), 4);
    EXPECT_FALSE(statement.Query(0).IsSubSelect());
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(statement.Query(i).IsSubSelect());
        EXPECT_TRUE(statement.Query(i).LiveRequested());
    }
    EXPECT_EQ(statement.Query(1).Sources().front().name, "U");
    EXPECT_EQ(statement.Query(2).Sources().front().name, "V");
    EXPECT_EQ(statement.Query(3).Sources().front().name, "W");

    // The tree is And(InSubSelect(A, query 1), NotInSubSelect(D, query 3)). Query 2 is absent from
    // it because it hangs in the WHERE of query 1.
    const TExpToken* where = statement.Query(0).Where();
    ASSERT_EQ(where->op, ExpOp::And);
    EXPECT_EQ(where->first->op, ExpOp::InSubSelect);
    EXPECT_EQ(where->first->second->kind, ExpKind::SubSelect);
    // Compared by address: the token points at the statement's own query object, which therefore
    // must not move once a tree refers to it.
    EXPECT_EQ(where->first->second->subSelect, &statement.Query(1));
    EXPECT_EQ(where->second->op, ExpOp::NotInSubSelect);
    EXPECT_EQ(where->second->second->subSelect, &statement.Query(3));
}

TEST(QueryStatement, InsertSelectKeepsItsOptionsOutOfTheSourceTable) {
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    // NOAUTOINC stands where a correlation name for U could stand. It must be read as an option of
    // the insert, which leaves U with its own name as correlation name.
    statement.Prepare("INSERT INTO T SELECT A FROM U NOAUTOINC COMMIT INTERVAL 7", position);
    const TDataQuery& insert = statement.Query(0);
    ASSERT_EQ(statement.QueryCount(), 2);
    EXPECT_EQ(insert.InsertSource(), &statement.Query(1));
    EXPECT_TRUE(insert.Options().noAutoInc);
    EXPECT_EQ(insert.Options().commitInterval, 7);
    EXPECT_EQ(statement.Query(1).Sources().front().correlationName, "U");
    EXPECT_TRUE(statement.Query(1).LiveRequested());
    EXPECT_TRUE(insert.LiveRequested());
}

TEST(QueryStatement, JoinComparisonsCarryTheirJoinType) {
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    statement.Prepare("SELECT * FROM T LEFT JOIN U ON T.A = U.A AND T.B < U.B WHERE T.C = 1",
                      position);
    // ON and WHERE conditions share one tree, And(And(T.A = U.A, T.B < U.B), T.C = 1). The marks
    // on the comparisons are what still tells the join's conditions from the filter.
    const TExpToken* where = statement.Query(0).Where();
    ASSERT_EQ(where->op, ExpOp::And);
    const TExpToken* join = where->first.get();
    EXPECT_EQ(join->first->sqlMark1, static_cast<int>(JoinType::LeftOuter));
    EXPECT_EQ(join->first->sqlMark2, 1);
    EXPECT_EQ(join->second->sqlMark1, static_cast<int>(JoinType::LeftOuter));
    EXPECT_EQ(where->second->sqlMark2, 0);  // the WHERE comparison
    EXPECT_TRUE(statement.Query(0).Flags().severalTables);
}

TEST(QueryStatement, ResultColumnsAreClassified) {
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    statement.Prepare("SELECT T.A, COUNT(*), AVG(B), SUM(B * 2) S, B || 'x' FROM T", position);
    // Computed columns keep their source text without the alias: SUM(B * 2) S has the text "SUM(B
    // * 2)" and the name S. AVG(B) keeps the bare column name B instead.
    const auto& columns = statement.Query(0).ResultColumns();
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].qualifier, "T");
    EXPECT_EQ(columns[0].columnName, "A");
    EXPECT_FALSE(columns[0].computed);
    EXPECT_EQ(columns[1].aggregate, Aggregate::Count);
    EXPECT_TRUE(columns[1].star);
    EXPECT_EQ(columns[2].aggregate, Aggregate::Avg);
    EXPECT_EQ(columns[2].columnName, "B");
    EXPECT_TRUE(columns[3].computed);
    EXPECT_EQ(columns[3].expressionText, "SUM(B * 2)");
    EXPECT_EQ(columns[3].name, "S");
    EXPECT_TRUE(columns[4].computed);
    EXPECT_EQ(columns[4].expressionText, "B || 'x'");
    EXPECT_TRUE(statement.Query(0).Flags().avgPresent);
}

TEST(QueryStatement, PreparingAgainStartsFromEmptyClauses) {
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    statement.Prepare("SELECT A, B FROM T WHERE A IN (SELECT C FROM U) AND B = ?", position);
    position = 0;
    statement.Prepare("DELETE FROM V WHERE X = ?", position);
    // The first text had a sub-select, two columns and a parameter of its own. Anything left of
    // them would raise one of these counts or show in the dump.
    EXPECT_EQ(statement.QueryCount(), 1);
    EXPECT_EQ(statement.ParameterCount(), 1);
    EXPECT_EQ(testing::DumpStatement(statement), "DELETE FROM V AS V#1 WHERE (= X ?)");
}

TEST(QueryStatement, NumbersAreReadWithTheDatabaseLanguagesSeparator) {
    QueryDatabase german;
    german.languageId = 1031;  // German (Standard): decimal comma
    TQueryStatement statement(german);
    int position = 0;
    // With the decimal comma, 1,5 is a single number. With the default language below, the number
    // ends at 1 and the comma is left over after the SELECT.
    statement.Prepare("SELECT A FROM T WHERE A = 1,5", position);
    EXPECT_EQ(testing::DumpStatement(statement), "SELECT [A] FROM T AS T#1 WHERE (= A f:1.5)");

    TQueryStatement plain(QueryDatabase{});
    position = 0;
    EXPECT_EQ(SqlErrorOf([&] { plain.Prepare("SELECT A FROM T WHERE A = 1,5", position); }),
              "End of SELECT statement expected, instead found ','");
}

TEST(QueryStatement, FailuresGiveEveryTokenBack) {
    const std::size_t before = TokensInUse();
    {
        // The block frees the statement before the second count, so the tokens it still held must
        // be back as well as those of the failed parse.
        TQueryStatement statement(QueryDatabase{});
        int position = 0;
        // The text breaks off after the last AND, when a computed column, a sub-select and a
        // parameter have already been read. Which message comes does not matter, only that there
        // is one.
        EXPECT_NE(SqlErrorOf([&] {
                      statement.Prepare(
                          "SELECT A + 1, B FROM T WHERE A IN (SELECT C FROM U WHERE D = ?) "
                          "AND B BETWEEN 1 AND",
                          position);
                  }),
                  "no error");
    }
    EXPECT_EQ(TokensInUse(), before);
}

TEST(QueryStatement, ExecutionTimeAndRowsOfADefinitionStatement) {
    auto definer = std::make_unique<testing::FakeTableDefiner>();
    // Nothing advances this clock during the test, so the elapsed time is exactly zero and can be
    // compared without a tolerance.
    platform::FakeClock clock;
    TQueryStatement statement(QueryDatabase{}, std::move(definer));
    statement.SetClock(clock);
    int position = 0;
    statement.Prepare("CREATE TABLE T (A INT)", position);
    EXPECT_EQ(statement.Execute(), nullptr);
    EXPECT_EQ(statement.GetExecutionTime(), 0.0);  // faster than a tick
    EXPECT_EQ(statement.GetRowsAffected(), 0);
}

TEST(QueryStatement, AStatementWithoutASessionIsOnlyParsed) {
    TQueryStatement statement(QueryDatabase{}, std::make_unique<testing::FakeTableDefiner>());
    int position = 0;
    statement.Prepare("SELECT A FROM T", position);
    // A table definer is enough to run CREATE TABLE, but not a SELECT. Prepare still succeeds, and
    // the error comes only from Execute.
    EXPECT_EQ(SqlErrorOf([&] { statement.Execute(); }), "No statement has been prepared");
}

// ---- Parameters ----

// Lays out parameter values as the dataset layer hands them in.
class ParamBuffer {
  public:
    // Each value takes one presence byte, 1 for a value and 0 for NULL, followed by the value
    // itself. The offset points at the presence byte while size leaves it out, so the value starts
    // at offset + 1. Two 4-byte integers get the offsets 0 and 5.
    void Add(std::string name, std::uint8_t type, std::uint8_t subtype,
             std::span<const std::uint8_t> value, std::uint8_t scale = 0, bool isNull = false) {
        ParamDescriptor d;
        d.number = static_cast<std::uint16_t>(descriptors.size() + 1);
        d.name = std::move(name);
        d.type = type;
        d.subtype = subtype;
        d.size = static_cast<std::uint16_t>(value.size());
        d.scale = scale;
        d.offset = static_cast<std::uint32_t>(bytes.size());
        // A NULL still appends its value bytes, so size and the offsets after it follow the same
        // rule as for other values.
        bytes.push_back(isNull ? 0 : 1);
        bytes.insert(bytes.end(), value.begin(), value.end());
        descriptors.push_back(d);
    }
    // Copies the value in the machine's byte order, and sizeof(T) becomes the size. T must have
    // the width the type is stored in, such as int16_t for a Boolean.
    template <typename T>
    void AddValue(const std::string& name, std::uint8_t type, T value, std::uint8_t subtype = 0) {
        std::array<std::uint8_t, sizeof(T)> raw{};
        std::memcpy(raw.data(), &value, sizeof(T));
        Add(name, type, subtype, raw);
    }
    // The data is not copied: a 4-byte length and the data's address follow the presence byte. The
    // caller's bytes must stay alive until SetParamValues has read them.
    void AddBlob(std::string name, std::span<const std::uint8_t> data, std::uint8_t subtype) {
        ParamDescriptor d;
        d.number = static_cast<std::uint16_t>(descriptors.size() + 1);
        d.name = std::move(name);
        d.type = exptype::Blob;
        d.subtype = subtype;
        d.offset = static_cast<std::uint32_t>(bytes.size());
        bytes.push_back(1);
        const auto length = static_cast<std::uint32_t>(data.size());
        const std::uint8_t* address = data.data();
        bytes.resize(bytes.size() + sizeof length + sizeof address);
        // The fields start one byte behind the offset and may be unaligned, hence memcpy. The
        // pointer is taken after the resize, which can move the buffer.
        std::memcpy(bytes.data() + d.offset + 1, &length, sizeof length);
        std::memcpy(bytes.data() + d.offset + 1 + sizeof length, &address, sizeof address);
        descriptors.push_back(d);
    }
    std::vector<ParamDescriptor> descriptors;
    std::vector<std::uint8_t> bytes;
};

// Visits a node before its children and follows next at each node. For a chain of ANDs this meets
// the placeholders in the order of the text.
void CollectParameters(const TExpToken* node, std::vector<const TExpToken*>& out) {
    if (node == nullptr) return;
    if (node->isParameter) out.push_back(node);
    CollectParameters(node->first.get(), out);
    CollectParameters(node->second.get(), out);
    CollectParameters(node->third.get(), out);
    CollectParameters(node->next.get(), out);
}

std::vector<std::uint8_t> Bytes(const TExpToken& token) {
    return {token.Data(), token.Data() + token.size};
}

TEST(QueryStatement, ParametersBindValuesOfEveryTypeByPosition) {
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    statement.Prepare(
        "SELECT A FROM T WHERE S = ? AND D = ? AND B = ? AND L = ? AND I16 = ? AND I32 = ? "
        "AND F = ? AND M = ? AND N = ? AND Y = ? AND TM = ? AND TS = ? AND W = ? AND Z = ?",
        position);
    ASSERT_EQ(statement.ParameterCount(), 14);

    ParamBuffer params;
    const std::string text = "Main Street";
    // The size takes in the terminating zero: 12 bytes for 11 characters.
    params.Add("S", exptype::String, 0,
               {reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1});
    params.AddValue<std::int32_t>("D", exptype::Date, 730000);
    // Zero bytes at the start and in the middle show that the length decides how much is taken,
    // not a terminator.
    const std::uint8_t blob[] = {0, 1, 2, 255, 0, 7};
    params.AddBlob("B", blob, tablestore::expsubtype::Memo);
    params.AddValue<std::int16_t>("L", exptype::Boolean, 1);
    params.AddValue<std::int16_t>("I16", exptype::SmallInt, -12);
    params.AddValue<std::int32_t>("I32", exptype::Integer, 1234567);
    params.AddValue<double>("F", exptype::Float, 2.5);
    params.AddValue<double>("M", exptype::Float, 19.99, tablestore::expsubtype::Money);
    const std::uint8_t bcd[8] = {0x80, 0x12, 0x34, 0x50, 0, 0, 0, 0};
    params.Add("N", exptype::Bcd, 0, bcd, 2);
    const std::uint8_t bytes[] = {9, 8, 7};
    params.Add("Y", exptype::Bytes, 0, bytes);
    params.AddValue<std::int32_t>("TM", exptype::Time, 3600000);
    params.AddValue<double>("TS", exptype::Timestamp, 63000000000.0);
    params.AddValue<std::uint16_t>("W", exptype::Word, 65535);
    params.Add("Z", exptype::Integer, 0, std::array<std::uint8_t, 4>{}, 0, true);

    EXPECT_EQ(statement.SetParamValues(params.descriptors, params.bytes), 0);
    for (int i = 0; i < statement.ParameterCount(); ++i) {
        const TExpToken& token = statement.Parameter(i);
        const ParamDescriptor& d = params.descriptors[static_cast<std::size_t>(i)];
        SCOPED_TRACE(d.name);
        EXPECT_EQ(token.resultType, d.type);
        EXPECT_EQ(token.resultSubtype, d.subtype);
        EXPECT_EQ(token.isNull, i == 13);
        // For a blob the token must hold the data behind the address, not the length and address
        // laid out in the buffer.
        if (d.type == exptype::Blob) {
            EXPECT_EQ(Bytes(token), std::vector<std::uint8_t>(std::begin(blob), std::end(blob)));
            EXPECT_EQ(token.scale, 0);
        } else {
            EXPECT_EQ(token.size, d.size);
            EXPECT_EQ(token.scale, d.scale);
            const auto* value = params.bytes.data() + d.offset + 1;
            EXPECT_EQ(Bytes(token), std::vector<std::uint8_t>(value, value + d.size));
        }
    }
    // The tokens are the ones in the tree, in the order of the text.
    std::vector<const TExpToken*> inTree;
    CollectParameters(statement.Query(0).Where(), inTree);
    ASSERT_EQ(inTree.size(), 14u);
    // Addresses again: a value bound to a copy would not reach the expression that uses it.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(&statement.Parameter(i), inTree[i]);
}

TEST(QueryStatement, ParametersOfSubSelectsAndValuesCountInTextOrder) {
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    statement.Prepare("UPDATE T SET A = ?, B = ? + 1 WHERE C IN (SELECT D FROM U WHERE E = ?)",
                      position);
    ASSERT_EQ(statement.ParameterCount(), 3);
    EXPECT_EQ(&statement.Parameter(0), statement.Query(0).Values()[0].expression.get());
    // This placeholder is the left operand of ? + 1, so it lies one level below the value's root.
    EXPECT_EQ(&statement.Parameter(1), statement.Query(0).Values()[1].expression->first.get());
    EXPECT_EQ(&statement.Parameter(2), statement.Query(1).Where()->second.get());

    ParamBuffer params;
    // These names do not occur in the text, so the values can only be bound by number.
    params.AddValue<std::int32_t>("first", exptype::Integer, 1);
    params.AddValue<std::int32_t>("second", exptype::Integer, 2);
    params.AddValue<std::int32_t>("third", exptype::Integer, 3);
    statement.SetParamValues(params.descriptors, params.bytes);
    for (int i = 0; i < 3; ++i) {
        std::int32_t value = 0;
        std::memcpy(&value, statement.Parameter(i).Data(), sizeof value);
        EXPECT_EQ(value, i + 1);
    }
}

TEST(QueryStatement, MoreValuesThanPlaceholdersFailAtTheFirstExtraOne) {
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    statement.Prepare("DELETE FROM T WHERE A = ?", position);
    ParamBuffer params;
    params.AddValue<std::int32_t>("A", exptype::Integer, 5);
    params.AddValue<std::int32_t>("B", exptype::Integer, 6);
    EXPECT_EQ(SqlErrorOf([&] { statement.SetParamValues(params.descriptors, params.bytes); }),
              "Internal parameter error");
    // Values are bound one by one, and the second fails for want of a placeholder. The first stays
    // bound, so a failed call is not undone.
    std::int32_t value = 0;
    std::memcpy(&value, statement.Parameter(0).Data(), sizeof value);
    EXPECT_EQ(value, 5);
}

TEST(QueryStatement, ADescriptorReachingPastTheBufferIsRefused) {
    TQueryStatement statement(QueryDatabase{});
    int position = 0;
    statement.Prepare("DELETE FROM T WHERE A = ?", position);
    ParamBuffer params;
    params.AddValue<std::int32_t>("A", exptype::Integer, 5);
    // The buffer holds 5 bytes. This value starts inside it and ends beyond it; further down the
    // size is put back to 4, so that only the offset is out of range.
    params.descriptors[0].size = 400;
    EXPECT_EQ(SqlErrorOf([&] { statement.SetParamValues(params.descriptors, params.bytes); }),
              "Internal parameter error");
    params.descriptors[0].size = 4;
    params.descriptors[0].offset = 1000;
    EXPECT_EQ(SqlErrorOf([&] { statement.SetParamValues(params.descriptors, params.bytes); }),
              "Internal parameter error");
}

}  // namespace
}  // namespace lks::sql
